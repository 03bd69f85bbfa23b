#pragma once

// A clean set of service stand-ins for one test: settings of the test's
// choosing, a record file in a folder of its own, and the log captured.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "proj.linux/services/ServiceHub.h"
#include "support/LogRecorder.h"

namespace shell_testing {

// Account values that look like real ones, so that a test can search the
// log and the records for them.
inline services::ServiceSettings allServicesOn() {
    services::ServiceSettings settings;
    settings.pushApplicationId = "4711";
    settings.pushApplicationSecret = "s3cr3tS3CR3Ts3cr3tS3CR3Ts3cr3tXY";
    settings.pushSenderId = "123456789012";
    settings.analyticsTrackingId = "TRACK-0000-42";
    settings.adWallApplicationId = "adwall0123456789abcdef01";
    settings.interstitialApplicationId = "interstitial-77";
    settings.storeApplicationId = "store-1234";
    return settings;
}

// The texts that must never reach the log or the records.
inline std::vector<std::string> accountTexts(const services::ServiceSettings& settings) {
    return {settings.pushApplicationId,   settings.pushApplicationSecret, settings.pushSenderId,
            settings.analyticsTrackingId, settings.adWallApplicationId,   settings.interstitialApplicationId};
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        recordPath = folder + "/records.jsonl";
        log = std::make_unique<testing_support::LogRecorder>();
    }

    void TearDown() override {
        // Later tests start from services that are all off.
        services::ServiceHub::get().configure(services::ServiceSettings{});
        log.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Makes the settings current, recording to this test's file.
    void configure(services::ServiceSettings settings) {
        settings.serviceLogPath = recordPath;
        services::ServiceHub::get().configure(std::move(settings));
        log->clear();
    }

    std::vector<nlohmann::json> records() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(recordPath);
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::json::parse(line, nullptr, false));
            EXPECT_FALSE(out.back().is_discarded()) << "not JSON: " << line;
        }
        return out;
    }

    std::string recordText() const {
        std::ifstream in(recordPath);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string logText() const {
        std::string text;
        for (const std::string& line : log->lines()) text += line;
        return text;
    }

    std::string folder;
    std::string recordPath;
    std::unique_ptr<testing_support::LogRecorder> log;
};

}  // namespace shell_testing

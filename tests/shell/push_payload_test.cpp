// A push payload's "url" is read from any bytes without harm, and the
// program's --push-payload option brings a payload file in.

#include <sys/stat.h>

#include "ServiceFixture.h"
#include "proj.linux/app/PushPayloadOption.h"
#include "proj.linux/services/PushPayload.h"

namespace {

using shell_testing::ServiceTest;

struct PayloadCase {
    const char* what;
    std::string payload;
    std::string url;
    const char* logText;  // null: no line expected
};

std::vector<PayloadCase> payloadCases() {
    return {
        {"good", R"({"aps": {"alert": "New stage!", "badge": 1}, "url": "https://example.com/news"})",
         "https://example.com/news", nullptr},
        {"empty url", R"({"url": ""})", "", nullptr},
        {"url is kept as given", R"j({"url": "javascript:alert(1)"})j", "javascript:alert(1)", nullptr},
        {"no url", R"({"aps": {"alert": "hello"}, "link": "https://example.com/"})", "", "no \"url\""},
        {"url nested deeper", R"({"aps": {"url": "https://example.com/"}})", "", "no \"url\""},
        {"url a number", R"({"url": 42})", "", "\"url\" is not a text"},
        {"url null", R"({"url": null})", "", "\"url\" is not a text"},
        {"url an array", R"({"url": ["https://example.com/"]})", "", "\"url\" is not a text"},
        {"an array", R"(["url", "https://example.com/"])", "", "not a JSON object"},
        {"a string", R"("https://example.com/")", "", "not a JSON object"},
        {"empty", "", "", "not JSON"},
        {"prose", "open https://example.com/ please", "", "not JSON"},
        {"truncated", R"({"url": "https://exa)", "", "not JSON"},
        {"trailing bytes", R"({"url": "https://example.com/"} junk)", "", "not JSON"},
        {"not UTF-8", "{\"url\": \"https://example.com/\xff\"}", "", "not JSON"},
        {"NUL bytes", std::string("{\"url\"\0: 1}", 11), "", "not JSON"},
        {"control characters in the error", "\x01\n\x1b[31m", "", "not JSON"},
        {"deep nesting", std::string(60000, '[') + std::string(60000, ']'), "", "not a JSON object"},
        {"deep nesting, unclosed", std::string(65536, '['), "", "not JSON"},
    };
}

TEST_F(ServiceTest, PushPayloadUrlFromAnyBytes) {
    for (const PayloadCase& entry : payloadCases()) {
        SCOPED_TRACE(entry.what);
        log->clear();
        EXPECT_EQ(services::pushPayloadUrl(entry.payload), entry.url);
        if (entry.logText != nullptr) {
            EXPECT_TRUE(log->contains(entry.logText)) << logText();
            // One line, whatever the payload held.
            EXPECT_EQ(log->lines().size(), 1u);
        } else {
            EXPECT_TRUE(log->lines().empty()) << logText();
        }
    }
}

TEST_F(ServiceTest, PushPayloadCutAtEveryLength) {
    const std::string payload =
        R"({"aps": {"alert": "\u00e9t\u00e9", "badge": 3}, "url": "https://example.com/a?b=c"})";
    for (std::size_t length = 0; length < payload.size(); ++length) {
        EXPECT_EQ(services::pushPayloadUrl(std::string_view(payload).substr(0, length)), "") << length;
    }
    EXPECT_EQ(services::pushPayloadUrl(payload), "https://example.com/a?b=c");
}

struct OptionCase {
    std::vector<std::string> arguments;
    bool ok;
    std::string path;
    std::vector<std::string> rest;
};

TEST(PushPayloadOptionTest, TheOptionIsTakenOutOfTheArguments) {
    const OptionCase cases[] = {
        {{"escape"}, true, "", {"escape"}},
        {{"escape", "--headless", "--frames", "10"}, true, "", {"escape", "--headless", "--frames", "10"}},
        {{"escape", "--push-payload", "p.json"}, true, "p.json", {"escape"}},
        {{"escape", "--headless", "--push-payload", "p.json", "--frames", "10"},
         true,
         "p.json",
         {"escape", "--headless", "--frames", "10"}},
        {{"escape", "--push-payload"}, false, "", {}},
        {{"escape", "--push-payload", "a", "--push-payload", "b"}, false, "", {}},
    };
    for (const OptionCase& entry : cases) {
        std::vector<std::string> storage = entry.arguments;
        std::vector<char*> argv;
        for (std::string& argument : storage) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        std::string path;
        std::string error;
        const bool ok = takePushPayloadOption(argc, argv.data(), &path, &error);
        ASSERT_EQ(ok, entry.ok) << storage.size() << " " << error;
        if (!ok) {
            EXPECT_NE(error.find("--push-payload"), std::string::npos);
            continue;
        }
        EXPECT_EQ(path, entry.path);
        std::vector<std::string> rest(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(rest, entry.rest);
        EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
    }
}

TEST_F(ServiceTest, APayloadFileIsReadWhateverItHoldsButNotIfItCannotBe) {
    const std::string path = folder + "/payload.json";
    std::ofstream(path) << "\xff\x00 not JSON";
    std::string payload;
    std::string error;
    EXPECT_TRUE(readPushPayloadFile(path, &payload, &error)) << error;

    std::ofstream(folder + "/large.json") << std::string(64 * 1024 + 1, ' ');
    const std::pair<std::string, const char*> unreadable[] = {
        {folder + "/missing.json", "No such file"},
        {folder, "not a regular file"},
        {folder + "/large.json", "larger than 65536 bytes"},
    };
    for (const auto& [file, reason] : unreadable) {
        EXPECT_FALSE(readPushPayloadFile(file, &payload, &error)) << file;
        EXPECT_NE(error.find(file + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST_F(ServiceTest, LaunchOptionsCarryThePayloadFile) {
    const std::string path = folder + "/payload.json";
    std::ofstream(path) << R"({"url": "https://example.com/"})";
    std::string storage[] = {"escape", "--push-payload", path, "--headless"};
    char* argv[] = {storage[0].data(), storage[1].data(), storage[2].data(), storage[3].data(), nullptr};
    int argc = 4;
    AppController::LaunchOptions options;
    std::string error;
    ASSERT_TRUE(takeLaunchOptions(argc, argv, &options, &error)) << error;
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(options.remoteNotification, R"({"url": "https://example.com/"})");

    storage[2] = folder + "/missing.json";
    char* missing[] = {storage[0].data(), storage[1].data(), storage[2].data(), nullptr};
    argc = 3;
    AppController::LaunchOptions none;
    EXPECT_FALSE(takeLaunchOptions(argc, missing, &none, &error));
    EXPECT_FALSE(none.remoteNotification.has_value());
}

}  // namespace

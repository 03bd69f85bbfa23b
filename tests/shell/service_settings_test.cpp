// The service accounts come from the environment and an optional settings
// file, default to empty (services off) and are never logged.

#include <sys/stat.h>

#include <map>

#include "ServiceFixture.h"
#include "proj.linux/services/ServiceSettings.h"

namespace {

using shell_testing::ServiceTest;

// An environment made of a table, as the settings take one.
struct Environment {
    std::map<std::string, std::string> values;
    // The function returned refers to this object and hands out pointers into its map, so the
    // object must outlive both. A name that is not in the table gives null, while one set to
    // nothing gives an empty text, as getenv does.
    engine::platform::EnvironmentLookup lookup() const {
        return [this](const char* name) -> const char* {
            const auto found = values.find(name);
            return found != values.end() ? found->second.c_str() : nullptr;
        };
    }
};

class ServiceSettingsTest : public ServiceTest {
protected:
    // Writes to the same path each time, replacing the file before. The stream is a temporary that
    // closes at the end of its statement, so the text is on disk when the path is returned.
    std::string writeConfig(const std::string& text) {
        const std::string path = folder + "/services.json";
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(ServiceSettingsTest, NothingSetTurnsEveryServiceOff) {
    // HOME points into the test's folder, so a settings file of the user who runs the tests cannot
    // change the result.
    Environment env{{{"HOME", folder}}};
    const services::ServiceSettings settings = services::loadServiceSettings(env.lookup());
    EXPECT_FALSE(settings.pushEnabled());
    EXPECT_FALSE(settings.analyticsEnabled());
    EXPECT_FALSE(settings.adWallEnabled());
    EXPECT_FALSE(settings.interstitialEnabled());
    EXPECT_FALSE(settings.openUrls);
    EXPECT_EQ(settings.urlOpener, "xdg-open");
    EXPECT_EQ(settings.storeApplicationId, "");
    EXPECT_EQ(settings.pushRegistrationServer, "");
    EXPECT_EQ(settings.serviceLogPath, "");
    // A missing settings file is the usual case, not worth a line.
    EXPECT_EQ(logText(), "");
}

TEST_F(ServiceSettingsTest, EnvironmentVariablesFillEverySetting) {
    Environment env{{{"HOME", folder},
                     {"ENGINE_PUSH_APP_ID", "4711"},
                     {"ENGINE_PUSH_APP_SECRET", "abc"},
                     {"ENGINE_PUSH_SENDER_ID", "123456789012"},
                     {"ENGINE_ANALYTICS_TRACKING_ID", "T-1"},
                     {"ENGINE_AD_WALL_APP_ID", "W-1"},
                     {"ENGINE_INTERSTITIAL_APP_ID", "I-1"},
                     {"ENGINE_STORE_APP_ID", "S-1"},
                     {"ENGINE_PUSH_REGISTRATION_SERVER", "push.example.invalid:8443"},
                     {"ENGINE_SERVICE_LOG", "/tmp/records"},
                     {"ENGINE_OPEN_URLS", "1"},
                     {"ENGINE_URL_OPENER", "true"}}};
    const services::ServiceSettings settings = services::loadServiceSettings(env.lookup());
    EXPECT_EQ(settings.pushApplicationId, "4711");
    EXPECT_EQ(settings.pushApplicationSecret, "abc");
    EXPECT_EQ(settings.pushSenderId, "123456789012");
    EXPECT_TRUE(settings.pushEnabled());
    EXPECT_EQ(settings.analyticsTrackingId, "T-1");
    EXPECT_EQ(settings.adWallApplicationId, "W-1");
    EXPECT_EQ(settings.interstitialApplicationId, "I-1");
    EXPECT_EQ(settings.storeApplicationId, "S-1");
    EXPECT_EQ(settings.pushRegistrationServer, "push.example.invalid:8443");
    EXPECT_EQ(settings.serviceLogPath, "/tmp/records");
    EXPECT_TRUE(settings.openUrls);
    // Here "true" is the name of a program, not a switch: the opener is kept as text, while the
    // "1" of ENGINE_OPEN_URLS above becomes a bool.
    EXPECT_EQ(settings.urlOpener, "true");
}

TEST_F(ServiceSettingsTest, PushNeedsAllThreeAccountValues) {
    for (const char* missing : {"ENGINE_PUSH_APP_ID", "ENGINE_PUSH_APP_SECRET", "ENGINE_PUSH_SENDER_ID"}) {
        SCOPED_TRACE(missing);
        Environment env{{{"HOME", folder},
                         {"ENGINE_PUSH_APP_ID", "4711"},
                         {"ENGINE_PUSH_APP_SECRET", "abc"},
                         {"ENGINE_PUSH_SENDER_ID", "123456789012"}}};
        // The variable is set to an empty text rather than taken out, so this also shows that an
        // empty value counts as none. One gap out of three is enough to turn push off.
        env.values[missing] = "";
        EXPECT_FALSE(services::loadServiceSettings(env.lookup()).pushEnabled());
    }
}

TEST_F(ServiceSettingsTest, OpeningLinksIsASwitch) {
    // Other texts than "1" can switch it on, and a variable that is set does not mean on by
    // itself: "0" and the empty text leave it off.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(value);
        Environment env{{{"HOME", folder}, {"ENGINE_OPEN_URLS", value}}};
        EXPECT_EQ(services::loadServiceSettings(env.lookup()).openUrls, on);
    }
}

TEST_F(ServiceSettingsTest, TheFileIsReadAndTheEnvironmentWins) {
    // The folders have to be made first, since opening a stream for writing creates the file but
    // not the path to it.
    std::filesystem::create_directories(folder + "/config/escape");
    std::ofstream(folder + "/config/escape/services.json") << R"({
        "pushApplicationId": "1000", "pushApplicationSecret": "file-secret", "pushSenderId": "999",
        "analyticsTrackingId": "from-file", "openUrls": true, "urlOpener": "opener-from-file"
    })";
    // Only the tracking ID is set in both places, so it comes out as "from-env", while the other
    // values come from the file. Push is on from the file alone, which holds all three of its
    // values.
    Environment env{{{"XDG_CONFIG_HOME", folder + "/config"}, {"ENGINE_ANALYTICS_TRACKING_ID", "from-env"}}};
    const services::ServiceSettings settings = services::loadServiceSettings(env.lookup());
    EXPECT_EQ(settings.pushApplicationId, "1000");
    EXPECT_EQ(settings.pushApplicationSecret, "file-secret");
    EXPECT_TRUE(settings.pushEnabled());
    EXPECT_EQ(settings.analyticsTrackingId, "from-env");
    EXPECT_TRUE(settings.openUrls);
    EXPECT_EQ(settings.urlOpener, "opener-from-file");
    EXPECT_EQ(logText(), "");
    EXPECT_FALSE(log->contains("file-secret"));
}

TEST_F(ServiceSettingsTest, TheFileIsLookedForInTheUsualPlaces) {
    // The temporary Environment lives until the whole expression ends, so the lookup is still
    // valid during the call. With both variables set, XDG_CONFIG_HOME comes before HOME.
    EXPECT_EQ(services::serviceConfigPath(Environment{{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}}.lookup()),
              "/x/escape/services.json");
    // A relative XDG_CONFIG_HOME is not used.
    EXPECT_EQ(services::serviceConfigPath(Environment{{{"XDG_CONFIG_HOME", "x"}, {"HOME", "/h"}}}.lookup()),
              "/h/.config/escape/services.json");
    // With neither variable there is no place to look, and the path is empty instead of a relative
    // one.
    EXPECT_EQ(services::serviceConfigPath(Environment{}.lookup()), "");

    const std::string named = writeConfig(R"({"adWallApplicationId": "W"})");
    // HOME leads to no settings here, so the value can only come from the file that
    // ENGINE_SERVICE_CONFIG names.
    Environment env{{{"ENGINE_SERVICE_CONFIG", named}, {"HOME", "/nowhere"}}};
    EXPECT_EQ(services::loadServiceSettings(env.lookup()).adWallApplicationId, "W");
}

// A broken file is logged, never fatal, and never quoted: a line of it
// could hold a secret.
TEST_F(ServiceSettingsTest, ABrokenFileIsLoggedAndLeftOut) {
    struct Case {
        const char* what;
        std::string text;
        const char* logText;
    };
    // Most rows carry the marker "hunter2" where a secret or a wrong value could stand, so one
    // search shows whether any of the file was quoted. The last row is about size: 70000 letters
    // are over the limit of 65536 bytes.
    const Case cases[] = {
        {"not JSON", "pushApplicationSecret=hunter2", "is not a JSON object"},
        {"truncated", R"({"pushApplicationSecret": "hunter2)", "is not a JSON object"},
        {"an array", R"(["hunter2"])", "is not a JSON object"},
        {"not UTF-8", "{\"pushApplicationSecret\": \"hunter2\xff\"}", "is not a JSON object"},
        {"a number", R"({"pushApplicationSecret": 2, "analyticsTrackingId": "T"})",
         "\"pushApplicationSecret\" is not a text"},
        {"a switch as text", R"({"openUrls": "hunter2"})", "\"openUrls\" is not true or false"},
        {"an unknown key", R"({"pushAppSecret": "hunter2"})", "unknown key left out"},
        {"too large", "{\"analyticsTrackingId\": \"" + std::string(70000, 'a') + "\"}", "larger than 65536 bytes"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Several rows expect the same message, so a line left from the row before would let the
        // next one pass.
        log->clear();
        Environment env{{{"ENGINE_SERVICE_CONFIG", writeConfig(entry.text)}}};
        const services::ServiceSettings settings = services::loadServiceSettings(env.lookup());
        EXPECT_TRUE(log->contains(entry.logText)) << logText();
        EXPECT_FALSE(log->contains("hunter2"));
        // Holds for the number as well: 2 is refused and not turned into the text "2".
        EXPECT_EQ(settings.pushApplicationSecret, "");
    }

    // What can be read of a file still counts.
    Environment env{
        {{"ENGINE_SERVICE_CONFIG", writeConfig(R"({"pushApplicationSecret": 2, "analyticsTrackingId": "T"})")}}};
    // A value of the wrong type costs only its own key; the tracking ID next to it is still taken.
    EXPECT_EQ(services::loadServiceSettings(env.lookup()).analyticsTrackingId, "T");
}

TEST_F(ServiceSettingsTest, AFileThatIsNotARegularFileIsNotRead) {
    const std::string fifo = folder + "/fifo";
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here,
    // so a loader that simply opened the path would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder, fifo}) {
        log->clear();
        Environment env{{{"ENGINE_SERVICE_CONFIG", path}}};
        services::loadServiceSettings(env.lookup());
        EXPECT_TRUE(log->contains("not read: not a regular file")) << logText();
    }
}

TEST_F(ServiceSettingsTest, TheSummarySaysWhatIsOnWithoutAnyAccount) {
    services::ServiceSettings settings = shell_testing::allServicesOn();
    // Clearing one of the three push values is enough for the summary to say "push off".
    settings.pushSenderId.clear();
    settings.openUrls = true;
    EXPECT_EQ(settings.summary(), "push off, analytics on, ad wall on, interstitial ads on, opening links on");
    EXPECT_EQ(services::masked(""), "(not set)");
    // The answer is the same fixed text for any value that is set, so not even its length shows.
    EXPECT_EQ(services::masked("s3cr3t"), "(set, hidden)");
}

}  // namespace

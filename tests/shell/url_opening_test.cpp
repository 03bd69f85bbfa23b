// Only absolute http and https URLs with a host are opened, only when the
// settings allow it, and then by a program started without a shell that the
// game does not wait for.

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "ServiceFixture.h"
#include "proj.linux/services/LinkBridge.h"
#include "proj.linux/services/OwnEnvironment.h"
#include "proj.linux/services/UrlOpener.h"
#include "proj.linux/services/UrlRule.h"
#include "support/ScopedEnv.h"

namespace {

using shell_testing::ServiceTest;

const char* const kGoodUrls[] = {
    "http://example.com",
    "https://example.com/",
    "HTTPS://Example.COM/app/id123?mt=8#top",
    "https://apps.example.com:8443/path%20with%20escapes",
    "http://user@example.com/",
    "http://192.0.2.1/",
    "https://[2001:db8::1]:443/",
    "https://a/",
};

struct BadUrl {
    const char* url;
    const char* reason;
};
const BadUrl kBadUrls[] = {
    {"", "empty"},
    {"example.com/app", "not absolute"},
    {"/relative/path", "not absolute"},
    {"file:///etc/passwd", "scheme is not http or https"},
    {"javascript:alert(1)", "scheme is not http or https"},
    {"ftp://example.com/", "scheme is not http or https"},
    {"httpx://example.com/", "scheme is not http or https"},
    {"--help", "not absolute"},
    {"-https://example.com", "scheme is not http or https"},
    {"https:example.com", "no host"},
    {"https:/example.com", "no host"},
    {"https://", "no host"},
    {"https:///path", "no host"},
    {"https://:80/", "no host"},
    {"https://user@/", "no host"},
    {"https://exa mple.com/", "space"},
    {"https://example.com/\nrm -rf", "control character"},
    {"https://example.com/\x7f", "control character"},
    {"https://ex\xc3\xa4mple.com/", "non-ASCII"},
    {"https://example.com:0/", "port"},
    {"https://example.com:65536/", "port"},
    {"https://example.com:http/", "port"},
    {"https://example.com:/", "port"},
    {"https://exa$mple.com/", "host is not"},
    {"https://[2001:db8::1/", "host is not"},
    {"https://example.com/%zz", "percent escape"},
    {"https://example.com/%4", "percent escape"},
};

TEST(UrlRuleTest, GoodUrlsPass) {
    for (const char* url : kGoodUrls) {
        std::string reason;
        EXPECT_TRUE(services::isOpenableUrl(url, &reason)) << url << ": " << reason;
    }
}

TEST(UrlRuleTest, BadUrlsAreRefusedWithAReason) {
    for (const BadUrl& bad : kBadUrls) {
        std::string reason;
        EXPECT_FALSE(services::isOpenableUrl(bad.url, &reason)) << bad.url;
        EXPECT_NE(reason.find(bad.reason), std::string::npos) << bad.url << ": " << reason;
    }
    const std::string tooLong = "https://example.com/" + std::string(9000, 'a');
    std::string reason;
    EXPECT_FALSE(services::isOpenableUrl(tooLong, &reason));
    EXPECT_FALSE(services::isOpenableUrl(std::string("https://example.com/\0x", 21), &reason));
}

class UrlOpeningTest : public ServiceTest {
protected:
    // A harmless opener: it writes how many arguments it got and each one
    // on a line of its own, then the push secret it was given (none, it
    // should be). One that holds first marks that it has started, then waits
    // until the test releases it, or gives up after 6000 short sleeps (a
    // minute or more), so that a caller that waited for it comes back in the
    // end and finds the opener finished.
    std::string writeOpener(bool holds) {
        const std::string path = folder + "/opener";
        std::ofstream script(path);
        script << "#!/bin/sh\n";
        if (holds) {
            script << ": > \"" << startedPath() << "\"\n"
                   << "i=0\nwhile [ ! -e \"" << releasePath() << "\" ] && [ $i -lt 6000 ]; do\n"
                   << "  sleep 0.01; i=$((i + 1))\ndone\n";
        }
        script << "out=\"" << openedPath()
               << "\"\nprintf '%s\\n' \"$#\" \"$@\" \"secret[$ENGINE_PUSH_APP_SECRET]\" > \"$out.part\""
               << " && mv \"$out.part\" \"$out\"\n";
        script.close();
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string startedPath() const { return folder + "/started"; }
    std::string releasePath() const { return folder + "/release"; }
    std::string openedPath() const { return folder + "/opened.txt"; }

    void openWith(const std::string& opener) {
        services::ServiceSettings settings;
        settings.openUrls = true;
        settings.urlOpener = opener;
        configure(settings);
    }

    // What the opener wrote, once it has; empty after the time-out.
    std::string waitForOpened(double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(openedPath());
            if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // wall clock: the opener is another process.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
};

TEST_F(UrlOpeningTest, WithOpeningOffGoodUrlsAreRecordedAndBadOnesRefused) {
    configure(services::ServiceSettings{});
    for (const char* url : kGoodUrls) {
        EXPECT_EQ(services::openUrl(url, "test").result, services::OpenOutcome::Result::OFF) << url;
    }
    for (const BadUrl& bad : kBadUrls) {
        EXPECT_EQ(services::openUrl(bad.url, "test").result, services::OpenOutcome::Result::REFUSED) << bad.url;
    }
    const std::vector<nlohmann::json> written = records();
    ASSERT_EQ(written.size(), std::size(kGoodUrls) + std::size(kBadUrls));
    EXPECT_EQ(written[0]["result"], "off");
    EXPECT_EQ(written[0]["origin"], "test");
    EXPECT_EQ(written.back()["result"], "refused");
    EXPECT_EQ(written.back()["reason"], "malformed percent escape");
    EXPECT_TRUE(
        log->contains("links: not opened, opening links is off (ENGINE_OPEN_URLS=1 allows it): http://example.com"));
    EXPECT_TRUE(log->contains("links: refused file:///etc/passwd from test: scheme is not http or https"));
    // The refused link with a newline stays on its line.
    EXPECT_TRUE(log->contains("links: refused https://example.com/\\x0arm -rf"));
}

TEST_F(UrlOpeningTest, WithOpeningOnTheOpenerGetsTheUrlAsItsOnlyArgumentAndIsNotWaitedFor) {
    testing_support::ScopedEnv secret("ENGINE_PUSH_APP_SECRET", "s3cr3t");
    openWith(writeOpener(true));
    const services::OpenOutcome outcome = services::openUrl("https://example.com/app?id=1&x=$(reboot)", "test");
    // Back while the opener cannot have finished: it waits for the release.
    EXPECT_FALSE(std::filesystem::exists(openedPath()));
    ASSERT_EQ(outcome.result, services::OpenOutcome::Result::STARTED);
    EXPECT_TRUE(log->contains("links: opening https://example.com/app?id=1&x=$(reboot) with " + folder + "/opener"));
    // The opener does start, and is held there.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(startedPath()) && std::chrono::steady_clock::now() < limit) {
        // wall clock: the opener is another process.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(startedPath()));
    EXPECT_FALSE(std::filesystem::exists(openedPath()));
    std::ofstream(releasePath()).close();

    // No shell took the link apart: one argument, exactly as given.
    EXPECT_EQ(waitForOpened(), "1\nhttps://example.com/app?id=1&x=$(reboot)\nsecret[]\n");
    // And the opener leaves no zombie behind.
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i) {
        reaped = kill(outcome.pid, 0) != 0 && errno == ESRCH;
        // wall clock: the opener is another process, reaped in the background.
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reaped);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]["result"], "started");
}

// A setting the game makes for its own driver stays its own; one the user
// made, even on a name the game also sets, reaches the opener as it was.
TEST_F(UrlOpeningTest, TheOpenerGetsTheUsersEnvironmentNotTheGamesOwnSettings) {
    testing_support::ScopedEnv users("ENGINE_TEST_USERS_SETTING", "2");
    testing_support::ScopedEnv unset("ENGINE_TEST_GAMES_SETTING", nullptr);
    EXPECT_FALSE(services::setUnlessSet("ENGINE_TEST_USERS_SETTING", "0").setByProgram);
    EXPECT_TRUE(services::setUnlessSet("ENGINE_TEST_GAMES_SETTING", "0").setByProgram);
    EXPECT_STREQ(std::getenv("ENGINE_TEST_GAMES_SETTING"), "0");
    EXPECT_STREQ(std::getenv("ENGINE_TEST_USERS_SETTING"), "2");

    const std::string opener = folder + "/env-opener";
    std::ofstream(opener) << "#!/bin/sh\nenv > \"" << openedPath() << ".part\" && mv \"" << openedPath() << ".part\" \""
                          << openedPath() << "\"\n";
    chmod(opener.c_str(), 0755);
    openWith(opener);
    ASSERT_EQ(services::openUrl("https://example.com/", "test").result, services::OpenOutcome::Result::STARTED);
    const std::string environment = "\n" + waitForOpened();
    EXPECT_NE(environment.find("\nENGINE_TEST_USERS_SETTING=2\n"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("\nENGINE_TEST_GAMES_SETTING="), std::string::npos) << environment;
}

TEST_F(UrlOpeningTest, WithOpeningOnBadUrlsStillNeverReachTheOpener) {
    openWith(writeOpener(false));
    for (const BadUrl& bad : kBadUrls) {
        EXPECT_EQ(services::openUrl(bad.url, "test").result, services::OpenOutcome::Result::REFUSED) << bad.url;
    }
    static_AppSeries_show(nullptr);
    EXPECT_TRUE(log->contains("links: refused  from static_AppSeries_show: empty"));
    EXPECT_EQ(waitForOpened(0.5), "");
}

TEST_F(UrlOpeningTest, AnOpenerThatCannotStartIsLogged) {
    openWith(folder + "/no-such-opener");
    EXPECT_EQ(services::openUrl("https://example.com/", "test").result, services::OpenOutcome::Result::FAILED);
    EXPECT_TRUE(log->contains("links: could not start " + folder + "/no-such-opener for https://example.com/: "));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]["result"], "failed");
}

TEST_F(UrlOpeningTest, TheLinkBridgeOpensThroughTheSameRule) {
    openWith(writeOpener(false));
    static_AppSeries_show("https://example.com/maker");
    EXPECT_TRUE(log->contains("static_AppSeries_show"));
    EXPECT_EQ(waitForOpened(), "1\nhttps://example.com/maker\nsecret[]\n");
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]["origin"], "static_AppSeries_show");
}

}  // namespace

// Every stand-in answers at once with one log line and one JSON record per
// call, marks the calls of a service that the settings turn off, and never
// shows an account value.

#include <functional>

#include "ServiceFixture.h"
#include "proj.linux/services/AdWall.h"
#include "proj.linux/services/Analytics.h"
#include "proj.linux/services/InterstitialAds.h"
#include "proj.linux/services/LinkBridge.h"
#include "proj.linux/services/PushClient.h"
#include "proj.linux/services/RatingPrompt.h"
#include "proj.linux/services/ShareSheet.h"

namespace {

using nlohmann::json;
using shell_testing::ServiceTest;

// What the delegates were told, in order.
struct RecordingDelegate : services::AdDelegate, services::PushRegistrationDelegate {
    // Ad and push callbacks share this one list, so a single comparison checks both what was
    // called and in which order across the two interfaces.
    std::vector<std::string> calls;
    void adViewDidLoad() override { calls.push_back("didLoad"); }
    void adViewTapped() override { calls.push_back("tapped"); }
    void adViewFailed() override { calls.push_back("failed"); }
    void adViewClosed(int type) override { calls.push_back("closed " + std::to_string(type)); }
    void didRegisterForRemoteNotifications(const std::string& token) override { calls.push_back("token " + token); }
    // The error text is dropped on purpose of the comparison: a failed registration reads "no
    // token" whatever its wording, so rewording the message breaks no test here.
    void didFailToRegisterForRemoteNotifications(const std::string& error) override { calls.push_back("no token"); }
};

// Every key of the expected entry has the same value in the record.
::testing::AssertionResult matches(const json& record, const json& expected) {
    // The comparison goes one way. Keys that only the record has are ignored, so a row may name
    // just the keys it cares about, as "null texts" does by leaving out action and label. An empty
    // expected object would match any record.
    for (const auto& [key, value] : expected.items()) {
        // The key is looked for first because reading a missing key of a const json object is
        // undefined. It also tells a missing key from a null one: {"link", nullptr} needs the key
        // to be there and to hold null.
        if (!record.contains(key) || record[key] != value) {
            return ::testing::AssertionFailure() << record.dump() << " lacks " << key << ": " << value.dump();
        }
    }
    return ::testing::AssertionSuccess();
}

// One row of the table. The call runs against a fresh delegate, then the log, the records and the
// delegate's calls are each compared with the row.
struct StandInCall {
    const char* what;
    std::function<void(RecordingDelegate&)> call;
    // Parts of a line are enough. Each text is looked for on its own, so the order of the log
    // lines is not checked.
    std::vector<std::string> logTexts;
    std::vector<json> records;  // one a call, in order
    // A row that leaves this out still makes a claim: its call must not reach the delegate at all.
    std::vector<std::string> delegateCalls = {};
};

// With every service on.
std::vector<StandInCall> callsWithServicesOn() {
    // Mind the braces of the records: the outer pair is the vector, the next one a JSON object,
    // the inner ones its key and value pairs. A record with a single key still needs both levels,
    // because {"call", "clearBadge"} alone would become an array of two texts.
    return {
        {"screen view",
         [](RecordingDelegate&) { Analytics::trackView("GameStartScene"); },
         {"trackView view[GameStartScene]"},
         {{{"service", "analytics"}, {"call", "trackView"}, {"screen", "GameStartScene"}}}},
        {"event",
         [](RecordingDelegate&) { Analytics::trackEvent("Stage", "Start3", "iOS", 0); },
         {"trackEvent category[Stage] action[Start3] label[iOS]"},
         {{{"service", "analytics"},
           {"call", "trackEvent"},
           {"category", "Stage"},
           {"action", "Start3"},
           {"label", "iOS"},
           {"value", 0}}}},
        {"null texts",
         [](RecordingDelegate&) { Analytics::trackEvent(nullptr, nullptr, nullptr, -7); },
         {"trackEvent category[] action[] label[]"},
         {{{"call", "trackEvent"}, {"category", ""}, {"value", -7}}}},
        {"tracker",
         [](RecordingDelegate&) { AnalyticsBridge::createTracker(); },
         {"analytics: tracker created"},
         {{{"service", "analytics"}, {"call", "createTracker"}}}},
        {"prose post",
         [](RecordingDelegate&) { static_AppTweet_show("Escape the barn!"); },
         {"static_AppTweet_show",
          "share sheet: post text[Escape the barn!] link[] image[" + std::string(kSharePostImage) + "]"},
         {{{"service", "shareSheet"},
           {"call", "showTweetDialog"},
           {"text", "Escape the barn!"},
           {"link", nullptr},
           {"image", kSharePostImage}}}},
        {"post that is a link",
         [](RecordingDelegate&) { static_AppTweet_show("https://example.com/escape"); },
         {"link[https://example.com/escape]"},
         {{{"text", "https://example.com/escape"}, {"link", "https://example.com/escape"}}}},
        {"rating prompt",
         [](RecordingDelegate&) { static_RatingPrompt_appLaunched(); },
         {"rating prompt: appLaunched, prompting allowed", "rating prompt: store identifier [store-1234]"},
         {{{"service", "ratingPrompt"}, {"call", "appLaunched"}, {"canPrompt", true}},
          {{"service", "ratingPrompt"}, {"call", "setAppId"}, {"storeId", "store-1234"}}}},
        {"rating prompt, foreground",
         [](RecordingDelegate&) { RatingPrompt::appEnteredForeground(true); },
         {"rating prompt: appEnteredForeground, prompting allowed"},
         {{{"call", "appEnteredForeground"}, {"canPrompt", true}}}},
        {"two ad walls",
         [](RecordingDelegate& delegate) {
             // The service is handed a pointer to a delegate that the test owns, so whoever runs
             // this row has to set the delegate back to null before that object goes away.
             services::setAdWallDelegate(&delegate);
             static_AdWall_show();
             // The second show proves that walls are numbered and finish one by one: the delegate
             // hears load and close for wall 1 before the load of wall 2, not two loads followed
             // by two closes.
             static_AdWall_show();
         },
         {"ad wall: wall 1 shown, time-out 5.0 s", "ad wall: wall 2 shown"},
         {{{"service", "adWall"}, {"call", "show"}, {"wall", 1}, {"timeout", 5.0}},
          {{"service", "adWall"}, {"call", "show"}, {"wall", 2}}},
         {"didLoad", "closed 0", "didLoad", "closed 0"}},
        {"interstitial client",
         [](RecordingDelegate& delegate) {
             // The delegate is passed but the row lists no delegate calls, so starting the client
             // must not call back. The record only says that there was one, as true.
             InterstitialAds::start(&delegate);
             InterstitialAds::applicationDidEnterBackground();
             InterstitialAds::applicationWillEnterForeground();
         },
         {"interstitial ads: started with default settings",
          "interstitial ads: the application entered the background"},
         {{{"service", "interstitialAds"}, {"call", "start"}, {"delegate", true}},
          {{"call", "applicationDidEnterBackground"}},
          {{"call", "applicationWillEnterForeground"}}}},
        {"push registration",
         [](RecordingDelegate& delegate) { PushClient::registerForRemoteNotifications(7, &delegate); },
         {"push: registered for notification types 7"},
         {{{"service", "push"}, {"call", "registerForRemoteNotifications"}, {"types", 7}}},
         {"token stand-in-device-token"}},
        {"push set-up",
         [](RecordingDelegate&) {
             // The five records are compared by position, so moving one of these calls means
             // moving its record too.
             PushClient::setUp(1, true);
             PushClient::requestDeviceToken();
             PushClient::sendDeviceTags();
             PushClient::setTag("iOS");
             PushClient::clearBadge();
         },
         {"push: set up, application ID (set, hidden), secret (set, hidden), environment 1, debug on",
          "push: device token requested, sender ID (set, hidden)", "push: device tags sent", "push: tag [iOS]",
          "push: badge cleared"},
         {{{"service", "push"},
           {"call", "setUp"},
           {"applicationId", "(set, hidden)"},
           {"secret", "(set, hidden)"},
           {"environment", 1},
           {"debug", true}},
          {{"call", "requestDeviceToken"}, {"senderId", "(set, hidden)"}},
          {{"call", "sendDeviceTags"}},
          {{"call", "setTag"}, {"tag", "iOS"}},
          {{"call", "clearBadge"}}}},
        {"notification opened before the handler is set",
         [](RecordingDelegate& delegate) {
             // No handler is set at this point, so the record says false and nothing can be called
             // yet. The opening is not lost, though: two openings, one before and one after the
             // handler is set, give "opened" twice, which is why the row has three records but two
             // delegate calls.
             PushClient::notificationOpened();
             PushClient::setOpenedHandler([&delegate] { delegate.calls.push_back("opened"); });
             PushClient::notificationOpened();
         },
         {"push: notification opened, handler not set yet", "push: opened handler set"},
         {{{"call", "notificationOpened"}, {"handler", false}},
          {{"call", "setOpenedHandler"}, {"handler", true}},
          {{"call", "notificationOpened"}, {"handler", true}}},
         {"opened", "opened"}},
        {"link bridge",
         [](RecordingDelegate&) { static_AppSeries_show("https://example.com/app"); },
         {"static_AppSeries_show", "links: not opened, opening links is off"},
         {{{"service", "links"},
           {"call", "open"},
           {"url", "https://example.com/app"},
           {"origin", "static_AppSeries_show"},
           {"result", "off"}}}},
    };
}

TEST_F(ServiceTest, EachStandInLogsAndRecordsEachCall) {
    // The loop keeps the returned vector alive until it ends, so the reference to each entry stays
    // valid.
    for (const StandInCall& entry : callsWithServicesOn()) {
        SCOPED_TRACE(entry.what);
        configure(shell_testing::allServicesOn());
        // Starts each row without the records of the row before; otherwise the second row would
        // find two records where it expects one. Removing a file that does not exist is no error.
        std::filesystem::remove(recordPath);
        RecordingDelegate delegate;
        entry.call(delegate);
        // Must come before the checks: a failing ASSERT below returns from the test at once, and
        // the ad wall would be left with a pointer to a delegate that no longer exists.
        services::setAdWallDelegate(nullptr);

        for (const std::string& text : entry.logTexts) EXPECT_TRUE(log->contains(text)) << text << "\n" << logText();
        const std::vector<json> written = records();
        // An ASSERT, because the loop below uses one index for both lists and would read past the
        // end of the shorter one. Its failure also ends the test, so later rows do not run.
        ASSERT_EQ(written.size(), entry.records.size()) << recordText();
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_TRUE(matches(written[i], entry.records[i]));
            // The key itself must be missing, not just false. The link bridge row passes as well,
            // since its "off" is the value of "result" and not a key.
            EXPECT_FALSE(written[i].contains("off")) << written[i].dump();
        }
        EXPECT_EQ(delegate.calls, entry.delegateCalls);
    }
}

// With every account empty, each service records that it is off and does
// nothing else: no wall reaches its delegate, no token is handed out, no
// opened handler is kept.
TEST_F(ServiceTest, ServicesWithoutAccountsRecordThatTheyAreOff) {
    // These rows carry no expected records or delegate calls, because the loop below holds them
    // all to the same rules.
    struct OffCall {
        const char* what;
        std::function<void(RecordingDelegate&)> call;
        const char* logText;
    };
    const OffCall calls[] = {
        {"screen view", [](RecordingDelegate&) { Analytics::trackView("HintScene"); },
         "trackView view[HintScene] (analytics off: no tracking ID)"},
        {"event", [](RecordingDelegate&) { Analytics::trackEvent("Stage", "End2", "iOS", 0); },
         "(analytics off: no tracking ID)"},
        {"ad wall",
         [](RecordingDelegate& delegate) {
             services::setAdWallDelegate(&delegate);
             static_AdWall_show();
         },
         "ad wall: not shown (ad wall off: no ad-wall application ID)"},
        {"interstitial", [](RecordingDelegate& delegate) { InterstitialAds::start(&delegate); },
         "(interstitial ads off: no interstitial application ID)"},
        {"push registration",
         [](RecordingDelegate& delegate) { PushClient::registerForRemoteNotifications(7, &delegate); },
         "(push off: no push application ID, secret or sender ID)"},
        {"push set-up", [](RecordingDelegate&) { PushClient::setUp(1, true); }, "application ID (not set)"},
        {"opened handler",
         [](RecordingDelegate& delegate) {
             // With push off, neither setting the handler nor the opening after it may run this
             // lambda; if either did, "opened" would show up in the delegate's calls.
             PushClient::setOpenedHandler([&delegate] { delegate.calls.push_back("opened"); });
             PushClient::notificationOpened();
         },
         "push: opened handler set (push off"},
    };
    for (const OffCall& entry : calls) {
        SCOPED_TRACE(entry.what);
        // Default settings hold no account values, which is what turns the services off here.
        configure(services::ServiceSettings{});
        std::filesystem::remove(recordPath);
        RecordingDelegate delegate;
        entry.call(delegate);
        services::setAdWallDelegate(nullptr);

        EXPECT_TRUE(log->contains(entry.logText)) << logText();
        const std::vector<json> written = records();
        // Without this, a call that recorded nothing would pass, as the loop below would have
        // nothing to check.
        ASSERT_FALSE(written.empty());
        // A record without the key falls back to false and so fails, just like one that says
        // false.
        for (const json& record : written) EXPECT_EQ(record.value("off", false), true) << record.dump();
        // The registration is told why it failed; nothing else hears back.
        const bool isRegistration = std::string(entry.what) == "push registration";
        // The exception is found by the text of the row, so renaming "push registration" in the
        // table means changing it here too.
        EXPECT_EQ(delegate.calls, isRegistration ? std::vector<std::string>{"no token"} : std::vector<std::string>{});
    }
}

TEST_F(ServiceTest, AccountValuesNeverReachTheLogOrTheRecords) {
    const services::ServiceSettings accounts = shell_testing::allServicesOn();
    configure(accounts);
    RecordingDelegate delegate;
    // Nothing is removed or configured between the rows, so the log and the record file gather the
    // output of the whole table for one search at the end.
    for (const StandInCall& entry : callsWithServicesOn()) entry.call(delegate);
    services::setAdWallDelegate(nullptr);
    // The hub logs which services are on when it is configured.
    services::ServiceHub::get().configure(services::ServiceHub::get().settings());

    const std::string logged = logText();
    const std::string recorded = recordText();
    // A search in an empty text finds nothing, so without this the checks below could pass without
    // proving anything.
    ASSERT_FALSE(recorded.empty());
    // The texts come from the same settings that were configured above. Each has to be non-empty,
    // since an empty text is found at position 0 and would fail. The store identifier cannot be
    // among them: the rating prompt row expects to see it in the log.
    for (const std::string& secret : shell_testing::accountTexts(accounts)) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
        EXPECT_EQ(recorded.find(secret), std::string::npos) << secret;
    }
    // Opening links stays off even with all services on, which is also why the link bridge row
    // expects the result "off".
    EXPECT_TRUE(log->contains("services: push on, analytics on, ad wall on, interstitial ads on, opening links off"));
}

// Texts from the game go into the log as one line each, and into the
// records as valid JSON, whatever bytes they hold.
TEST_F(ServiceTest, HostileTextsStayOnOneLineAndInValidJson) {
    configure(shell_testing::allServicesOn());
    Analytics::trackView("Title\nengine: forged line\x01");
    // Three bytes here are invalid: 0xff and 0xfe never occur in UTF-8, and 0xc3 starts a two-byte
    // character that the text ends without completing.
    Analytics::trackView("\xff\xfe not UTF-8 \xc3");

    // The log shows a control character as four visible ones, so the newline, 0x0a, becomes a
    // backslash followed by x0a and the line does not break.
    EXPECT_TRUE(log->contains("trackView view[Title\\x0aengine: forged line\\x01]"));
    EXPECT_FALSE(log->contains("\nengine: forged"));
    const std::vector<json> written = records();
    ASSERT_EQ(written.size(), 2u);
    // Unlike the log, the record gives the text back unchanged once parsed, because JSON can
    // escape control characters.
    EXPECT_EQ(written[0]["screen"], "Title\nengine: forged line\x01");
    // Each invalid byte comes back as U+FFFD, whose UTF-8 form is ef bf bd, so three bad bytes
    // give three replacements and the text between them is kept.
    EXPECT_EQ(written[1]["screen"], "\xef\xbf\xbd\xef\xbf\xbd not UTF-8 \xef\xbf\xbd");
}

TEST_F(ServiceTest, NoRecordFileRecordsOnlyTheLogLine) {
    services::ServiceSettings settings = shell_testing::allServicesOn();
    // Goes straight to the hub instead of through the fixture's configure, so the settings are
    // used as they are and no record file is expected.
    services::ServiceHub::get().configure(settings);
    Analytics::trackView("GamePlayScene");
    EXPECT_TRUE(log->contains("trackView view[GamePlayScene]"));
    EXPECT_FALSE(std::filesystem::exists(recordPath));
}

TEST_F(ServiceTest, ARecordFileThatCannotBeWrittenIsLoggedOnceAndTheGameGoesOn) {
    services::ServiceSettings settings = shell_testing::allServicesOn();
    settings.serviceLogPath = folder;  // a folder, not a file
    services::ServiceHub::get().configure(settings);
    Analytics::trackView("GameStartScene");
    Analytics::trackView("HintScene");
    // Two calls fail to record but only one complaint is logged; the next check shows that the
    // second call still got its own log line.
    EXPECT_EQ(log->count("services: cannot record to " + folder), 1);
    EXPECT_TRUE(log->contains("trackView view[HintScene]"));
}

}  // namespace

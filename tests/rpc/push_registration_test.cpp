// Push-token registration: the token stored and sent, the retries of one
// call and the registrations that follow a failure, one registration at a
// time, and the alert of a received notification.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "RpcFixture.h"
#include "proj.linux/rpc/PLRPCClient.h"
#include "proj.linux/rpc/PlorinApnsUtil.h"

namespace {

using rpc::PlorinApnsUtil;
using rpc_testing::Reply;

const std::string kTokenBytes("\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71", 8);
const std::string kToken = "0a1b2c3d4e5f6071";
const char* const kServerError = R"({"error": {"code": 0, "message": "unknown app"}})";

class PushRegistrationTest : public rpc_testing::RpcTest {
protected:
    PlorinApnsUtil* util = PlorinApnsUtil::getInstance();

    bool registrationEnds() {
        return stepUntil([this] { return !util->isRegistering(); });
    }
    std::string transactionId(std::size_t request) const {
        const auto values = server.requests().at(request).values("TRANSACTIONID");
        return values.size() == 1 ? values[0] : "(" + std::to_string(values.size()) + " values)";
    }
};

TEST_F(PushRegistrationTest, TheCleanTokenIsStoredAndSentButNeverLoggedWhole) {
    EXPECT_EQ(PlorinApnsUtil::tokenDescription(kTokenBytes), "<0a1b2c3d 4e5f6071>");
    util->sendDeviceToken(kTokenBytes, 42, "Escape");
    ASSERT_TRUE(registrationEnds()) << logText();

    engine::UserDefault::destroyInstance();  // read back from the disk
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(PlorinApnsUtil::kDeviceTokenKey), kToken);
    const std::vector<rpc_testing::Received> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/Ravondel/rpc/index/");
    EXPECT_TRUE(std::regex_match(transactionId(0),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << transactionId(0);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), nlohmann::json({{"jsonrpc", "2.0"},
                                                                       {"method", "RavondelRpcs.registerDeviceToken"},
                                                                       {"params", {kToken, 42, "Escape"}},
                                                                       {"id", "0"}}));
    EXPECT_TRUE(requests[0].values("Authorization").empty());
    EXPECT_TRUE(log->contains("Token is: 0a1b... (16 digits)")) << logText();
    EXPECT_TRUE(log->contains("send device token complete. responce:true"));
    EXPECT_FALSE(log->contains(kToken));
    EXPECT_FALSE(util->isRetryPending());
}

TEST_F(PushRegistrationTest, ThreeAttemptsThenANewRegistrationEverySixtySeconds) {
    for (int i = 0; i < 3; ++i) server.queue(Reply::json("{}", 500));
    util->sendDeviceToken(kTokenBytes, 1, "Escape");
    ASSERT_TRUE(registrationEnds()) << logText();
    ASSERT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(transactionId(1), transactionId(0));
    EXPECT_EQ(transactionId(2), transactionId(0));
    EXPECT_EQ(log->count("failed to send device token"), 1);
    EXPECT_TRUE(util->isRetryPending());

    stepFor(59.0f);
    EXPECT_TRUE(util->isRetryPending());
    EXPECT_FALSE(util->isRegistering());
    stepFor(1.1f);
    EXPECT_FALSE(util->isRetryPending());
    ASSERT_TRUE(registrationEnds());
    ASSERT_EQ(server.requestCount(), 4u);
    EXPECT_NE(transactionId(3), transactionId(0));
    // That one succeeded: nothing more is scheduled.
    EXPECT_FALSE(util->isRetryPending());
}

TEST_F(PushRegistrationTest, AnErrorTheServerReportsIsFinalAtOnceAndLoggedCut) {
    // A pretty reply longer than the log keeps.
    const std::string body = std::string(R"({"error": {"code": 0, "message": "unknown app"},)") + "\n\"pad\": \"" +
                             std::string(400, 'x') + "TAIL\"}";
    server.queue(Reply::json(body));
    util->sendDeviceToken(kTokenBytes, 1, "Escape");
    ASSERT_TRUE(registrationEnds());
    stepFor(1.0f);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(log->count("failed to send device token"), 1);
    EXPECT_TRUE(util->isRetryPending());
    EXPECT_TRUE(
        log->contains("JsonRpcError: (method = RavondelRpcs.registerDeviceToken, code = 0, message = unknown "
                      "app responseData = {\"error\""));
    EXPECT_TRUE(log->contains("\\x0a\"pad\""));
    EXPECT_FALSE(log->contains("TAIL"));
}

TEST_F(PushRegistrationTest, ANewTokenWaitsForTheRunningRegistration) {
    server.queue(Reply::json(kServerError));
    util->sendDeviceToken(kTokenBytes, 1, "Escape");
    util->sendDeviceToken(std::string("\xff\xee", 2), 1, "Escape");
    EXPECT_TRUE(log->contains("a registration is running"));
    ASSERT_TRUE(stepUntil([this] { return server.requestCount() == 2 && !util->isRegistering(); }));
    stepFor(1.0f);
    const std::vector<rpc_testing::Received> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["params"][0], kToken);
    EXPECT_EQ(nlohmann::json::parse(requests[1].body)["params"][0], "ffee");
    // The failure of the first was answered by the second, not by a timer.
    EXPECT_FALSE(util->isRetryPending());
}

TEST_F(PushRegistrationTest, WithoutAServerTheTokenIsKeptAndNothingIsSent) {
    services::ServiceSettings settings = shell_testing::allServicesOn();
    configure(settings);
    util->sendDeviceToken(kTokenBytes, 1, "Escape");
    EXPECT_FALSE(util->isRegistering());
    EXPECT_TRUE(log->contains("no registration server set"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(PlorinApnsUtil::kDeviceTokenKey), kToken);
    EXPECT_EQ(rpc::PLRPCClient::endpointFor("push.example.invalid/"),
              "https://push.example.invalid/Ravondel/rpc/index/");
    EXPECT_EQ(rpc::PLRPCClient::endpointFor("http://127.0.0.1:9"), "http://127.0.0.1:9/Ravondel/rpc/index/");
}

// ----------------------------------------------------------- one call --

class RecordingRpcDelegate : public rpc::PLRPCClientDelegate {
public:
    void completed(rpc::PLRPCClient*, const std::optional<nlohmann::json>&) { calls.push_back("complete"); }
    void failed(rpc::PLRPCClient*, int code, const std::string& message, const std::optional<std::string>& data) {
        calls.push_back("failCallback:" + std::to_string(code) + ":" + message + (data ? ":data" : ""));
    }
    void didReceiveResult(rpc::PLRPCClient*, const std::optional<nlohmann::json>&) override {
        calls.push_back("didReceiveResult");
    }
    void didFailRPCClient(rpc::PLRPCClient*, int code, const std::string& message) override {
        calls.push_back("didFail:" + std::to_string(code) + ":" + message);
    }
    std::vector<std::string> calls;
};

TEST_F(PushRegistrationTest, TimeOutsAreTriedThreeTimesAndLoggedWithoutAFinalFailureUntilTheLast) {
    server.setStanding(Reply::hold());
    RecordingRpcDelegate delegate;
    rpc::PLRPCClient* client = rpc::PLRPCClient::create(&delegate);
    client->setTimeoutSeconds(0.5f);
    client->startRpc("Svc.m", nlohmann::json::array(), rpc::rpcCompleteSelector(&RecordingRpcDelegate::completed),
                     rpc::rpcFailSelector(&RecordingRpcDelegate::failed));
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(stepUntil([&] { return server.requestCount() == attempt; }));
        EXPECT_TRUE(delegate.calls.empty());
        stepFor(0.6f);
    }
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"failCallback:-101:timeout", "didFail:-101:timeout"}));
    EXPECT_EQ(log->count("responseData = "), 3);
    stepFor(1.0f);
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(PushRegistrationTest, WithoutCallbacksTheDelegateHearsTheOutcome) {
    server.queue(Reply::json(R"({"result": 1})"));
    server.queue(Reply::json(kServerError));
    RecordingRpcDelegate delegate;
    rpc::PLRPCClient::create(&delegate)->startRpc("Svc.m", nlohmann::json::array());
    ASSERT_TRUE(stepUntil([&] { return !delegate.calls.empty(); }));
    rpc::PLRPCClient::create(&delegate)->startRpc("Svc.m", nlohmann::json::array());
    ASSERT_TRUE(stepUntil([&] { return delegate.calls.size() > 1; }));
    stepFor(0.5f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"didReceiveResult", "didFail:0:unknown app"}));
}

// ------------------------------------------------------ notifications --

TEST_F(PushRegistrationTest, ANotificationShowsAnAlertAndOffersOnlyAnOpenableLink) {
    struct Case {
        const char* payload;
        std::vector<std::string> buttons;
        std::string link;
    };
    const Case cases[] = {
        {R"({"aps": {"alert": "New stage", "link": "https://example.invalid/page"}})",
         {"いいえ", "はい"},
         "https://example.invalid/page"},
        {R"({"aps": {"alert": "New stage", "link": ""}})", {"確認"}, ""},
        {R"({"aps": {"alert": "New stage"}})", {"確認"}, ""},
        {R"j({"aps": {"alert": "New stage", "link": "javascript:alert(1)"}})j", {"確認"}, ""},
        {R"({"aps": {"alert": "New stage", "link": "file:///etc/passwd"}})", {"確認"}, ""},
        {R"({"aps": {"alert": "New stage", "link": 7}})", {"確認"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        services::AlertView::closeAll();
        util->didReceiveRemoteNotification(nlohmann::json::parse(c.payload));
        const auto shown = services::AlertView::shownAlerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->getTitle(), "");
        EXPECT_EQ(shown[0]->getMessage(), "New stage");
        EXPECT_EQ(shown[0]->getButtons(), c.buttons);
        EXPECT_EQ(shown[0]->getAttachedText(), c.link);
    }
    const std::string records = recordText();
    EXPECT_NE(records.find("clearBadge"), std::string::npos);
    EXPECT_NE(records.find("cancelLocalNotifications"), std::string::npos);
}

TEST_F(PushRegistrationTest, OnlyYesOpensTheLink) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        util->didReceiveRemoteNotification(
            nlohmann::json::parse(R"({"aps": {"alert": "Hi", "link": "https://example.invalid/x"}})"));
        services::AlertView::shownAlerts().at(0)->pressButton(button);
        EXPECT_TRUE(services::AlertView::shownAlerts().empty());
    }
    std::vector<nlohmann::json> opened;
    for (const nlohmann::json& record : records()) {
        if (record.value("service", "") == "links") opened.push_back(record);
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["origin"], "push notification");
}

}  // namespace

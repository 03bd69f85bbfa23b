// The JSON-RPC client against a server on loopback: what it sends, the one
// outcome each request ends in, the time-out, and the rules for endpoints
// and headers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RpcFixture.h"
#include "proj.linux/rpc/Base64EncDec.h"
#include "proj.linux/rpc/HttpRules.h"
#include "proj.linux/rpc/JsonRpcClient.h"

namespace {

using rpc::JsonRpcClient;
using rpc_testing::Reply;

// Every report, in order, as "kind:code:message".
class RecordingDelegate : public rpc::JsonRpcClientDelegate {
public:
    void jsonRpcClientDidStartLoading(JsonRpcClient*) override { calls.push_back("start"); }
    void jsonRpcClientDidReceiveResult(JsonRpcClient*, const std::optional<nlohmann::json>& value) override {
        calls.push_back("result");
        result = value;
    }
    void jsonRpcClientDidFailWithErrorCode(JsonRpcClient*, int code, const std::string& message) override {
        calls.push_back("fail:" + std::to_string(code) + ":" + message);
    }
    void jsonRpcClientDidFailWithErrorCodeAndData(JsonRpcClient* client, int code, const std::string& message,
                                                  const std::optional<std::string>& body) override {
        calls.push_back("failData:" + std::to_string(code) + ":" + message);
        dataClient = client;
        data = body;
    }
    std::vector<std::string> ended() const { return {calls.begin() + 1, calls.end()}; }

    std::vector<std::string> calls;
    std::optional<nlohmann::json> result;
    std::optional<std::string> data;
    JsonRpcClient* dataClient = nullptr;
};

class JsonRpcClientTest : public rpc_testing::RpcTest {
protected:
    JsonRpcClient* client(const std::string& path = "/rpc") {
        return JsonRpcClient::createWithUrl(server.origin() + path, &delegate);
    }
    // Steps until the request has its outcome.
    void finish() {
        ASSERT_TRUE(stepUntil([this] { return delegate.calls.size() > 1; })) << logText();
    }

    RecordingDelegate delegate;
};

TEST_F(JsonRpcClientTest, ACallIsOnePrettyJsonPostAndItsResultIsReported) {
    JsonRpcClient* rpcClient = client();
    rpcClient->retain();
    EXPECT_TRUE(rpcClient->appendOptionHeaders("v1", "X-Extra"));
    rpcClient->setTimeoutSeconds(0.5f);
    server.queue(Reply::json(R"({"jsonrpc": "2.0", "result": {"ok": [1, 2]}, "id": "0"})"));
    ASSERT_TRUE(rpcClient->requestWithMethod("Svc.echo", nlohmann::json::array({1, "two"}), "TX-1"));
    EXPECT_TRUE(rpcClient->hasTimer());
    finish();

    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"start", "result"}));
    EXPECT_EQ(delegate.result, nlohmann::json::parse(R"({"ok": [1, 2]})"));
    const std::vector<rpc_testing::Received> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const rpc_testing::Received& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/rpc");
    EXPECT_EQ(nlohmann::json::parse(sent.body),
              nlohmann::json::parse(R"({"jsonrpc": "2.0", "method": "Svc.echo", "params": [1, "two"], "id": "0"})"));
    EXPECT_NE(sent.body.find("\n  "), std::string::npos) << "pretty-printed";
    EXPECT_EQ(sent.values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(sent.values("Content-Length"), std::vector<std::string>{std::to_string(sent.body.size())});
    EXPECT_EQ(sent.values("X-Extra"), std::vector<std::string>{"v1"});
    EXPECT_TRUE(sent.values("Authorization").empty());
    EXPECT_EQ(sent.raw.find("TX-1"), std::string::npos) << "the transaction id is not sent";

    // Idle again: no timer, no connection, and a late time-out does nothing.
    EXPECT_FALSE(rpcClient->hasTimer());
    EXPECT_EQ(rpcClient->getConnection(), nullptr);
    rpcClient->timeout(0.0f);
    stepFor(1.0f);
    EXPECT_EQ(delegate.calls.size(), 2u);
    rpcClient->release();
}

TEST_F(JsonRpcClientTest, TheResultIsTheResultMemberOrNone) {
    const std::pair<const char*, std::optional<nlohmann::json>> cases[] = {
        {R"({"result": 5})", nlohmann::json(5)},
        {R"({})", std::nullopt},
        {R"({"result": null})", nlohmann::json(nullptr)},
        {R"({"error": null, "result": "ok"})", nlohmann::json("ok")},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        delegate = RecordingDelegate();
        server.queue(Reply::json(reply));
        client()->requestWithMethod("m");
        finish();
        EXPECT_EQ(delegate.ended(), std::vector<std::string>{"result"});
        EXPECT_EQ(delegate.result, expected);
    }
}

TEST_F(JsonRpcClientTest, EveryFailureIsOneOutcomeWithItsCodeAndMessage) {
    const std::string huge = std::string(JsonRpcClient::kMaxReplyBytes, ' ') + "{}";
    struct Case {
        const char* name;
        Reply reply;
        bool credentials;
        std::vector<std::string> calls;
        bool bodyAsData;
        std::vector<const char*> logs;
    };
    const std::string connectError = "fail:0:Server Connect Error.";
    const Case cases[] = {
        {"401 with credentials",
         Reply::json("{}", 401),
         true,
         {connectError},
         false,
         {"認証エラー", "response status: 401"}},
        {"500", Reply::json(R"({"result": 1})", 500), false, {connectError}, false, {"response status: 500"}},
        {"not JSON",
         Reply::json(R"({"result": )"),
         false,
         {"failData:101:Unable to parse server response", "fail:101:Unable to parse server response"},
         true,
         {}},
        {"an array",
         Reply::json("[1, 2]"),
         false,
         {"failData:-102:Malformed server response", "fail:-102:Malformed server response"},
         true,
         {}},
        {"a bare value",
         Reply::json("42"),
         false,
         {"failData:-102:Malformed server response", "fail:-102:Malformed server response"},
         true,
         {}},
        {"an error with code 0",
         Reply::json(R"({"error": {"code": 0, "message": "bad token"}})"),
         false,
         {"failData:0:bad token", "fail:0:bad token"},
         true,
         {}},
        {"an error that is no object",
         Reply::json(R"({"error": "bad"})"),
         false,
         {"failData:-102:Malformed server response", "fail:-102:Malformed server response"},
         true,
         {}},
        {"a code too wide",
         Reply::json(R"({"error": {"code": 4294967296, "message": "x"}})"),
         false,
         {"failData:-102:Malformed server response", "fail:-102:Malformed server response"},
         true,
         {}},
        {"over 1 MiB",
         Reply::json(huge),
         false,
         {"failData:-103:Server response too large", "fail:-103:Server response too large"},
         false,
         {}},
        {"closed without a word",
         Reply::close(),
         false,
         {"fail:0:Connection to server failed"},
         false,
         {"JsonRpcClient: no reply"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = RecordingDelegate();
        log->clear();
        server.queue(c.reply);
        const std::size_t before = server.requestCount();
        JsonRpcClient* rpcClient = client();
        if (c.credentials) rpcClient->setAuthUser("user", "pass");
        rpcClient->requestWithMethod("m");
        finish();
        stepFor(0.5f);  // nothing follows the outcome
        EXPECT_EQ(delegate.ended(), c.calls);
        EXPECT_EQ(delegate.data.has_value(), c.bodyAsData);
        if (c.bodyAsData) {
            EXPECT_EQ(*delegate.data, c.reply.body);
        }
        for (const char* line : c.logs) EXPECT_TRUE(log->contains(line)) << line << "\n" << logText();
        if (!c.credentials) {
            EXPECT_FALSE(log->contains("認証エラー"));
        }
        EXPECT_EQ(server.requestCount(), before + 1);
    }
}

TEST_F(JsonRpcClientTest, ATimeOutNamesItsClientAndDropsTheConnection) {
    server.queue(Reply::hold());
    JsonRpcClient* rpcClient = client();
    rpcClient->retain();
    rpcClient->setTimeoutSeconds(0.5f);
    rpcClient->requestWithMethod("m");
    ASSERT_TRUE(stepUntil([this] { return server.requestCount() == 1; }));
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"start"});
    stepFor(0.6f);
    EXPECT_EQ(delegate.ended(), (std::vector<std::string>{"failData:-101:timeout", "fail:-101:timeout"}));
    EXPECT_EQ(delegate.dataClient, rpcClient);
    EXPECT_FALSE(delegate.data.has_value());
    EXPECT_EQ(rpcClient->getConnection(), nullptr);
    EXPECT_FALSE(rpcClient->hasTimer());
    // Idle again: the client takes its next request.
    delegate = RecordingDelegate();
    rpcClient->requestWithMethod("m");
    finish();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"start", "result"}));
    rpcClient->release();
}

TEST_F(JsonRpcClientTest, OneRequestAtATimeAndOnlyWellFormedCalls) {
    JsonRpcClient* rpcClient = client();
    EXPECT_FALSE(rpcClient->requestWithMethod("", nlohmann::json::array()));
    EXPECT_FALSE(rpcClient->requestWithMethod("m", nlohmann::json::object()));
    ASSERT_TRUE(rpcClient->requestWithMethod("m"));
    EXPECT_FALSE(rpcClient->requestWithMethod("m"));
    EXPECT_TRUE(log->contains("a request is in flight"));
    finish();
    stepFor(0.2f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"start", "result"}));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(JsonRpcClientTest, BasicAuthorizationIsOneLineAndLaterHeadersWin) {
    const std::string password(70, 'p');  // long enough for a line break in the MIME form
    struct Case {
        const char* name;
        std::string user, pass;
        std::vector<std::pair<std::string, std::string>> options;
        std::vector<std::string> authorization, contentType;
    };
    const Case cases[] = {
        {"the classic example",
         "Aladdin",
         "open sesame",
         {},
         {"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
         {"application/json"}},
        {"long credentials",
         "user",
         password,
         {},
         {"Basic " +
          rpc::Base64EncDec::stringEncodedWithBase64("user:" + password, rpc::Base64EncDec::Lines::UNBROKEN)},
         {"application/json"}},
        {"only a user", "user", "", {}, {}, {"application/json"}},
        {"option headers",
         "Aladdin",
         "open sesame",
         {{"authorization", "Bearer t"}, {"Content-Type", "text/plain"}},
         {"Bearer t"},
         {"application/json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = RecordingDelegate();
        log->clear();
        const std::size_t index = server.requestCount();
        JsonRpcClient* rpcClient = client();
        rpcClient->setAuthUser(c.user, c.pass);
        for (const auto& [name, value] : c.options) rpcClient->appendOptionHeaders(value, name);
        rpcClient->requestWithMethod("m");
        finish();
        const rpc_testing::Received sent = server.requests().at(index);
        EXPECT_EQ(sent.values("Authorization"), c.authorization);
        EXPECT_EQ(sent.values("Content-Type"), c.contentType);
        if (!c.pass.empty()) {
            EXPECT_FALSE(log->contains(c.pass));
        }
        for (const std::string& value : c.authorization) EXPECT_FALSE(log->contains(value.substr(6)));
    }
    // The MIME form of the same long credentials does break.
    EXPECT_NE(rpc::Base64EncDec::stringEncodedWithBase64("user:" + password).find("\r\n"), std::string::npos);
}

TEST_F(JsonRpcClientTest, HeadersThatCouldForgeOthersAreRefused) {
    const std::pair<std::string, std::string> refused[] = {
        {"X-Bad\r\nInjected", "1"},
        {"X-Value", "a\r\nInjected: 1"},
        {"X-Lf", "a\nInjected: 1"},
        {"X-Nul", std::string("a\0Injected", 10)},
        {"", "v"},
        {"Bad Name", "v"},
        {"X:Colon", "v"},
    };
    JsonRpcClient* rpcClient = client();
    for (const auto& [name, value] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rpcClient->appendOptionHeaders(value, name));
    }
    EXPECT_TRUE(rpcClient->getOptionHeaders().empty());
    EXPECT_EQ(log->count("JsonRpcClient: header refused"), static_cast<int>(std::size(refused)));
    rpcClient->requestWithMethod("m");
    finish();
    EXPECT_EQ(server.requests().at(0).raw.find("Injected"), std::string::npos);
}

TEST_F(JsonRpcClientTest, EndpointsOutsideTheRuleAreNeverContacted) {
    const std::string port = std::to_string(server.port());
    const std::string refused[] = {
        "",
        "ftp://127.0.0.1:" + port + "/rpc",
        "file:///etc/passwd",
        "http://push.example.invalid/rpc",  // plain http across the network
        "http://user:secret@127.0.0.1:" + port + "/rpc",
        "http://127.0.0.1:" + port + "/rpc\r\nX: 1",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        delegate = RecordingDelegate();
        log->clear();
        JsonRpcClient::createWithUrl(url, &delegate)->requestWithMethod("m");
        finish();
        EXPECT_EQ(delegate.ended(), std::vector<std::string>{"fail:0:Connection to server failed"});
        EXPECT_TRUE(log->contains("endpoint refused")) << logText();
        EXPECT_FALSE(log->contains("secret"));
    }
    EXPECT_EQ(server.requestCount(), 0u);

    // https is spoken as https: a plain server cannot answer it.
    delegate = RecordingDelegate();
    JsonRpcClient::createWithUrl("https://127.0.0.1:" + port + "/rpc", &delegate)->requestWithMethod("m");
    finish();
    EXPECT_EQ(delegate.ended(), std::vector<std::string>{"fail:0:Connection to server failed"});
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(JsonRpcClientTest, RedirectsAreNotFollowed) {
    Reply moved = Reply::json("moved", 302);
    moved.headers = {"Location: /elsewhere"};
    server.queue(moved);
    client()->requestWithMethod("m");
    finish();
    stepFor(0.2f);
    EXPECT_EQ(delegate.ended(), (std::vector<std::string>{"failData:101:Unable to parse server response",
                                                          "fail:101:Unable to parse server response"}));
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "proj.linux/rpc/HttpRules.h"
#include "proj.linux/rpc/OneShotTimer.h"

namespace rpc {

class HttpConnection;
struct HttpOutcome;
class JsonRpcClient;

// Hears how a call went. Every operation is optional: the defaults do
// nothing.
class JsonRpcClientDelegate {
public:
    virtual ~JsonRpcClientDelegate() = default;
    virtual void jsonRpcClientDidStartLoading(JsonRpcClient* /*client*/) {}
    // The reply's "result", none when it had no such member.
    virtual void jsonRpcClientDidReceiveResult(JsonRpcClient* /*client*/,
                                               const std::optional<nlohmann::json>& /*result*/) {}
    // Every failure.
    virtual void jsonRpcClientDidFailWithErrorCode(JsonRpcClient* /*client*/, int /*code*/,
                                                   const std::string& /*message*/) {}
    // Failures that come with the reply body (none when there is none to
    // give), heard before the three-argument form of the same failure.
    virtual void jsonRpcClientDidFailWithErrorCodeAndData(JsonRpcClient* /*client*/, int /*code*/,
                                                          const std::string& /*message*/,
                                                          const std::optional<std::string>& /*data*/) {}
};

// Sends one JSON-RPC 2.0 call as an HTTP POST and reports its outcome to the
// delegate: a result, or a failure with a code and a message.
//
// A client carries one request at a time; a second one while the first is
// in flight is refused. Each request ends in exactly one outcome: the
// result, or a failure (some failures are heard in both forms, the
// four-argument one first). The transport's reports and the time-out arrive
// on the main thread through the director's scheduler; the client keeps
// itself alive from the start of a request to its outcome, so nobody needs
// to hold it.
//
// Credentials and header values are never logged.
class JsonRpcClient : public engine::Ref {
public:
    static constexpr float kDefaultTimeoutSeconds = 60.0f;
    // Replies larger than this are not read.
    static constexpr std::size_t kMaxReplyBytes = 1 << 20;

    // Failure codes of the client's own; the others come from the server
    // (its "error") or from the JSON reader (its error number).
    static constexpr int kServerConnectErrorCode = 0;  // HTTP status 400 or more, or no connection
    static constexpr int kTimeoutCode = -101;
    static constexpr int kMalformedReplyCode = -102;  // JSON, but not a JSON-RPC reply object
    static constexpr int kReplyTooLargeCode = -103;

    static JsonRpcClient* create();
    static JsonRpcClient* createWithUrl(const std::string& url, JsonRpcClientDelegate* delegate);

    // "2.0", request id "0", no option headers.
    bool init();
    bool initWithUrl(const std::string& url, JsonRpcClientDelegate* delegate);

    const std::string& getProtocol() const { return _protocol; }
    const std::string& getRequestId() const { return _requestId; }
    void setRequestId(const std::string& requestId) { _requestId = requestId; }
    const std::string& getUrl() const { return _url; }
    void setUrl(const std::string& url) { _url = url; }
    JsonRpcClientDelegate* getDelegate() const { return _delegate; }
    void setDelegate(JsonRpcClientDelegate* delegate) { _delegate = delegate; }  // not owned

    // Basic authorization, sent only when both are set (not empty).
    void setAuthUser(const std::string& user, const std::string& password);
    void setAuthUser(const std::string& user) { _authUser = user; }
    void setAuthPass(const std::string& password) { _authPass = password; }
    const std::string& getAuthUser() const { return _authUser; }
    const std::string& getAuthPass() const { return _authPass; }

    // Adds or replaces an extra header for every request. A name that is no
    // header name, or a value with CR, LF or NUL, is refused with a log line
    // and false.
    bool appendOptionHeaders(const std::string& value, const std::string& key);
    // Replaces all extra headers with the allowed ones among these.
    void setOptionHeaders(const HeaderList& headers);
    const HeaderList& getOptionHeaders() const { return _optionHeaders; }

    // The time-out of each request from its start; 60 s unless set.
    void setTimeoutSeconds(float seconds) { _timeoutSeconds = seconds; }
    float getTimeoutSeconds() const { return _timeoutSeconds; }

    // The request in flight and the reply body received; none and empty
    // when idle.
    HttpConnection* getConnection() const { return _connection.get(); }
    const std::string& getData() const { return _data; }
    // Whether the time-out of the request in flight is pending.
    bool hasTimer() const { return _timer.isPending(); }

    // Sends {"jsonrpc", "method", "params", "id"} to the URL. The method must
    // not be empty and the parameters must be an array: otherwise, as while
    // a request is in flight, nothing is sent, a line is logged and the
    // result is false. The transaction id is not sent.
    bool requestWithMethod(const std::string& method, const nlohmann::json& params, const std::string& transactionId);
    bool requestWithMethod(const std::string& method, const nlohmann::json& params);
    bool requestWithMethod(const std::string& method);
    // Sends the body as it stands.
    bool requestWithUrl(const std::string& url, const std::string& data, const std::string& transactionId);
    bool requestWithUrl(const std::string& url, const std::string& data);

    // The time-out of the request in flight; nothing once it has ended.
    void timeout(float dt);

    ~JsonRpcClient() override;

private:
    JsonRpcClient() = default;

    void connectionDidEnd(const HttpOutcome& outcome);
    void replyDidArrive();
    // Ends the request in flight: the timer stops and the connection goes.
    // False when none was in flight.
    bool endRequest();
    // The reports; each ends the request and then lets the client go.
    void reportResult(const std::optional<nlohmann::json>& result);
    void reportFailure(int code, const std::string& message);
    void reportFailureWithData(int code, const std::string& message, const std::optional<std::string>& data);

    std::string _protocol = "2.0";
    std::string _requestId = "0";
    std::string _url;
    JsonRpcClientDelegate* _delegate = nullptr;
    HeaderList _optionHeaders;
    std::string _authUser;
    std::string _authPass;
    float _timeoutSeconds = kDefaultTimeoutSeconds;

    engine::RefPtr<HttpConnection> _connection;  // while in flight
    std::string _data;
    OneShotTimer _timer;
    bool _inFlight = false;
};

}  // namespace rpc

/*
 * Runs a JSON-RPC call against the push registration server and tries again when it times out or
 * the connection or HTTP status fails. startRpc stores the method and parameters, and _startRpc
 * sends them through a new JsonRpcClient for each attempt, with this object as its delegate.
 * Failure reports either lead through rpcErrorHandler to another attempt or reach the callbacks.
 * One call runs at a time, and the object holds a reference to itself from startRpc to finish.
 */
#include "proj.linux/rpc/PLRPCClient.h"

#include "engine/core/Log.h"
#include "proj.linux/rpc/Uuid.h"
#include "proj.linux/services/ServiceHub.h"

namespace rpc {

namespace {

// Reply bodies and server messages are outside text: one log line, cut.
constexpr std::size_t kLoggedReplyBytes = 256;

std::string forLog(const std::string& text) { return services::printable(text, kLoggedReplyBytes); }

}  // namespace

PLRPCClient* PLRPCClient::create(PLRPCClientDelegate* delegate) {
    auto* client = new PLRPCClient();
    client->initWithDelegate(delegate);
    client->autorelease();
    return client;
}

bool PLRPCClient::initWithDelegate(PLRPCClientDelegate* delegate) {
    _delegate = delegate;
    _target = delegate;
    _completeCallback = nullptr;
    _failCallback = nullptr;
    _failCount = 0;
    _serverUrl = endpointFor(services::ServiceHub::get().settings().pushRegistrationServer);
    _optionHeaders.clear();
    // Made here and not per attempt, so a retry sends the same TRANSACTIONID.
    _requestId = newUuidString();
    return true;
}

std::string PLRPCClient::endpointFor(const std::string& server) {
    if (server.empty()) return {};
    std::string url = server.find("://") == std::string::npos ? "https://" + server : server;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + kPath;
}

bool PLRPCClient::setHeader(const std::string& value, const std::string& key) {
    return putAllowedHeader(_optionHeaders, key, value, "PLRPCClient");
}

void PLRPCClient::startRpc(const std::string& method, const nlohmann::json& params, SEL_RpcComplete completeCallback,
                           SEL_RpcFail failCallback) {
    if (_running) {
        engine::log("PLRPCClient: a call is running; %s is not started", forLog(method).c_str());
        return;
    }
    if (method.empty() || !params.is_array()) {
        engine::log("PLRPCClient: a call needs a method name and an array of parameters; nothing sent");
        return;
    }
    // A null callback leaves the one already set in place.
    if (completeCallback != nullptr) _completeCallback = completeCallback;
    if (failCallback != nullptr) _failCallback = failCallback;
    _method = method;
    _params = params;
    _running = true;
    retain();  // released by finish
    _startRpc();
}

void PLRPCClient::startRpc(const std::string& method, const nlohmann::json& params, SEL_RpcComplete completeCallback) {
    startRpc(method, params, completeCallback, nullptr);
}

void PLRPCClient::startRpc(const std::string& method, const nlohmann::json& params) {
    startRpc(method, params, nullptr, nullptr);
}

void PLRPCClient::_startRpc() {
    _failureFinal = false;
    putHeader(_optionHeaders, "TRANSACTIONID", _requestId);
    JsonRpcClient* client = JsonRpcClient::createWithUrl(_serverUrl, this);
    client->setAuthUser(_authUser, _authPass);
    client->setOptionHeaders(_optionHeaders);
    client->setTimeoutSeconds(_timeoutSeconds);
    // The result can go unread: startRpc has checked the method and parameters, and a new client
    // has nothing in flight. The client retains itself until its outcome, so no reference is kept
    // here.
    client->requestWithMethod(_method, _params);
}

void PLRPCClient::finish() {
    if (!_running) return;
    _running = false;
    release();
}

void PLRPCClient::jsonRpcClientDidReceiveResult(JsonRpcClient* /*client*/,
                                                const std::optional<nlohmann::json>& result) {
    // A set callback takes the place of didReceiveResult. finish comes afterwards, so _running is
    // still set and a startRpc from inside the callback is refused.
    if (_completeCallback != nullptr) {
        if (_target != nullptr) (_target->*_completeCallback)(this, result);
    } else if (_delegate != nullptr) {
        _delegate->didReceiveResult(this, result);
    }
    finish();
}

void PLRPCClient::jsonRpcClientDidFailWithErrorCodeAndData(JsonRpcClient* /*client*/, int code,
                                                           const std::string& message,
                                                           const std::optional<std::string>& data) {
    engine::log("JsonRpcError: (method = %s, code = %d, message = %s responseData = %s", forLog(_method).c_str(), code,
                forLog(message).c_str(), forLog(data.value_or(std::string())).c_str());
    // A time-out goes on to the retry rule; anything the server answered is
    // final, whatever its code: asking again would get the same answer.
    if (code == JsonRpcClient::kTimeoutCode) return;
    // The client calls the three-argument form next, and finish may destroy this object, so the
    // flag leaves finish to that call.
    _failureFinal = true;
    callFailCallback(code, message, data);
}

void PLRPCClient::jsonRpcClientDidFailWithErrorCode(JsonRpcClient* client, int code, const std::string& message) {
    engine::log("JsonRpcError: (method = %s, code = %d, message = %s", forLog(_method).c_str(), code,
                forLog(message).c_str());
    if (_failureFinal) {
        finish();
        return;
    }
    rpcErrorHandler(client, code, message);
}

void PLRPCClient::rpcErrorHandler(JsonRpcClient* /*client*/, int code, const std::string& message) {
    if (code == JsonRpcClient::kTimeoutCode || code == JsonRpcClient::kServerConnectErrorCode) {
        // Counting from zero with a kMaxAttempts of 3, the first and second failures would start a
        // new attempt at once and the third would be reported. An HTTP error status carries the
        // connect code too and is retried likewise.
        ++_failCount;
        if (_failCount < kMaxAttempts) {
            _startRpc();
            return;
        }
    }
    callFailCallback(code, message, std::nullopt);
    finish();
}

// The selector, if set, and didFailRPCClient are both called; on success the callback replaces the
// delegate's method instead.
void PLRPCClient::callFailCallback(int code, const std::string& message, const std::optional<std::string>& responce) {
    if (_delegate == nullptr) return;
    if (_failCallback != nullptr) (_delegate->*_failCallback)(this, code, message, responce);
    _delegate->didFailRPCClient(this, code, message);
}

}  // namespace rpc

#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"
#include "proj.linux/rpc/JsonRpcClient.h"

namespace rpc {

class PLRPCClient;

// Hears how a call went when no callback says otherwise. Both operations are
// optional.
class PLRPCClientDelegate : public engine::Ref {
public:
    virtual void didReceiveResult(PLRPCClient* /*client*/, const std::optional<nlohmann::json>& /*result*/) {}
    virtual void didFailRPCClient(PLRPCClient* /*client*/, int /*code*/, const std::string& /*message*/) {}
};

// The success callback: an operation of the target taking (client, result).
using SEL_RpcComplete = void (engine::Ref::*)(PLRPCClient*, const std::optional<nlohmann::json>&);
// The final-failure callback: an operation of the delegate taking (client,
// code, message, reply body or none).
using SEL_RpcFail = void (PLRPCClientDelegate::*)(PLRPCClient*, int, const std::string&,
                                                  const std::optional<std::string>&);

template <class T>
constexpr SEL_RpcComplete rpcCompleteSelector(void (T::*selector)(PLRPCClient*, const std::optional<nlohmann::json>&)) {
    static_assert(std::is_base_of_v<engine::Ref, T>, "targets are engine::Ref subclasses");
    return static_cast<SEL_RpcComplete>(selector);
}

template <class T>
constexpr SEL_RpcFail rpcFailSelector(void (T::*selector)(PLRPCClient*, int, const std::string&,
                                                          const std::optional<std::string>&)) {
    static_assert(std::is_base_of_v<PLRPCClientDelegate, T>, "fail callbacks belong to the delegate");
    return static_cast<SEL_RpcFail>(selector);
}

// One JSON-RPC call to the registration server with its retries: a new
// JsonRpcClient for each attempt, all with the same "TRANSACTIONID" (a new
// random UUID for each PLRPCClient). Time-outs, HTTP errors and failed
// connections are tried again, three attempts in all; a reply the server
// gave (an "error", or one that cannot be read) is final at once.
//
// Every call ends in exactly one outcome: the complete callback (or the
// delegate's didReceiveResult when there is none), or the final failure
// (the fail callback, then the delegate's didFailRPCClient). The client
// keeps itself alive until then. Main thread only.
class PLRPCClient : public engine::Ref, private JsonRpcClientDelegate {
public:
    static constexpr int kMaxAttempts = 3;
    static constexpr const char* kPath = "/Ravondel/rpc/index/";

    // The delegate is also the target; the server comes from the service
    // settings (ServiceSettings::pushRegistrationServer).
    static PLRPCClient* create(PLRPCClientDelegate* delegate);
    bool initWithDelegate(PLRPCClientDelegate* delegate);

    // The endpoint for a server setting: "https://" is assumed when it names
    // no scheme; the path follows. Empty for an empty setting.
    static std::string endpointFor(const std::string& server);

    bool setHeader(const std::string& value, const std::string& key);

    // Stores the callbacks given (a null one leaves the stored one), the
    // method and the parameters, then makes the first attempt.
    void startRpc(const std::string& method, const nlohmann::json& params, SEL_RpcComplete completeCallback,
                  SEL_RpcFail failCallback);
    void startRpc(const std::string& method, const nlohmann::json& params, SEL_RpcComplete completeCallback);
    void startRpc(const std::string& method, const nlohmann::json& params);

    // The retry rule for a failure of an attempt.
    void rpcErrorHandler(JsonRpcClient* client, int code, const std::string& message);
    // The final failure.
    void callFailCallback(int code, const std::string& message, const std::optional<std::string>& responce);

    PLRPCClientDelegate* getDelegate() const { return _delegate; }
    void setDelegate(PLRPCClientDelegate* delegate) { _delegate = delegate; }
    engine::Ref* getTarget() const { return _target; }
    void setTarget(engine::Ref* target) { _target = target; }
    SEL_RpcComplete getCompleteCallback() const { return _completeCallback; }
    void setCompleteCallback(SEL_RpcComplete callback) { _completeCallback = callback; }
    SEL_RpcFail getFailCallback() const { return _failCallback; }
    void setFailCallback(SEL_RpcFail callback) { _failCallback = callback; }
    const std::string& getRequestId() const { return _requestId; }
    int getFailCount() const { return _failCount; }
    const std::string& getServerUrl() const { return _serverUrl; }
    void setServerUrl(const std::string& url) { _serverUrl = url; }
    const std::string& getMethod() const { return _method; }
    const nlohmann::json& getParams() const { return _params; }
    void setAuthUser(const std::string& user) { _authUser = user; }
    void setAuthPass(const std::string& password) { _authPass = password; }
    const HeaderList& getOptionHeaders() const { return _optionHeaders; }
    // Each attempt's time-out; 60 s unless set.
    void setTimeoutSeconds(float seconds) { _timeoutSeconds = seconds; }

private:
    PLRPCClient() = default;

    // One attempt.
    void _startRpc();
    // Ends the call with its one outcome and lets the client go.
    void finish();

    void jsonRpcClientDidReceiveResult(JsonRpcClient* client, const std::optional<nlohmann::json>& result) override;
    void jsonRpcClientDidFailWithErrorCode(JsonRpcClient* client, int code, const std::string& message) override;
    void jsonRpcClientDidFailWithErrorCodeAndData(JsonRpcClient* client, int code, const std::string& message,
                                                  const std::optional<std::string>& data) override;

    PLRPCClientDelegate* _delegate = nullptr;  // not owned
    engine::Ref* _target = nullptr;            // not owned
    SEL_RpcComplete _completeCallback = nullptr;
    SEL_RpcFail _failCallback = nullptr;
    std::string _requestId;
    int _failCount = 0;
    std::string _serverUrl;
    std::string _method;
    nlohmann::json _params = nlohmann::json::array();
    std::string _authUser;
    std::string _authPass;
    HeaderList _optionHeaders;
    float _timeoutSeconds = JsonRpcClient::kDefaultTimeoutSeconds;

    bool _running = false;
    // The attempt's failure was final already (the server answered): the
    // three-argument report that follows it is not retried.
    bool _failureFinal = false;
};

}  // namespace rpc

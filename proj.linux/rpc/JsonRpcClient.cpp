/*
 * Turns a method call into one HTTP POST and its reply into a report to the delegate.
 * requestWithMethod builds the JSON body, requestWithUrl assembles the headers and starts the
 * connection and the timer, and the outcome comes back through connectionDidEnd or timeout. A
 * complete body goes on to replyDidArrive, which tells a result from an error. Whichever outcome
 * comes first ends in a report method, where endRequest turns away a later one. The retain in
 * requestWithUrl is paired with the release that closes the report.
 */
#include "proj.linux/rpc/JsonRpcClient.h"

#include <climits>

#include "engine/core/Log.h"
#include "proj.linux/rpc/Base64EncDec.h"
#include "proj.linux/rpc/HttpConnection.h"
#include "proj.linux/services/ServiceRecorder.h"

namespace rpc {

namespace {

// An "error" member as the protocol has it: an object with an integer
// "code" and, when present, a text "message".
bool readError(const nlohmann::json& error, int* code, std::string* message) {
    // On false the outputs are not to be used: the code may already be written when the message
    // turns out to have the wrong type.
    if (!error.is_object()) return false;
    const auto codeMember = error.find("code");
    if (codeMember == error.end() || !codeMember->is_number_integer()) return false;
    // nlohmann::json counts unsigned numbers as integers too, and one above the long long range
    // would wrap if read as signed, so each kind has its own check. 3000000000 is refused, -32601
    // passes.
    if (codeMember->is_number_unsigned()
            ? codeMember->get<unsigned long long>() > INT_MAX
            : codeMember->get<long long>() < INT_MIN || codeMember->get<long long>() > INT_MAX) {
        return false;
    }
    *code = codeMember->get<int>();
    const auto messageMember = error.find("message");
    if (messageMember == error.end()) {
        message->clear();
    } else if (messageMember->is_string()) {
        *message = messageMember->get<std::string>();
    } else {
        return false;
    }
    return true;
}

}  // namespace

JsonRpcClient* JsonRpcClient::create() {
    auto* client = new JsonRpcClient();
    client->init();
    client->autorelease();
    return client;
}

JsonRpcClient* JsonRpcClient::createWithUrl(const std::string& url, JsonRpcClientDelegate* delegate) {
    auto* client = new JsonRpcClient();
    client->initWithUrl(url, delegate);
    client->autorelease();
    return client;
}

// Resets only these three; the URL, delegate, credentials and time-out stay as they were.
bool JsonRpcClient::init() {
    _protocol = "2.0";
    _requestId = "0";
    _optionHeaders.clear();
    return true;
}

bool JsonRpcClient::initWithUrl(const std::string& url, JsonRpcClientDelegate* delegate) {
    init();
    _url = url;
    _delegate = delegate;
    return true;
}

// A request in flight keeps its client; only an idle one gets here.
JsonRpcClient::~JsonRpcClient() = default;

void JsonRpcClient::setAuthUser(const std::string& user, const std::string& password) {
    _authUser = user;
    _authPass = password;
}

bool JsonRpcClient::appendOptionHeaders(const std::string& value, const std::string& key) {
    return putAllowedHeader(_optionHeaders, key, value, "JsonRpcClient");
}

void JsonRpcClient::setOptionHeaders(const HeaderList& headers) {
    _optionHeaders.clear();
    for (const auto& [name, value] : headers) appendOptionHeaders(value, name);
}

bool JsonRpcClient::requestWithMethod(const std::string& method, const nlohmann::json& params,
                                      const std::string& transactionId) {
    if (method.empty() || !params.is_array()) {
        engine::log("JsonRpcClient: a call needs a method name and an array of parameters; nothing sent");
        return false;
    }
    const nlohmann::json body = {{"jsonrpc", _protocol}, {"method", method}, {"params", params}, {"id", _requestId}};
    // Texts that are not UTF-8 become U+FFFD rather than an exception.
    return requestWithUrl(_url, body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), transactionId);
}

bool JsonRpcClient::requestWithMethod(const std::string& method, const nlohmann::json& params) {
    return requestWithMethod(method, params, std::string());
}

bool JsonRpcClient::requestWithMethod(const std::string& method) {
    return requestWithMethod(method, nlohmann::json::array());
}

bool JsonRpcClient::requestWithUrl(const std::string& url, const std::string& data,
                                   const std::string& /*transactionId*/) {
    if (_inFlight) {
        engine::log("JsonRpcClient: a request is in flight; another is not sent");
        return false;
    }
    // Later headers replace earlier ones of the same name: option headers
    // the Basic one, the client's own the option headers.
    HeaderList headers;
    if (!_authUser.empty() && !_authPass.empty()) {
        // A line break in the encoding would break the header, and putHeader does not check for
        // one, hence UNBROKEN.
        putHeader(headers, "Authorization",
                  "Basic " + Base64EncDec::stringEncodedWithBase64(_authUser + ":" + _authPass,
                                                                   Base64EncDec::Lines::UNBROKEN));
    }
    for (const auto& [name, value] : _optionHeaders) putHeader(headers, name, value);
    putHeader(headers, "Content-Length", std::to_string(data.size()));
    putHeader(headers, "Content-Type", "application/json");

    _data.clear();
    // The handler holds a bare this, which stays valid because of the retain below and because
    // endRequest cancels the connection before the client lets go. The handler runs only from a
    // later scheduler update, so setting _inFlight after the start loses no outcome.
    _connection =
        HttpConnection::start({url, std::move(headers), data, kMaxReplyBytes},
                              [this](HttpConnection*, const HttpOutcome& outcome) { connectionDidEnd(outcome); });
    _inFlight = true;
    retain();  // released by the outcome's report

    _timer.start(engine::scheduleSelector(&JsonRpcClient::timeout), this, _timeoutSeconds);

    // Told last, when the connection and the timer can already be queried.
    if (_delegate != nullptr) _delegate->jsonRpcClientDidStartLoading(this);
    return true;
}

bool JsonRpcClient::requestWithUrl(const std::string& url, const std::string& data) {
    return requestWithUrl(url, data, std::string());
}

// Uses the form with data although there is none, so the delegate hears a time-out twice: first
// with four arguments, then with three.
void JsonRpcClient::timeout(float /*dt*/) {
    if (!_inFlight || _connection == nullptr) return;
    engine::log("JsonRpcClient: no reply within %g s", static_cast<double>(_timeoutSeconds));
    reportFailureWithData(kTimeoutCode, "timeout", std::nullopt);
}

void JsonRpcClient::connectionDidEnd(const HttpOutcome& outcome) {
    if (!_inFlight) return;
    switch (outcome.kind) {
        // An error status and a missing reply share one code and are heard only in the
        // three-argument form; PLRPCClient relies on that to tell failures worth retrying from
        // final ones.
        case HttpOutcome::Kind::ERROR_STATUS:
            if (outcome.status == 401 && !_authUser.empty() && !_authPass.empty()) engine::log("認証エラー");
            engine::log("response status: %ld", outcome.status);
            reportFailure(kServerConnectErrorCode, "Server Connect Error.");
            return;
        case HttpOutcome::Kind::FAILED:
            engine::log("JsonRpcClient: no reply: %s", services::printable(outcome.error, 512).c_str());
            reportFailure(kServerConnectErrorCode, "Connection to server failed");
            return;
        case HttpOutcome::Kind::TOO_LARGE:
            engine::log("JsonRpcClient: the reply is larger than %zu bytes; not read", kMaxReplyBytes);
            reportFailureWithData(kReplyTooLargeCode, "Server response too large", std::nullopt);
            return;
        case HttpOutcome::Kind::COMPLETE:
            _data = outcome.body;
            replyDidArrive();
            return;
    }
}

void JsonRpcClient::replyDidArrive() {
    nlohmann::json reply;
    try {
        reply = nlohmann::json::parse(_data);
    } catch (const nlohmann::json::parse_error& error) {
        // The reader's message quotes the reply: cut and escaped.
        engine::log("JsonRpcClient: the reply is not JSON: %s", services::printable(error.what(), 256).c_str());
        // The reader's own error number becomes the code, for instance 101 for a syntax error; it
        // is positive, unlike this client's -101 to -103.
        reportFailureWithData(error.id, "Unable to parse server response", _data);
        return;
    }
    if (!reply.is_object()) {
        engine::log("JsonRpcClient: the reply is JSON but not an object");
        reportFailureWithData(kMalformedReplyCode, "Malformed server response", _data);
        return;
    }
    // A null "error" is how some servers say there is none.
    const auto error = reply.find("error");
    // Looked at before "result", so a reply with both counts as a failure.
    if (error != reply.end() && !error->is_null()) {
        int code = 0;
        std::string message;
        if (!readError(*error, &code, &message)) {
            engine::log("JsonRpcClient: the reply's \"error\" is not an object with an integer \"code\"");
            reportFailureWithData(kMalformedReplyCode, "Malformed server response", _data);
            return;
        }
        reportFailureWithData(code, message, _data);
        return;
    }
    const auto result = reply.find("result");
    // A "result" that is null reaches the delegate as a JSON null, a missing one as an empty
    // optional.
    reportResult(result != reply.end() ? std::optional<nlohmann::json>(*result) : std::nullopt);
}

// The flag falls first, so whatever else reports on this request finds nothing in flight and
// returns. When the time-out reports, the transfer is still running and the cancel is what stops
// it.
bool JsonRpcClient::endRequest() {
    if (!_inFlight) return false;
    _inFlight = false;
    _timer.stop();
    if (_connection != nullptr) {
        _connection->cancel();
        _connection.reset();
    }
    return true;
}

// By now endRequest has left the client idle, so the delegate may start the next request from
// inside this call; that request retains the client anew, and the release here settles only the
// ended one. The release comes last because it may destroy the client.
void JsonRpcClient::reportResult(const std::optional<nlohmann::json>& result) {
    if (!endRequest()) return;
    if (_delegate != nullptr) _delegate->jsonRpcClientDidReceiveResult(this, result);
    release();
}

void JsonRpcClient::reportFailure(int code, const std::string& message) {
    if (!endRequest()) return;
    if (_delegate != nullptr) _delegate->jsonRpcClientDidFailWithErrorCode(this, code, message);
    release();
}

// A caller's _data is converted to an optional, which copies it, so the text survives a new
// request begun by the delegate, which clears _data.
void JsonRpcClient::reportFailureWithData(int code, const std::string& message,
                                          const std::optional<std::string>& data) {
    if (!endRequest()) return;
    if (_delegate != nullptr) {
        _delegate->jsonRpcClientDidFailWithErrorCodeAndData(this, code, message, data);
        _delegate->jsonRpcClientDidFailWithErrorCode(this, code, message);
    }
    release();
}

}  // namespace rpc

#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "proj.linux/rpc/HttpRules.h"

namespace rpc {

// One HTTP POST to send.
struct HttpRequest {
    std::string url;
    HeaderList headers;  // each sent as "name: value"; an empty value sends "name:"
    std::string body;
    std::size_t maxReplyBytes = 1 << 20;
};

// How a request ended.
struct HttpOutcome {
    enum class Kind {
        COMPLETE,      // the whole reply, with a status below 400
        ERROR_STATUS,  // a status of 400 or more; the body was not read
        TOO_LARGE,     // the body outgrew maxReplyBytes; the rest was not read
        FAILED,        // no reply: refused here, unreachable, TLS, cut short
    };
    Kind kind = Kind::FAILED;
    long status = 0;
    std::string body;   // COMPLETE only
    std::string error;  // FAILED: why, for the log (never holds a header)
};

// One HTTP request in flight. The transfer runs without blocking, a little
// on every scheduler update of the director running when it started, so
// that its outcome reaches the handler on the main thread like every other
// event of the game.
//
// Only requests the endpoint rule allows leave the program (HttpRules.h); TLS
// certificates and host names are always verified; redirects are never
// followed; only http and https are spoken; a plain-http request to this
// machine bypasses any proxy.
class HttpConnection : public engine::Ref {
public:
    using Handler = std::function<void(HttpConnection*, const HttpOutcome&)>;

    // Starts the request (autoreleased; the transfer keeps it alive until it
    // ends). The handler hears the outcome exactly once, from a later
    // scheduler update, unless the connection is cancelled first. A request
    // the endpoint rule refuses ends FAILED the same way.
    static HttpConnection* start(HttpRequest request, Handler handler);

    // Stops the transfer; the handler hears nothing more. Does nothing once
    // the request has ended.
    void cancel();

    bool isActive() const { return _active; }

    ~HttpConnection() override;

    // What the transfer keeps while it runs; defined in HttpConnection.cpp.
    struct Transfer;

private:
    HttpConnection() = default;

    friend class ConnectionPoller;
    Handler _handler;
    Transfer* _transfer = nullptr;
    bool _active = false;
};

}  // namespace rpc

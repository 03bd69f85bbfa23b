#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the client's tests: it records
// every request and answers each with the next scripted reply (or the
// standing one), then closes the connection. A reply can also hold the
// connection open without answering, or close it without a word.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rpc_testing {

struct Reply {
    enum class Mode { RESPOND, HOLD, CLOSE };
    Mode mode = Mode::RESPOND;
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // extra "Name: value" lines

    static Reply json(std::string body, int status = 200) { return {Mode::RESPOND, status, std::move(body), {}}; }
    static Reply hold() { return {Mode::HOLD, 0, {}, {}}; }
    static Reply close() { return {Mode::CLOSE, 0, {}, {}}; }
};

struct Received {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent
    std::string body;
    std::string raw;  // the whole request

    // Every value of the header of that name (any case).
    std::vector<std::string> values(const std::string& name) const;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>".
    std::string origin() const;
    int port() const { return _port; }

    // The next request not yet answered gets the first queued reply; when
    // none is queued, the standing one (200 with {"result": true} at first).
    void queue(Reply reply);
    void setStanding(Reply reply);

    std::vector<Received> requests() const;
    std::size_t requestCount() const;

private:
    struct Connection {
        int fd;
        std::string in;
        bool held = false;
    };

    void run();
    // True when the connection is finished with and may be closed.
    bool serve(Connection& connection);
    Reply nextReply();

    int _listen = -1;
    int _wake = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::deque<Reply> _queued;
    Reply _standing = Reply::json(R"({"jsonrpc": "2.0", "result": true, "id": "0"})");
    std::vector<Received> _requests;
    std::thread _thread;
};

}  // namespace rpc_testing

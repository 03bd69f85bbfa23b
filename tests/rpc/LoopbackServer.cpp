#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace rpc_testing {

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away; that is its business
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::vector<std::string> Received::values(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) found.push_back(value);
    }
    return found;
}

LoopbackServer::LoopbackServer() {
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (_listen < 0 || ::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listen, 16) != 0 || ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("loopback server: cannot listen");
    }
    _port = ntohs(address.sin_port);
    _wake = ::eventfd(0, EFD_CLOEXEC);
    _thread = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    _stop = true;
    const std::uint64_t one = 1;
    (void)!::write(_wake, &one, sizeof one);
    _thread.join();
    ::close(_wake);
    ::close(_listen);
}

std::string LoopbackServer::origin() const { return "http://127.0.0.1:" + std::to_string(_port); }

void LoopbackServer::queue(Reply reply) {
    std::lock_guard<std::mutex> lock(_mutex);
    _queued.push_back(std::move(reply));
}

void LoopbackServer::setStanding(Reply reply) {
    std::lock_guard<std::mutex> lock(_mutex);
    _standing = std::move(reply);
}

std::vector<Received> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests.size();
}

Reply LoopbackServer::nextReply() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_queued.empty()) return _standing;
    Reply reply = std::move(_queued.front());
    _queued.pop_front();
    return reply;
}

void LoopbackServer::run() {
    std::vector<Connection> connections;
    while (!_stop) {
        std::vector<pollfd> fds = {{_wake, POLLIN, 0}, {_listen, POLLIN, 0}};
        for (const Connection& connection : connections) fds.push_back({connection.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) connections.push_back({fd, {}, false});
        }
        std::vector<Connection> open;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            bool done = false;
            if (i + 2 < fds.size() && (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[16384];
                const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    done = true;
                } else if (!connection.held) {
                    connection.in.append(buffer, static_cast<std::size_t>(n));
                    done = serve(connection);
                }
            }
            if (done) {
                ::close(connection.fd);
            } else {
                open.push_back(connection);
            }
        }
        connections.swap(open);
    }
    for (const Connection& connection : connections) ::close(connection.fd);
}

bool LoopbackServer::serve(Connection& connection) {
    // Not HTTP (a TLS handshake, say): hang up, as a plain server would.
    if (!std::isupper(static_cast<unsigned char>(connection.in[0]))) return true;
    const std::size_t headEnd = connection.in.find("\r\n\r\n");
    if (headEnd == std::string::npos) return connection.in.size() > kMaxHead;
    Received request;
    const std::string head = connection.in.substr(0, headEnd);
    std::size_t lineStart = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineStart);
    const std::size_t space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    request.path = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
    std::size_t contentLength = 0;
    while (lineStart != std::string::npos) {
        const std::size_t next = head.find("\r\n", lineStart + 2);
        const std::string line =
            head.substr(lineStart + 2, next == std::string::npos ? std::string::npos : next - lineStart - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            request.headers.emplace_back(line.substr(0, colon), value);
            if (lower(line.substr(0, colon)) == "content-length") contentLength = std::stoul(value);
        }
        lineStart = next;
    }
    if (connection.in.size() < headEnd + 4 + contentLength) return false;
    request.body = connection.in.substr(headEnd + 4, contentLength);
    request.raw = connection.in;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(request);
    }
    const Reply reply = nextReply();
    if (reply.mode == Reply::Mode::HOLD) {
        connection.held = true;
        return false;
    }
    if (reply.mode == Reply::Mode::RESPOND) {
        std::string text =
            "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Type: application/json\r\n";
        for (const std::string& header : reply.headers) text += header + "\r\n";
        text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        sendAll(connection.fd, text);
    }
    return true;
}

}  // namespace rpc_testing

#include "proj.linux/rpc/HttpConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "proj.linux/services/ServiceRecorder.h"

namespace rpc {

struct HttpConnection::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    char errorText[CURL_ERROR_SIZE] = {};
    // Set once the outcome is known: by the callbacks, by curl's report of
    // the end, or at once for a request that never started.
    bool ended = false;
    HttpOutcome outcome;

    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

namespace {

std::once_flag g_curlInit;

// The end of the response head: a status of 400 or more stops the transfer
// here, before any of the body is read.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<HttpConnection::Transfer*>(user);
    const size_t bytes = size * count;
    const bool blankLine = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    if (!blankLine) return bytes;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        transfer->outcome.kind = HttpOutcome::Kind::ERROR_STATUS;
        transfer->outcome.status = status;
        transfer->ended = true;
        return 0;  // stops the transfer
    }
    return bytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<HttpConnection::Transfer*>(user);
    const size_t bytes = size * count;
    std::string& body = transfer->outcome.body;
    if (bytes > transfer->request.maxReplyBytes - body.size()) {
        transfer->outcome.kind = HttpOutcome::Kind::TOO_LARGE;
        body.clear();
        transfer->ended = true;
        return 0;  // stops the transfer
    }
    body.append(data, bytes);
    return bytes;
}

// Sets up the easy handle; false with outcome.error set when it cannot be.
bool prepare(HttpConnection::Transfer& transfer) {
    const HttpRequest& request = transfer.request;
    std::string reason;
    if (!isAllowedEndpoint(request.url, &reason)) {
        transfer.outcome.error = "endpoint refused: " + reason;
        return false;
    }
    std::vector<std::string> lines;
    // The transport would hold the body back for a "100 Continue" that a
    // small server may never send.
    if (findHeader(request.headers, "Expect") == nullptr) lines.emplace_back("Expect:");
    for (const auto& [name, value] : request.headers) {
        if (!isAllowedHeader(name, value, &reason)) {
            transfer.outcome.error = "header refused: " + reason;
            return false;
        }
        // "name:" alone would take the transport's own header of that name
        // away; "name;" is how it sends one with an empty value.
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(transfer.headers, line.c_str());
        if (grown == nullptr) {
            transfer.outcome.error = "out of memory";
            return false;
        }
        transfer.headers = grown;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        transfer.outcome.error = "the transport could not start";
        return false;
    }
    transfer.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The endpoint rule lets plain http reach this machine only: a proxy
    // from the environment would carry it across the network.
    if (usesPlainHttp(request.url)) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    return true;
}

// What curl's report of the end means, unless a callback decided already.
void settle(HttpConnection::Transfer& transfer, CURLcode result) {
    if (transfer.ended) return;
    transfer.ended = true;
    HttpOutcome& outcome = transfer.outcome;
    if (result != CURLE_OK) {
        outcome.kind = HttpOutcome::Kind::FAILED;
        outcome.body.clear();
        outcome.error = curl_easy_strerror(result);
        if (transfer.errorText[0] != '\0') outcome.error += std::string(": ") + transfer.errorText;
        return;
    }
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.kind = outcome.status >= 400 ? HttpOutcome::Kind::ERROR_STATUS : HttpOutcome::Kind::COMPLETE;
    if (outcome.kind == HttpOutcome::Kind::ERROR_STATUS) outcome.body.clear();
}

}  // namespace

// The transfers in flight, all in one multi handle that a per-frame
// scheduler update drives while any is active. Created on first use and
// kept for the life of the process.
class ConnectionPoller {
public:
    static ConnectionPoller& get() {
        static ConnectionPoller* poller = new ConnectionPoller();
        return *poller;
    }

    void add(HttpConnection* connection) {
        connection->retain();
        _connections.push_back(connection);
        if (connection->_transfer->easy != nullptr &&
            curl_multi_add_handle(_multi, connection->_transfer->easy) != CURLM_OK) {
            curl_easy_cleanup(connection->_transfer->easy);
            connection->_transfer->easy = nullptr;
            connection->_transfer->outcome.error = "the transport could not take the request";
        }
        if (connection->_transfer->easy == nullptr) connection->_transfer->ended = true;
        // The director may have been purged and made anew since the last
        // transfer: the polls go with the scheduler that runs now.
        engine::Scheduler* current = engine::Director::getInstance()->getScheduler();
        if (_scheduler != current) {
            unregister();
            _scheduler = current;
            _scheduler->schedulePerFrame([this](float) { poll(); }, this, 0, false);
        }
    }

    // Takes the connection out without a report.
    void remove(HttpConnection* connection) {
        const auto found = std::find(_connections.begin(), _connections.end(), connection);
        if (found == _connections.end()) return;
        _connections.erase(found);
        detach(connection);
        connection->release();
        if (_connections.empty()) unregister();
    }

private:
    ConnectionPoller() {
        std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        _multi = curl_multi_init();
    }

    void unregister() {
        if (_scheduler == nullptr) return;
        _scheduler->unscheduleUpdate(this);
        _scheduler.reset();
    }

    void detach(HttpConnection* connection) {
        HttpConnection::Transfer* transfer = connection->_transfer;
        if (transfer->easy != nullptr) curl_multi_remove_handle(_multi, transfer->easy);
        connection->_active = false;
    }

    void poll() {
        int running = 0;
        curl_multi_perform(_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            for (HttpConnection* connection : _connections) {
                if (connection->_transfer->easy == message->easy_handle) {
                    settle(*connection->_transfer, message->data.result);
                }
            }
        }
        // A callback stops a transfer with a decision of its own; curl
        // reports that end too, but only on a later pass.
        std::vector<HttpConnection*> ended;
        for (HttpConnection* connection : _connections) {
            if (connection->_transfer->ended) ended.push_back(connection);
        }
        for (HttpConnection* connection : ended) {
            _connections.erase(std::find(_connections.begin(), _connections.end(), connection));
            detach(connection);
        }
        if (_connections.empty()) unregister();
        // Handlers last: they may start new connections.
        for (HttpConnection* connection : ended) {
            HttpConnection::Handler handler = std::move(connection->_handler);
            if (handler) handler(connection, connection->_transfer->outcome);
            connection->release();
        }
    }

    CURLM* _multi = nullptr;
    std::vector<HttpConnection*> _connections;     // retained
    engine::RefPtr<engine::Scheduler> _scheduler;  // while registered
};

HttpConnection* HttpConnection::start(HttpRequest request, Handler handler) {
    auto* connection = new HttpConnection();
    connection->_handler = std::move(handler);
    connection->_transfer = new Transfer();
    connection->_transfer->request = std::move(request);
    connection->_active = true;
    if (!prepare(*connection->_transfer)) {
        engine::log("HttpConnection: not sent: %s", services::printable(connection->_transfer->outcome.error).c_str());
    }
    ConnectionPoller::get().add(connection);
    connection->autorelease();
    return connection;
}

void HttpConnection::cancel() {
    if (!_active) return;
    _handler = nullptr;
    ConnectionPoller::get().remove(this);
}

HttpConnection::~HttpConnection() { delete _transfer; }

}  // namespace rpc

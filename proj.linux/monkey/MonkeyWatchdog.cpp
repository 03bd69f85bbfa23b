#include "MonkeyWatchdog.h"

#include <cstdio>

namespace monkey {

void Watchdog::start() {
    if (_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lastBeat = std::chrono::steady_clock::now();
        _stopping = false;
    }
    _thread = std::thread([this] { watch(); });
}

void Watchdog::beat(const std::string& where) {
    std::lock_guard<std::mutex> lock(_mutex);
    _lastBeat = std::chrono::steady_clock::now();
    _where = where;
}

void Watchdog::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void Watchdog::watch() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stopping) {
        const auto deadline = _lastBeat + _limit;
        if (std::chrono::steady_clock::now() >= deadline) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", static_cast<double>(_limit.count()) / 1000.0);
            const std::string message =
                std::string("no frame for more than ") + limit + " s of wall time (a hang) after " + _where;
            lock.unlock();
            _bark(message);
            return;
        }
        _wake.wait_until(lock, deadline);
    }
}

}  // namespace monkey

/*
 * Two threads share the time stamps and the place name of the last beat, guarded by one mutex: the
 * watched thread renews them each frame, and the watching thread compares them with the clocks
 * every 50 ms. start() must run on the thread to be watched, since it takes that thread's
 * processor clock.
 */
#include "MonkeyWatchdog.h"

#include <cstdio>

namespace monkey {

namespace {

// How often the watching thread looks at the watched thread's clocks.
constexpr std::chrono::milliseconds kLookEvery(50);

// "%g" leaves out needless zeros: 5000 ms reads "5", 1500 ms "1.5".
std::string seconds(std::chrono::milliseconds limit) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(limit.count()) / 1000.0);
    return text;
}

}  // namespace

std::chrono::nanoseconds Watchdog::processorTime() const {
    timespec now{};
    if (clock_gettime(_watchedClock, &now) != 0) return std::chrono::nanoseconds(0);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void Watchdog::start() {
    if (_thread.joinable()) return;
    if (pthread_getcpuclockid(pthread_self(), &_watchedClock) != 0) _watchedClock = CLOCK_THREAD_CPUTIME_ID;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Stamped before the thread exists, so its first look measures from now.
        _wallAtBeat = std::chrono::steady_clock::now();
        _processorAtBeat = processorTime();
        _stopping = false;
    }
    _thread = std::thread([this] { watch(); });
}

void Watchdog::beat(const std::string& where) {
    const auto processor = processorTime();
    std::lock_guard<std::mutex> lock(_mutex);
    _wallAtBeat = std::chrono::steady_clock::now();
    _processorAtBeat = processor;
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
        std::string why;
        if (processorTime() - _processorAtBeat > _processorLimit) {
            why =
                "a frame used more than " + seconds(_processorLimit) + " s of processor time (a hang) after " + _where;
        } else if (std::chrono::steady_clock::now() - _wallAtBeat > _wallLimit) {
            why = "no frame for more than " + seconds(_wallLimit) + " s of wall time (a hang) after " + _where;
        }
        if (!why.empty()) {
            // Unlocked first, so that beat() and stop() are not held up on the mutex while the
            // bark runs.
            lock.unlock();
            _bark(why);
            return;
        }
        // The wait gives up the mutex, which lets beat() in; an early wake only means one more
        // look.
        _wake.wait_for(lock, kLookEvery);
    }
}

}  // namespace monkey

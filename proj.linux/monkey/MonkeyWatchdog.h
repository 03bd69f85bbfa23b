#pragma once

// Catches a hang: a thread that ends the process when the frame loop has not
// come round for longer than a limit of wall time, after printing a message
// (what was running and how to replay the run). A sanitizer report or a
// crash ends the process by itself; a frame that never ends would not.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace monkey {

class Watchdog {
public:
    // What ends the process when the limit passes; the message is given.
    using Bark = std::function<void(const std::string& message)>;

    Watchdog(std::chrono::milliseconds limit, Bark bark) : _limit(limit), _bark(std::move(bark)) {}
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void start();
    // A frame has come round; `where` says what the game is doing, for the
    // message should the next frame not come.
    void beat(const std::string& where);
    void stop();

private:
    void watch();

    const std::chrono::milliseconds _limit;
    const Bark _bark;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::chrono::steady_clock::time_point _lastBeat;
    std::string _where;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace monkey

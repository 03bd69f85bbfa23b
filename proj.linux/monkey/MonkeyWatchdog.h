#pragma once

// Catches a hang: a thread that ends the process when a frame of the thread
// that started it takes too long, after printing a message (what was running
// and how to replay the run). A sanitizer report or a crash ends the
// process by itself; a frame that never ends would not.
//
// A frame is too long when it has used more than a limit of that thread's
// processor time (a loop that never ends) or more than a far larger limit
// of wall time (a wait that never ends). Processor time is what tells a hang
// on a busy machine: there a sanitized build's heaviest frames (a stage being
// built) take several times their processor time in wall time.

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace monkey {

class Watchdog {
public:
    // What ends the process when a limit passes; the message is given.
    using Bark = std::function<void(const std::string& message)>;

    Watchdog(std::chrono::milliseconds processorLimit, std::chrono::milliseconds wallLimit, Bark bark)
        : _processorLimit(processorLimit), _wallLimit(wallLimit), _bark(std::move(bark)) {}
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // On the thread whose frames are watched.
    void start();
    // A frame has come round (on the watched thread); `where` says what the
    // game is doing, for the message should the next frame not come.
    void beat(const std::string& where);
    void stop();

private:
    void watch();
    // The watched thread's processor time so far.
    std::chrono::nanoseconds processorTime() const;

    const std::chrono::milliseconds _processorLimit;
    const std::chrono::milliseconds _wallLimit;
    const Bark _bark;
    clockid_t _watchedClock{};
    std::mutex _mutex;
    std::condition_variable _wake;
    std::chrono::steady_clock::time_point _wallAtBeat;
    std::chrono::nanoseconds _processorAtBeat{0};
    std::string _where = "the start";
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace monkey

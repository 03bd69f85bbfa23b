#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

// The debug console. Nothing starts it in this system; while the director
// lives it is the log line's sink and queues lines for clients only when
// told to forward them. Commands and their replies arrive with the console
// step and keep this interface.
class Console : public LogSink {
public:
    Console() = default;
    ~Console() override = default;

    void setForwardLogs(bool forward) {
        std::lock_guard<std::mutex> lock(_mutex);
        _forwardLogs = forward;
    }
    void logLine(const std::string& line) override {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_forwardLogs) _pending.push_back(line);
    }
    std::vector<std::string> takePendingLines() {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::string> lines;
        lines.swap(_pending);
        return lines;
    }

private:
    std::mutex _mutex;
    bool _forwardLogs = false;
    std::vector<std::string> _pending;
};

}  // namespace engine

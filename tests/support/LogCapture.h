#pragma once

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace testing_support {

// Keeps the engine's log lines written while it lives, instead of the sink
// that was there, and puts that sink back when it goes. (LogRecorder passes
// every line on and shows every level; this one only listens.) Create it
// after the director exists: the director installs its own sink.
class LogCapture : public engine::LogSink {
public:
    LogCapture() : _previous(engine::getLogSink()) { engine::setLogSink(this); }
    ~LogCapture() override { engine::setLogSink(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void logLine(const std::string& line) override { lines.push_back(line); }
    // Whether any line kept so far contains the text.
    bool contains(const std::string& text) const {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines;

private:
    engine::LogSink* _previous;
};

}  // namespace testing_support

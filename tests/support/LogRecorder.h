#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace testing_support {

// Records every log line while it lives and passes each one on to the sink
// that was registered before it (the director's console), so that nothing
// downstream misses a line. Lines keep their trailing newline. While it
// lives every level is shown, traces included, so that a test can pin a
// trace as well as an error.
//
// Install it after the director exists and let it go before the director
// does: the director clears the sink when it dies, after which the recorder
// hears nothing and, on its way out, leaves the sink alone.
class LogRecorder : public engine::LogSink {
public:
    LogRecorder();
    ~LogRecorder() override;
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void logLine(const std::string& line) override;

    // Whether any line recorded so far contains the text.
    bool contains(const std::string& text) const;
    // How many lines contain the text.
    int count(const std::string& text) const;
    std::vector<std::string> lines() const;
    void clear();

private:
    engine::LogSink* _previous;
    engine::LogLevel _previousThreshold;
    // Lines may come from the texture loader's thread.
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace testing_support

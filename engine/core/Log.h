#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Longest text one log line carries; longer text is cut before the newline.
constexpr std::size_t kMaxLogLength = 16 * 1024 - 4;  // 16,380

// printf-style diagnostics: writes "engine: <text>\n" to standard error and
// hands the same text to the registered log sink. Safe on any thread and
// during tear-down: it never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every log line (newline included). The director registers its
// console here while it lives and clears it before the console goes away.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void logLine(const std::string& line) = 0;
};

void setLogSink(LogSink* sink);
LogSink* getLogSink();

}  // namespace engine

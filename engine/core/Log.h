#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

// Longest text one log line carries; longer text is cut before the newline.
constexpr std::size_t kMaxLogLength = 16 * 1024 - 4;  // 16,380

// How much a line matters, most first. A line is shown when its level is at
// or above the lowest level shown (by default info, so traces stay hidden).
enum class LogLevel { Error = 0, Warning = 1, Info = 2, Trace = 3 };

// printf-style diagnostics: writes "engine: <text>\n" to standard error and
// hands the same text to the registered log sink. Errors and warnings carry
// their level after the prefix ("engine: error: <text>"), so that a failure
// stands out among the rest; info and trace lines carry none. Lines below
// the lowest level shown go nowhere, the sink included. Safe on any thread
// and during tear-down: it never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));  // info
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logAt(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The lowest level shown. Until it is set, it is read once from the
// environment variable ENGINE_LOG_LEVEL ("error", "warning", "info" or
// "trace"); unset or unknown there, info.
void setLogThreshold(LogLevel lowestShown);
LogLevel getLogThreshold();
bool isLogShown(LogLevel level);

// "error", "warning", "info", "trace" and back; nothing for any other name.
const char* logLevelName(LogLevel level);
std::optional<LogLevel> logLevelFromName(const std::string& name);

// Receives every line shown (newline included, the "engine: " prefix not).
// The director registers its console here while it lives and clears it
// before the console goes away.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void logLine(const std::string& line) = 0;
};

void setLogSink(LogSink* sink);
LogSink* getLogSink();

}  // namespace engine

#include "engine/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine {

namespace {
std::mutex g_sinkMutex;
LogSink* g_sink = nullptr;

constexpr int kThresholdUnset = -1;
std::atomic<int> g_threshold{kThresholdUnset};

LogLevel thresholdFromEnvironment() {
    const char* text = std::getenv("ENGINE_LOG_LEVEL");
    if (text == nullptr || *text == '\0') return LogLevel::Info;
    return logLevelFromName(text).value_or(LogLevel::Info);
}

// The prefix a level puts after "engine: ".
const char* levelPrefix(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error: ";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Info:
        case LogLevel::Trace: break;
    }
    return "";
}

void write(LogLevel level, const char* format, va_list args) {
    if (!isLogShown(level)) return;
    const char* prefix = levelPrefix(level);
    char buffer[kMaxLogLength + 4];
    int prefixLength = std::snprintf(buffer, sizeof buffer, "%s", prefix);
    if (prefixLength < 0) prefixLength = 0;
    int written =
        std::vsnprintf(buffer + prefixLength, kMaxLogLength + 1 - static_cast<std::size_t>(prefixLength), format, args);
    // vsnprintf reports the untruncated length; the newline goes after the
    // text that is actually in the buffer.
    std::size_t length = written < 0 ? 0 : static_cast<std::size_t>(written) + static_cast<std::size_t>(prefixLength);
    if (length > kMaxLogLength) length = kMaxLogLength;
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    // Standard error, one write per line and nothing held back, so that a
    // run can be followed from outside while it goes and the lines of
    // several threads do not interleave within a line.
    std::fprintf(stderr, "engine: %s", buffer);
    std::fflush(stderr);

    // Held while the sink runs so that the sink cannot be unregistered and
    // destroyed in the middle of a line from another thread.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink != nullptr) {
        g_sink->logLine(std::string(buffer, length + 1));
    }
}

}  // namespace

void setLogSink(LogSink* sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = sink;
}

LogSink* getLogSink() {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    return g_sink;
}

void setLogThreshold(LogLevel lowestShown) { g_threshold.store(static_cast<int>(lowestShown)); }

LogLevel getLogThreshold() {
    int value = g_threshold.load();
    if (value == kThresholdUnset) {
        // Two threads may both read the environment here; they read the same.
        int expected = kThresholdUnset;
        g_threshold.compare_exchange_strong(expected, static_cast<int>(thresholdFromEnvironment()));
        value = g_threshold.load();
    }
    return static_cast<LogLevel>(value);
}

bool isLogShown(LogLevel level) { return static_cast<int>(level) <= static_cast<int>(getLogThreshold()); }

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
        case LogLevel::Trace: return "trace";
    }
    return "info";
}

std::optional<LogLevel> logLevelFromName(const std::string& name) {
    for (LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Trace}) {
        if (name == logLevelName(level)) return level;
    }
    return std::nullopt;
}

#define ENGINE_LOG_AT(level)      \
    va_list args;                 \
    va_start(args, format);       \
    write((level), format, args); \
    va_end(args)

void log(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Info); }
void logError(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Error); }
void logWarning(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Warning); }
void logTrace(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Trace); }
void logAt(LogLevel level, const char* format, ...) { ENGINE_LOG_AT(level); }

#undef ENGINE_LOG_AT

}  // namespace engine

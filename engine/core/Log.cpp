#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex g_sinkMutex;
LogSink* g_sink = nullptr;
}  // namespace

void setLogSink(LogSink* sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = sink;
}

LogSink* getLogSink() {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    return g_sink;
}

void log(const char* format, ...) {
    char buffer[kMaxLogLength + 4];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    va_end(args);
    // vsnprintf reports the untruncated length; the newline goes after the
    // text that is actually in the buffer.
    std::size_t length = written < 0 ? 0 : static_cast<std::size_t>(written);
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

}  // namespace engine

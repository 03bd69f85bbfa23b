/*
 * Stores each line under a mutex, then forwards it to the sink found at construction; the queries
 * search or copy the stored lines under the same mutex.
 */
#include "LogRecorder.h"

namespace testing_support {

LogRecorder::LogRecorder() : _previous(engine::getLogSink()), _previousThreshold(engine::getLogThreshold()) {
    engine::setLogThreshold(engine::LogLevel::Trace);
    engine::setLogSink(this);
}

LogRecorder::~LogRecorder() {
    if (engine::getLogSink() == this) engine::setLogSink(_previous);
    engine::setLogThreshold(_previousThreshold);
}

void LogRecorder::logLine(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(line);
    }
    // Forwarded after the lock is released, so a sink that logs again cannot deadlock on the
    // mutex.
    if (_previous != nullptr) _previous->logLine(line);
}

// Takes no lock itself: count() does, and std::mutex is not recursive.
bool LogRecorder::contains(const std::string& text) const { return count(text) > 0; }

int LogRecorder::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(_mutex);
    int found = 0;
    for (const std::string& line : _lines) {
        if (line.find(text) != std::string::npos) ++found;
    }
    return found;
}

std::vector<std::string> LogRecorder::lines() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

void LogRecorder::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
}

}  // namespace testing_support

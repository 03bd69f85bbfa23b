/*
 * Logs each call and, when a path is set, appends its entry to that file as one JSON line. A
 * failed append is reported through the log and never stops the caller.
 */
#include "proj.linux/services/ServiceRecorder.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"

namespace services {

namespace {

bool appendLine(const std::string& path, const std::string& line, std::string* error) {
    // Non-blocking, so that a FIFO with no reader cannot hold the game up.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // One write per line keeps lines whole when several writers append.
    ssize_t written;
    // A signal may interrupt the write before any byte is written; only then is it tried again.
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    // Saved here because close may change errno.
    const int writeError = errno;
    ::close(fd);
    // A partly written line counts as a failure too, and has no errno to explain it.
    if (written != static_cast<ssize_t>(line.size())) {
        *error = written < 0 ? std::strerror(writeError) : "short write";
        return false;
    }
    return true;
}

}  // namespace

void ServiceRecorder::record(const std::string& logLine, const nlohmann::json& entry) {
    engine::log("%s", logLine.c_str());
    if (_path.empty()) return;
    std::string error;
    if (appendLine(_path, jsonText(entry) + "\n", &error)) {
        // A success re-arms the message, so a later failure is logged again.
        _failureLogged = false;
    } else if (!_failureLogged) {
        _failureLogged = true;
        engine::log("services: cannot record to %s: %s", _path.c_str(), error.c_str());
    }
}

std::string jsonText(const nlohmann::json& entry) {
    return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace services

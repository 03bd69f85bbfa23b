#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool fail(FileReadError* error, FileReadFault fault, int errorNumber = 0) {
    error->fault = fault;
    error->errorNumber = errorNumber;
    return false;
}

}  // namespace

bool readFileCapped(const std::string& path, std::int64_t maxBytes, unsigned char** bytes, std::size_t* size,
                    FileReadError* error) {
    *bytes = nullptr;
    *size = 0;
    *error = FileReadError{};
    const auto limit = static_cast<std::size_t>(std::clamp<std::int64_t>(maxBytes, 0, kMaxFileBytes));
    // Opening a FIFO for reading would wait for a writer; without blocking
    // it opens at once and fstat tells what it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(error, FileReadFault::CANNOT_OPEN, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, FileReadFault::NOT_REGULAR);
    }
    const auto stated = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (stated > limit) {
        ::close(fd);
        error->size = static_cast<std::int64_t>(stated);
        return fail(error, FileReadFault::TOO_LARGE);
    }
    // One byte past the limit (or past the size, for a file that has grown
    // since fstat) tells a file that is longer than it said. A spare byte
    // holds the terminating NUL.
    const std::size_t readLimit = limit + 1;
    std::size_t capacity = std::min<std::size_t>(readLimit, static_cast<std::size_t>(stated) + 1);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity + 1));
    std::size_t filled = 0;
    while (buffer != nullptr && filled < readLimit) {
        if (filled == capacity) {
            capacity = std::min(readLimit, capacity * 2 + 1);
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer, capacity + 1));
            if (grown == nullptr) {
                std::free(buffer);
                buffer = nullptr;
                break;
            }
            buffer = grown;
        }
        const ssize_t count = ::read(fd, buffer + filled, capacity - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int number = errno;
            std::free(buffer);
            ::close(fd);
            return fail(error, FileReadFault::CANNOT_READ, number);
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    if (buffer == nullptr) return fail(error, FileReadFault::CANNOT_READ, ENOMEM);
    if (filled > limit) {
        std::free(buffer);
        return fail(error, FileReadFault::TOO_LARGE);
    }
    buffer[filled] = '\0';
    *bytes = buffer;
    *size = filled;
    return true;
}

std::string describeFileReadError(const std::string& path, std::int64_t maxBytes, const FileReadError& error) {
    const std::int64_t limit = std::clamp<std::int64_t>(maxBytes, 0, kMaxFileBytes);
    // strerror_r's text, safe on any thread (the GNU form may return a
    // static string instead of filling the buffer).
    auto text = [](int number) {
        char buffer[256] = {};
        return std::string(strerror_r(number, buffer, sizeof buffer));
    };
    switch (error.fault) {
        case FileReadFault::NONE: return std::string();
        case FileReadFault::CANNOT_OPEN: return "cannot open " + path + ": " + text(error.errorNumber);
        case FileReadFault::NOT_REGULAR: return path + " is not a regular file";
        case FileReadFault::TOO_LARGE: return path + " is larger than " + std::to_string(limit) + " bytes";
        case FileReadFault::CANNOT_READ: return "cannot read " + path + ": " + text(error.errorNumber);
    }
    return std::string();
}

}  // namespace engine

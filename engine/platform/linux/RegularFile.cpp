#include "engine/platform/linux/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/platform/linux/PosixFiles.h"

namespace engine::platform {

namespace {

bool report(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

bool reportErrno(std::string* error, const std::string& path) {
    return report(error, path + ": " + files::errorText(errno));
}

std::string notRegular(const std::string& path) { return path + " is not a regular file"; }

}  // namespace

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error,
                     bool* tooLarge) {
    out->clear();
    if (tooLarge != nullptr) *tooLarge = false;
    auto refuseAsTooLarge = [&] {
        if (tooLarge != nullptr) *tooLarge = true;
        return report(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    };
    // Opening a FIFO for reading would wait for a writer; without blocking
    // it opens at once and fstat tells what it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return reportErrno(error, "cannot open " + path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return report(error, notRegular(path));
    }
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > maxBytes) {
        ::close(fd);
        return refuseAsTooLarge();
    }
    // One byte past the limit (or past the size, for a file that has grown
    // since fstat) tells a file that is longer than it said.
    const std::size_t readLimit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::string data(std::min<std::uint64_t>(readLimit, size + 1), '\0');
    std::size_t filled = 0;
    while (filled < readLimit) {
        if (filled == data.size()) data.resize(std::min(readLimit, data.size() * 2 + 1));
        const ssize_t count = ::read(fd, data.data() + filled, data.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            reportErrno(error, "cannot read " + path);
            ::close(fd);
            return false;
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    if (filled > maxBytes) return refuseAsTooLarge();
    data.resize(filled);
    *out = std::move(data);
    return true;
}

namespace {

// False, with the reason, when something that is not a regular file is at
// the path; true when a regular file or nothing is.
bool isNoOtherKindOfFile(const std::string& path, std::string* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return true;
    if (!S_ISREG(info.st_mode)) return report(error, notRegular(path));
    return true;
}

}  // namespace

bool isWritableAsRegularFile(const std::string& path, std::string* error) {
    if (!isNoOtherKindOfFile(path, error)) return false;
    // Only trying tells whether the file, or its folder, takes the write
    // (a missing folder, a read-only one, one that takes no files): an
    // existing file is opened but not emptied, a new one made and taken
    // away again.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | (existed ? 0 : O_CREAT | O_EXCL), 0644);
    if (fd < 0) return reportErrno(error, "cannot write " + path);
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return true;
}

int openRegularFileForWriting(const std::string& path, std::string* error) {
    if (!isNoOtherKindOfFile(path, error)) return -1;
    // Without blocking, in case a FIFO appeared since the check: opening
    // one for writing then fails at once when nobody reads it, and fstat
    // refuses it when somebody does.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        reportErrno(error, "cannot write " + path);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        report(error, notRegular(path));
        return -1;
    }
    // Emptied only now that it is known to be a plain file.
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        reportErrno(error, "cannot write " + path);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace engine::platform

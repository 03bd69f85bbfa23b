#include "engine/platform/linux/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/FileRead.h"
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
    const auto limit = static_cast<std::int64_t>(std::min<std::size_t>(maxBytes, INT64_MAX));
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    FileReadError fault;
    const bool read = readFileCapped(path, limit, &bytes, &size, &fault);
    if (tooLarge != nullptr) *tooLarge = fault.fault == FileReadFault::TOO_LARGE;
    if (!read) return report(error, describeFileReadError(path, limit, fault));
    out->assign(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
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

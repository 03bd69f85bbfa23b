#include "engine/platform/linux/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "engine/platform/linux/PosixFiles.h"

namespace engine::platform {

FolderLock::~FolderLock() {
    if (_fd >= 0) ::close(_fd);
}

FolderLock::Outcome FolderLock::take(const std::string& folder, std::string* error) {
    if (_fd >= 0) return Outcome::Held;
    if (!files::createFolders(folder, /*durable=*/true, error)) return Outcome::Failed;
    // Read only, so that a folder the user may not write to still locks;
    // an flock lock belongs to this open description, which close-on-exec
    // keeps out of programs started later.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + folder + ": " + files::errorText(errno);
        return Outcome::Failed;
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK) return Outcome::InUse;
        *error = "cannot lock " + folder + ": " + files::errorText(cause);
        return Outcome::Failed;
    }
    _fd = fd;
    return Outcome::Held;
}

}  // namespace engine::platform

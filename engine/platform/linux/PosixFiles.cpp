#include "engine/platform/linux/PosixFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace engine::platform::files {

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string absoluteFolder(const std::string& folder) {
    if (!folder.empty() && folder[0] == '/') return withSlash(folder);
    return withSlash(withSlash(currentDirectory()) + folder);
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return currentDirectory();
}

std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    std::string folder = value != nullptr ? value : "";
    if (folder.empty() || folder[0] != '/') folder = withSlash(homeDirectory()) + fallbackUnderHome;
    return withSlash(folder);
}

std::string parentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

std::string errorText(int number) {
    char buffer[256];
    // The GNU form: the text may be a constant rather than the buffer.
    return strerror_r(number, buffer, sizeof(buffer));
}

bool syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    const int syncErrno = errno;
    close(fd);
    errno = syncErrno;
    return synced;
}

bool createFolders(const std::string& folder, bool durable, std::string* error) {
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    std::size_t start = 1;
    while (start <= folder.size()) {
        std::size_t slash = folder.find('/', start);
        if (slash == std::string::npos) slash = folder.size();
        const std::string partial = folder.substr(0, slash);
        start = slash + 1;
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0700) == 0) {
            if (durable) syncFolder(parentOf(partial));
            continue;
        }
        // Something already there is fine only when it is a folder, which
        // the check after the loop tells; any other failure is the cause.
        if (errno != EEXIST) {
            why = "cannot make folder " + partial + ": " + errorText(errno);
            return false;
        }
    }
    // Without its trailing slash, a file in the folder's place is told as
    // what it is rather than as a missing folder.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat info {};
    if (stat(bare.c_str(), &info) != 0) {
        why = "cannot make folder " + bare + ": " + errorText(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = bare + " is not a folder";
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

const char* const kTemporaryMarker = ".partial-write-";
constexpr std::size_t kTemporaryRandomLength = 6;  // mkstemp's XXXXXX

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no file in the folder has yet, as mkstemp makes them.
std::string randomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&generator))};
    std::string suffix(kTemporaryRandomLength, 'X');
    for (char& c : suffix) c = kLetters[generator() % (sizeof(kLetters) - 1)];
    return suffix;
}

// A new temporary file beside the target, in the folder held open, locked.
// A sweep in another process may remove it between its creation and the
// lock; then it is made again.
int createLockedTemporary(int folder, const std::string& name, std::string* temporary, std::string* why) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        *temporary = name + kTemporaryMarker + randomSuffix();
        const int fd = openat(folder, temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *why = std::string("cannot create a temporary file: ") + errorText(errno);
            return -1;
        }
        // Without locks (some network file systems) the write goes on
        // unprotected: the sweep then leaves every temporary file alone.
        int locked = 0;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
        close(fd);
    }
    *why = "cannot create a temporary file: removed as soon as it was made";
    return -1;
}

// Whether a file name is that of one of our temporary files for the target.
bool isTemporaryFileName(const std::string& name, const std::string& targetName) {
    const std::string prefix = targetName + kTemporaryMarker;
    if (name.size() != prefix.size() + kTemporaryRandomLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

namespace {

// Writes the bytes beside the target and renames them over it; durable, the
// bytes reach the disk before the rename and the folder is synced after.
// Returns the new file's descriptor (still open), or -1 with the reason.
int replaceFile(int folder, const std::string& name, const std::string& bytes, bool durable, std::string* why) {
    std::string temporary;
    const int fd = createLockedTemporary(folder, name, &temporary, why);
    if (fd < 0) return -1;
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        fchmod(fd, old.st_mode & 07777);
    }

    const char* step = nullptr;
    if (!writeAll(fd, bytes.data(), bytes.size())) {
        step = "write";
    } else if (durable && fsync(fd) != 0) {
        step = "fsync";
    } else if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        // Still locked while it has its temporary name: closed only after.
        step = "rename";
    }
    if (step != nullptr) {
        *why = std::string(step) + " failed: " + errorText(errno);
        unlinkat(folder, temporary.c_str(), 0);
        close(fd);
        return -1;
    }
    // The file is complete and in place; a failed folder sync is not a
    // failed write.
    if (durable) fsync(folder);
    return fd;
}

// The target's folder, opened, and its file name.
int openParent(const std::string& path, std::string* name, std::string* why) {
    *name = fileNameOf(path);
    const int folder = openFolder(parentOf(path));
    if (folder < 0) *why = "cannot open the folder " + parentOf(path) + ": " + errorText(errno);
    return folder;
}

}  // namespace

int openFolder(const std::string& folder) { return openFolderAt(AT_FDCWD, folder); }

int openFolderAt(int folder, const std::string& path) {
    return openat(folder, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool writeFileAtomicallyAt(int folder, const std::string& name, const std::string& bytes, std::string* error) {
    std::string ignored;
    const int fd = replaceFile(folder, name, bytes, true, error != nullptr ? error : &ignored);
    if (fd < 0) return false;
    // The bytes reached the disk before the rename; closing cannot lose them.
    close(fd);
    return true;
}

int replaceFileUnsyncedAt(int folder, const std::string& name, const std::string& bytes, std::string* error) {
    std::string ignored;
    return replaceFile(folder, name, bytes, false, error != nullptr ? error : &ignored);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    std::string name;
    const int folder = openParent(path, &name, &why);
    if (folder < 0) return false;
    const bool written = writeFileAtomicallyAt(folder, name, bytes, &why);
    close(folder);
    return written;
}

int replaceFileUnsynced(const std::string& path, const std::string& bytes, std::string* error) {
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    std::string name;
    const int folder = openParent(path, &name, &why);
    if (folder < 0) return -1;
    const int fd = replaceFileUnsyncedAt(folder, name, bytes, &why);
    close(folder);
    return fd;
}

void removeAbandonedTemporaries(const std::string& path) {
    std::string name;
    std::string why;
    const int folder = openParent(path, &name, &why);
    if (folder < 0) return;
    removeAbandonedTemporariesAt(folder, name);
    close(folder);
}

void removeAbandonedTemporariesAt(int folder, const std::string& target) {
    const int listed = openFolderAt(folder, ".");
    if (listed < 0) return;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        close(listed);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(dir)) {
        if (isTemporaryFileName(entry->d_name, target)) candidates.push_back(entry->d_name);
    }
    closedir(dir);

    for (const std::string& candidate : candidates) {
        const int fd = openat(folder, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Only a lock taken here proves that no writer is left. The name must
        // still be the file locked: a writer may have renamed it meanwhile.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev) {
            unlinkat(folder, candidate.c_str(), 0);
        }
        close(fd);
    }
}

}  // namespace engine::platform::files

#include "engine/platform/linux/PosixFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void createFolders(const std::string& folder) {
    std::size_t start = 1;
    while (start <= folder.size()) {
        std::size_t slash = folder.find('/', start);
        if (slash == std::string::npos) slash = folder.size();
        const std::string partial = folder.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) == 0) syncFolder(parentOf(partial));
        start = slash + 1;
    }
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

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        why = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);

    const char* step = nullptr;
    int stepErrno = 0;
    if (!writeAll(fd, bytes.data(), bytes.size())) {
        step = "write";
    } else if (fsync(fd) != 0) {
        step = "fsync";
    }
    if (step != nullptr) stepErrno = errno;
    if (close(fd) != 0 && step == nullptr) {
        step = "close";
        stepErrno = errno;
    }
    if (step == nullptr && std::rename(temporary.c_str(), path.c_str()) != 0) {
        step = "rename";
        stepErrno = errno;
    }
    if (step != nullptr) {
        why = std::string(step) + " failed: " + std::strerror(stepErrno);
        unlink(temporary.c_str());
        return false;
    }
    // The file is complete and in place; a failed folder sync is not a
    // failed write.
    syncFolder(parentOf(path));
    return true;
}

}  // namespace engine::platform::files

#include "engine/platform/linux/UserDefaultStoreLinux.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/PropertyList.h"
#include "engine/platform/linux/FileUtilsLinux.h"

namespace engine {

namespace {

// A save file this large is not one this program wrote.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

std::string& directoryOverride() {
    static std::string folder;
    return folder;
}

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

std::string parentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// Makes a folder's entries (a rename, a new file) survive a power loss.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// mkdir -p, private to the user. A folder made here is synced into its
// parent, or a power loss could take the new save file with it.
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

enum class ReadResult { MISSING, READ, FAILED };

ReadResult readFile(const std::string& path, std::string* bytes, std::string* why) {
    // Non-blocking, so that a pipe planted at the path cannot hang the
    // program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::MISSING;
        *why = std::strerror(errno);
        return ReadResult::FAILED;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        close(fd);
        return ReadResult::FAILED;
    }
    if (info.st_size > kMaxFileSize) {
        // Read the size cap plus one byte: parsing then fails and the file
        // is moved aside like any other that is not a save file.
        info.st_size = kMaxFileSize + 1;
    }
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *why = std::strerror(errno);
            close(fd);
            return ReadResult::FAILED;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes->resize(done);
    close(fd);
    return ReadResult::READ;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::unique_ptr<UserDefaultStore> UserDefaultStore::createPlatformStore() {
    return std::make_unique<UserDefaultStoreLinux>();
}

UserDefaultStoreLinux::UserDefaultStoreLinux(const std::string& folder)
    : _folder(folder.empty() ? saveDirectory() : absoluteFolder(folder)), _path(_folder + kFileName) {}

UserDefaultStoreLinux::~UserDefaultStoreLinux() = default;

void UserDefaultStoreLinux::setSaveDirectory(const std::string& folder) { directoryOverride() = folder; }

std::string UserDefaultStoreLinux::saveDirectory() {
    if (!directoryOverride().empty()) return absoluteFolder(directoryOverride());
    const char* fromEnvironment = std::getenv("ENGINE_SAVE_DIR");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return absoluteFolder(fromEnvironment);
    // Relative XDG folders are to be ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string base = dataHome != nullptr && dataHome[0] == '/' ? withSlash(dataHome)
                                                                       : withSlash(homeDirectory()) + ".local/share/";
    return base + withSlash(FileUtilsLinux::getApplicationName());
}

const Value* UserDefaultStoreLinux::find(const std::string& key) {
    load();
    const auto it = _values.find(key);
    return it != _values.end() ? &it->second : nullptr;
}

void UserDefaultStoreLinux::set(const std::string& key, Value value) {
    load();
    _values[key] = std::move(value);
    _dirty = true;
}

bool UserDefaultStoreLinux::flush() {
    // Nothing set: nothing to write (set always loads first).
    if (!_loaded || !_dirty) return true;
    if (_readOnly) {
        log("save file %s could not be read; it is not written over", _path.c_str());
        return false;
    }
    FileUtils* utils = FileUtils::getInstance();
    if (utils == nullptr || !utils->writeToFile(_values, _path)) return false;
    _dirty = false;
    return true;
}

void UserDefaultStoreLinux::load() {
    if (_loaded) return;
    _loaded = true;
    createFolders(_folder);
    removeStaleTemporaries();

    std::string bytes;
    std::string why;
    switch (readFile(_path, &bytes, &why)) {
        case ReadResult::MISSING: return;
        case ReadResult::FAILED:
            // Perhaps passing (a permission, a full file table): keep the
            // file as it is and keep the values in memory only.
            log("save file %s cannot be read (%s); it is left in place and not written over", _path.c_str(),
                why.c_str());
            _readOnly = true;
            return;
        case ReadResult::READ: break;
    }
    Value root;
    if (!PropertyList::parse(bytes.data(), bytes.size(), &root, &why)) {
        if (!moveAside(why)) _readOnly = true;
        return;
    }
    if (root.getType() != Value::Type::MAP) {
        if (!moveAside("no dictionary at its root")) _readOnly = true;
        return;
    }
    _values = std::move(root.asValueMap());
}

// Keeps a damaged file for a person to look at, under a name that no later
// write replaces.
bool UserDefaultStoreLinux::moveAside(const std::string& reason) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string target = _path + ".unreadable-" + stamp;
    for (int n = 2; pathExists(target); ++n) target = _path + ".unreadable-" + stamp + "-" + std::to_string(n);
    if (std::rename(_path.c_str(), target.c_str()) != 0) {
        log("save file %s is unreadable (%s) and cannot be moved aside (%s); it is not written over",
            _path.c_str(), reason.c_str(), std::strerror(errno));
        return false;
    }
    syncFolder(parentOf(_path));
    log("save file %s is unreadable (%s); moved aside to %s", _path.c_str(), reason.c_str(), target.c_str());
    return true;
}

// A write cut short leaves its temporary file ("UserDefault.plist.XXXXXX")
// behind; the save file itself is whole either way.
void UserDefaultStoreLinux::removeStaleTemporaries() const {
    DIR* dir = opendir(_folder.c_str());
    if (dir == nullptr) return;
    const std::string prefix = std::string(kFileName) + ".";
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool temporary = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            const char c = name[i];
            temporary = temporary && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        if (temporary) stale.push_back(_folder + name);
    }
    closedir(dir);
    for (const std::string& path : stale) unlink(path.c_str());
}

bool UserDefaultStoreLinux::writeFileDurably(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(parentOf(path));
    return true;
}

}  // namespace engine

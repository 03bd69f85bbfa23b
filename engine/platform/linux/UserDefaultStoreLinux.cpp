#include "engine/platform/linux/UserDefaultStoreLinux.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/PropertyList.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/PosixFiles.h"

namespace engine {

using namespace platform::files;

namespace {

std::string& directoryOverride() {
    static std::string folder;
    return folder;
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
    constexpr auto kMaxSize = static_cast<off_t>(UserDefaultStoreLinux::kMaxFileSize);
    if (info.st_size > kMaxSize) {
        // Read the size cap plus one byte: parsing then fails and the file
        // is moved aside like any other that is not a save file.
        info.st_size = kMaxSize + 1;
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

UserDefaultStoreLinux::~UserDefaultStoreLinux() {
    {
        std::lock_guard<std::mutex> lock(_writerMutex);
        _stopping = true;
    }
    _writerWoken.notify_all();
    if (_writer.joinable()) _writer.join();
}

void UserDefaultStoreLinux::setSaveDirectory(const std::string& folder) { directoryOverride() = folder; }

std::string UserDefaultStoreLinux::saveDirectory() {
    if (!directoryOverride().empty()) return absoluteFolder(directoryOverride());
    const char* fromEnvironment = std::getenv("ENGINE_SAVE_DIR");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return absoluteFolder(fromEnvironment);
    return xdgFolder("XDG_DATA_HOME", ".local/share/") + withSlash(FileUtilsLinux::getApplicationName());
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
    // A write handed over earlier is finished first: this one must land
    // after it, and its outcome is part of the answer.
    waitForWriter();
    if (!hasUnwrittenValues()) return true;
    std::string bytes;
    if (!serialize(&bytes) || !writeFile(bytes)) return false;
    _dirty = false;
    std::lock_guard<std::mutex> lock(_writerMutex);
    _writeFailed = false;
    return true;
}

bool UserDefaultStoreLinux::flushInBackground() {
    if (!hasUnwrittenValues()) return true;
    std::string bytes;
    if (!serialize(&bytes)) return false;
    {
        std::lock_guard<std::mutex> lock(_writerMutex);
        _queued = std::move(bytes);
        if (!_writer.joinable()) _writer = std::thread([this] { runWriter(); });
    }
    _writerWoken.notify_all();
    _dirty = false;
    return true;
}

bool UserDefaultStoreLinux::hasUnwrittenValues() {
    // Nothing set: nothing to write (set always loads first).
    if (!_loaded) return false;
    std::lock_guard<std::mutex> lock(_writerMutex);
    return _dirty || _writeFailed;
}

bool UserDefaultStoreLinux::serialize(std::string* bytes) {
    if (_readOnly) {
        log("save file %s could not be read; it is not written over", _path.c_str());
        return false;
    }
    std::string error;
    if (!PropertyList::serialize(_values, bytes, &error)) {
        log("save file %s not written: %s", _path.c_str(), error.c_str());
        return false;
    }
    // The next start would refuse it and set every value aside: the old
    // file is the better one to keep.
    if (bytes->size() > kMaxFileSize) {
        log("save file %s not written: %zu bytes is over the %zu MiB that is read back; the old file stays",
            _path.c_str(), bytes->size(), kMaxFileSize / (1024 * 1024));
        return false;
    }
    return true;
}

bool UserDefaultStoreLinux::writeFile(const std::string& bytes) const {
    createFolders(_folder);
    std::string error;
    if (!writeFileAtomically(_path, bytes, &error)) {
        log("save file %s not written: %s", _path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void UserDefaultStoreLinux::waitForWriter() {
    std::unique_lock<std::mutex> lock(_writerMutex);
    _writerWoken.wait(lock, [this] { return !_queued && !_writing; });
}

void UserDefaultStoreLinux::runWriter() {
    std::unique_lock<std::mutex> lock(_writerMutex);
    for (;;) {
        _writerWoken.wait(lock, [this] { return _queued || _stopping; });
        // Stopping, what was handed over is still written.
        if (!_queued) return;
        const std::string bytes = std::move(*_queued);
        _queued.reset();
        _writing = true;
        lock.unlock();
        const bool written = writeFile(bytes);
        lock.lock();
        _writing = false;
        // A later set of bytes holds every value an earlier one held: its
        // success makes up for an earlier failure.
        _writeFailed = !written;
        _writerWoken.notify_all();
    }
}

void UserDefaultStoreLinux::load() {
    if (_loaded) return;
    _loaded = true;
    // The folder is made by the first write: made here, on a first start,
    // its sync would wait for the disk in whatever frame first reads a value.
    // A write cut short leaves its temporary file behind; the save file
    // itself is whole either way.
    removeAbandonedTemporaries(_path);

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

bool UserDefaultStoreLinux::writeFileDurably(const std::string& path, const std::string& bytes) {
    return writeFileAtomically(path, bytes);
}

}  // namespace engine

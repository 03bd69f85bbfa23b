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
        // A file in place of a folder on the way: there is no save to keep.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::MISSING;
        *why = errorText(errno);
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
            *why = errorText(errno);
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
    : _folder(folder.empty() ? saveDirectory() : absoluteFolder(folder)),
      _path(_folder + kFileName),
      _copyPath(_path + kSyncedCopySuffix) {}

UserDefaultStoreLinux::~UserDefaultStoreLinux() {
    {
        std::lock_guard<std::mutex> lock(_syncMutex);
        _stopping = true;
    }
    _syncWoken.notify_all();
    if (_syncer.joinable()) _syncer.join();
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

const ValueMap& UserDefaultStoreLinux::values() {
    load();
    return _values;
}

bool UserDefaultStoreLinux::flush() {
    if (!commit()) return false;
    waitForSyncer();
    std::lock_guard<std::mutex> lock(_syncMutex);
    return !_syncFailed;
}

bool UserDefaultStoreLinux::commit() {
    if (!hasUnwrittenValues()) return true;
    std::string bytes;
    if (!serialize(&bytes)) return false;
    // The file read at start may be the only one on the disk: it is replaced
    // only once its copy is.
    if (_copyOfReadPending) {
        waitForSyncer();
        _copyOfReadPending = false;
    }
    if (!writeFile(bytes)) return false;
    _dirty = false;
    return true;
}

bool UserDefaultStoreLinux::isWritable() {
    load();
    return !_readOnly;
}

bool UserDefaultStoreLinux::hasUnwrittenValues() {
    // Nothing set: nothing to write (set always loads first).
    if (!_loaded) return false;
    std::lock_guard<std::mutex> lock(_syncMutex);
    return _dirty || _syncFailed;
}

bool UserDefaultStoreLinux::serialize(std::string* bytes) {
    if (_readOnly) {
        reportFailure("the file could not be read, so it is not written over");
        return false;
    }
    std::string error;
    if (!PropertyList::serialize(_values, bytes, &error)) {
        reportFailure(error);
        return false;
    }
    // The next start would refuse it and set every value aside: the old
    // file is the better one to keep.
    if (bytes->size() > kMaxFileSize) {
        reportFailure(std::to_string(bytes->size()) + " bytes is over the " +
                      std::to_string(kMaxFileSize / (1024 * 1024)) + " MiB that is read back; the old file stays");
        return false;
    }
    return true;
}

bool UserDefaultStoreLinux::writeFile(const std::string& bytes) {
    std::string error;
    // The syncer makes the folder's entry durable with the copy: the folder
    // may be new.
    if (!createFolders(_folder, false, &error)) {
        reportFailure(error);
        return false;
    }
    const int fd = replaceFileUnsynced(_path, bytes, &error);
    if (fd < 0) {
        reportFailure(error);
        return false;
    }
    handToSyncer(fd, bytes);
    if (!_failure.empty()) log("save file %s written again", _path.c_str());
    _failure.clear();
    return true;
}

void UserDefaultStoreLinux::handToSyncer(int fd, std::string bytes) {
    {
        std::lock_guard<std::mutex> lock(_syncMutex);
        if (_toSync >= 0) close(_toSync);
        _toSync = fd;
        _toCopy = std::move(bytes);
        _toSyncPending = true;
        if (!_syncer.joinable()) _syncer = std::thread([this] { runSyncer(); });
    }
    _syncWoken.notify_all();
}

void UserDefaultStoreLinux::reportFailure(const std::string& why) {
    if (why == _failure) return;
    _failure = why;
    logError("save file %s not written: %s", _path.c_str(), why.c_str());
}

void UserDefaultStoreLinux::waitForSyncer() {
    std::unique_lock<std::mutex> lock(_syncMutex);
    _syncWoken.wait(lock, [this] { return !_toSyncPending && !_syncing; });
}

void UserDefaultStoreLinux::runSyncer() {
    std::unique_lock<std::mutex> lock(_syncMutex);
    for (;;) {
        _syncWoken.wait(lock, [this] { return _toSyncPending || _stopping; });
        // Stopping, what was handed over is still synced.
        if (!_toSyncPending) return;
        const int fd = _toSync;
        const std::string bytes = std::move(_toCopy);
        _toSync = -1;
        _toSyncPending = false;
        _syncing = true;
        const bool parentToo = !_parentSynced;
        lock.unlock();
        // The file first, so that after a power cut it is usually whole
        // itself; then the copy, written whole and synced before it is
        // renamed, so that what it replaces was on the disk and what replaces
        // it is too. The copy's folder sync makes the file's rename durable
        // as well.
        std::string why;
        bool synced = true;
        if (fd >= 0 && fsync(fd) != 0) {
            synced = false;
            why = errorText(errno);
        }
        if (synced && !writeFileAtomically(_copyPath, bytes, &why)) synced = false;
        if (synced && parentToo && !syncFolder(parentOf(_folder))) {
            synced = false;
            why = errorText(errno);
        }
        if (fd >= 0) close(fd);
        lock.lock();
        _syncing = false;
        if (synced) _parentSynced = true;
        // A later file holds every value an earlier one held: its sync
        // makes up for an earlier failure.
        _syncFailed = !synced;
        if (!synced) {
            logError("save file %s could not be synced to the disk (%s); it is written again at the next save",
                     _path.c_str(), why.c_str());
        }
        _syncWoken.notify_all();
    }
}

void UserDefaultStoreLinux::load() {
    if (_loaded) return;
    _loaded = true;
    // The folder is made by the first write: made here, on a first start,
    // its sync would wait for the disk in whatever frame first reads a value.
    // A write cut short leaves its temporary file behind; the files
    // themselves are whole either way.
    removeAbandonedTemporaries(_path);
    removeAbandonedTemporaries(_copyPath);

    std::string bytes;
    switch (loadFile(_path, &bytes)) {
        case Loaded::UNREADABLE: return;
        case Loaded::VALUES: {
            // What the file holds may never have reached the disk (the last
            // run died before its sync) or have no copy yet (an older program
            // wrote it): copied now, before anything replaces the file.
            std::string copy;
            std::string why;
            if (readFile(_copyPath, &copy, &why) != ReadResult::READ || copy != bytes) {
                _copyOfReadPending = true;
                handToSyncer(-1, std::move(bytes));
            }
            return;
        }
        case Loaded::MISSING:
        case Loaded::SET_ASIDE: break;
    }
    // No file, or a damaged one (a power cut before its sync leaves it empty):
    // the last save that reached the disk.
    std::string copy;
    if (loadFile(_copyPath, &copy) == Loaded::VALUES) {
        log("save file %s read from its synced copy %s", _path.c_str(), _copyPath.c_str());
    }
}

UserDefaultStoreLinux::Loaded UserDefaultStoreLinux::loadFile(const std::string& path, std::string* bytes) {
    std::string why;
    switch (readFile(path, bytes, &why)) {
        case ReadResult::MISSING: return Loaded::MISSING;
        case ReadResult::FAILED:
            // Perhaps passing (a permission, a full file table): keep the
            // file as it is and keep the values in memory only.
            log("save file %s cannot be read (%s); it is left in place and not written over", path.c_str(),
                why.c_str());
            _readOnly = true;
            return Loaded::UNREADABLE;
        case ReadResult::READ: break;
    }
    Value root;
    if (PropertyList::parse(bytes->data(), bytes->size(), &root, &why)) {
        if (root.getType() == Value::Type::MAP) {
            _values = std::move(root.asValueMap());
            return Loaded::VALUES;
        }
        why = "no dictionary at its root";
    }
    if (moveAside(path, why)) return Loaded::SET_ASIDE;
    _readOnly = true;
    return Loaded::UNREADABLE;
}

// Keeps a damaged file for a person to look at, under a name that no later
// write replaces.
bool UserDefaultStoreLinux::moveAside(const std::string& path, const std::string& reason) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string target = path + ".unreadable-" + stamp;
    for (int n = 2; pathExists(target); ++n) target = path + ".unreadable-" + stamp + "-" + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        log("save file %s is unreadable (%s) and cannot be moved aside (%s); it is not written over", path.c_str(),
            reason.c_str(), errorText(errno).c_str());
        return false;
    }
    syncFolder(parentOf(path));
    log("save file %s is unreadable (%s); moved aside to %s", path.c_str(), reason.c_str(), target.c_str());
    return true;
}

bool UserDefaultStoreLinux::writeFileDurably(const std::string& path, const std::string& bytes) {
    return writeFileAtomically(path, bytes);
}

}  // namespace engine

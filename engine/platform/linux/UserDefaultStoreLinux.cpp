#include "engine/platform/linux/UserDefaultStoreLinux.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/Device.h"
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

// The folder the program locked and the descriptor that holds the lock.
struct LockedFolder {
    std::string path;
    int descriptor = -1;
};
LockedFolder& lockedFolder() {
    static LockedFolder folder;
    return folder;
}

// Why a write is refused when the file could not be read or found.
constexpr const char* kRefused = "the file could not be read, so it is not written over";

// Links followed from one name before it counts as a loop.
constexpr int kMaxLinks = 16;

enum class ReadResult { MISSING, READ, FAILED };

ReadResult readFile(int folder, const std::string& name, std::string* bytes, std::string* why) {
    // Non-blocking, so that a pipe planted at the path cannot hang the
    // program.
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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

bool existsAt(int folder, const std::string& name) {
    struct stat info {};
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool sameFolder(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::unique_ptr<UserDefaultStore> UserDefaultStore::createPlatformStore() {
    return std::make_unique<UserDefaultStoreLinux>();
}

UserDefaultStoreLinux::UserDefaultStoreLinux(const std::string& folder)
    : _folder(folder.empty() ? saveDirectory() : absoluteFolder(folder)),
      _path(_folder + kFileName),
      _copyPath(_path + kSyncedCopySuffix) {
    // The folder the lock holds, not the one its path names now.
    const LockedFolder& locked = lockedFolder();
    if (locked.descriptor >= 0 && locked.path == _folder) _folderFd = fcntl(locked.descriptor, F_DUPFD_CLOEXEC, 0);
}

UserDefaultStoreLinux::~UserDefaultStoreLinux() {
    {
        std::lock_guard<std::mutex> lock(_syncMutex);
        _stopping = true;
    }
    _syncWoken.notify_all();
    if (_syncer.joinable()) _syncer.join();
    // The syncer has closed every file it was handed; the one under the
    // save's name was replaced by nothing.
    if (_current >= 0) close(_current);
    for (const int fd : _linkedFolders) close(fd);
    if (_folderFd >= 0) close(_folderFd);
}

void UserDefaultStoreLinux::setSaveDirectory(const std::string& folder) { directoryOverride() = folder; }

void UserDefaultStoreLinux::useLockedFolder(const std::string& folder, int descriptor) {
    lockedFolder() = LockedFolder{descriptor >= 0 ? absoluteFolder(folder) : std::string(), descriptor};
}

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
        reportFailure(kRefused);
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
    if (!openFolder(true, &error)) {
        reportFailure(error);
        return false;
    }
    // A link that could not be followed: where the save goes is not known.
    if (_readOnly) {
        reportFailure(kRefused);
        return false;
    }
    // The file about to be replaced is held open through the rename and let
    // go by the syncer. The last close of a replaced file frees its blocks,
    // which on a busy disk waits on the disk (over 200 ms was measured
    // beside a large writer): a wait for the syncer, not for the frame that
    // is about to be shown.
    if (_current < 0) {
        _current = openat(_file.folder, _file.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    }
    const int fd = replaceFileUnsyncedAt(_file.folder, _file.name, bytes, &error);
    if (fd < 0) {
        reportFailure(error);
        return false;
    }
    const int replaced = _current;
    // Without a spare descriptor the next write opens the file again.
    _current = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    handToSyncer(fd, bytes, replaced);
    if (!_failure.empty()) log("save file %s written again", _path.c_str());
    _failure.clear();
    return true;
}

void UserDefaultStoreLinux::handToSyncer(int fd, std::string bytes, int replaced) {
    {
        std::lock_guard<std::mutex> lock(_syncMutex);
        // An older file not yet synced was replaced by the newer one.
        if (_toSync >= 0) _toRelease.push_back(_toSync);
        if (replaced >= 0) _toRelease.push_back(replaced);
        _toSync = fd;
        _toCopy = std::move(bytes);
        _toSyncPending = true;
        if (!_syncer.joinable()) _syncer = std::thread([this] { runSyncer(); });
    }
    _syncWoken.notify_all();
}

// Each cause that refuses writes has said so in its own line, with the file:
// the writes refused later add none.
void UserDefaultStoreLinux::refuseWrites() {
    _readOnly = true;
    _failure = kRefused;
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
    Device::startWorkerThread("save syncer");
    std::unique_lock<std::mutex> lock(_syncMutex);
    for (;;) {
        _syncWoken.wait(lock, [this] { return _toSyncPending || _stopping; });
        // Stopping, what was handed over is still synced.
        if (!_toSyncPending) return;
        const int fd = _toSync;
        const std::string bytes = std::move(_toCopy);
        _toSync = -1;
        const std::vector<int> release = std::move(_toRelease);
        _toRelease.clear();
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
        if (synced && !writeFileAtomicallyAt(_copy.folder, _copy.name, bytes, &why)) synced = false;
        // The file's rename is in its own folder when a link sent it there.
        if (synced && fd >= 0 && _file.folder != _copy.folder && fsync(_file.folder) != 0) {
            synced = false;
            why = errorText(errno);
        }
        if (synced && parentToo) {
            const int parent = platform::files::openFolderAt(_folderFd, "..");
            if (parent < 0 || fsync(parent) != 0) {
                synced = false;
                why = errorText(errno);
            }
            if (parent >= 0) close(parent);
        }
        if (fd >= 0) close(fd);
        for (const int file : release) close(file);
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
    std::string why;
    if (!openFolder(false, &why)) {
        if (why.empty()) return;
        // Nothing in it can be read: nothing in it is written over.
        logError(
            "save folder %s cannot be read (%s); the save is left in place and not written over, and this run's "
            "progress is kept in memory only",
            _folder.c_str(), why.c_str());
        refuseWrites();
        return;
    }
    if (_readOnly) return;
    // A write cut short leaves its temporary file behind; the files
    // themselves are whole either way.
    removeAbandonedTemporariesAt(_file.folder, _file.name);
    removeAbandonedTemporariesAt(_copy.folder, _copy.name);

    std::string bytes;
    switch (loadFile(_file, &bytes)) {
        case Loaded::UNREADABLE: return;
        case Loaded::VALUES: {
            // What the file holds may never have reached the disk (the last
            // run died before its sync) or have no copy yet (an older program
            // wrote it): copied now, before anything replaces the file.
            std::string copy;
            if (readFile(_copy.folder, _copy.name, &copy, &why) != ReadResult::READ || copy != bytes) {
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
    if (loadFile(_copy, &copy) == Loaded::VALUES) {
        log("save file %s read from its synced copy %s", _file.shown.c_str(), _copy.shown.c_str());
    }
}

bool UserDefaultStoreLinux::openFolder(bool create, std::string* why) {
    if (_folderFd < 0) {
        if (create && !createFolders(_folder, false, why)) return false;
        _folderFd = platform::files::openFolder(_folder);
        if (_folderFd < 0) {
            const int cause = errno;
            if (!create && (cause == ENOENT || cause == ENOTDIR)) return false;
            *why = "cannot open the folder " + _folder + ": " + errorText(cause);
            return false;
        }
    }
    if (_file.folder >= 0) return true;
    std::string error;
    if (!resolve(kFileName, &_file, &error) || !resolve(std::string(kFileName) + kSyncedCopySuffix, &_copy, &error)) {
        // Where the save would go is not known: nothing is written anywhere.
        _file = _copy = Place{_folderFd, std::string(), std::string()};
        logError("save file %s: %s; nothing is written, and this run's progress is kept in memory only", _path.c_str(),
                 error.c_str());
        refuseWrites();
    }
    return true;
}

// A link is followed from the folder it is in, each hop once; its target's
// folder is held open for the run, so a later change of the link or of a
// path on its way changes nothing. The target's folder is locked as the save
// folder is (unless it is the save folder itself): two copies of the game on
// two folders whose files link to one file would otherwise write it over
// each other.
bool UserDefaultStoreLinux::resolve(const std::string& name, Place* place, std::string* why) {
    *place = Place{_folderFd, name, _folder + name};
    for (int hop = 0;; ++hop) {
        std::string target(4096, '\0');
        const ssize_t length = readlinkat(place->folder, place->name.c_str(), target.data(), target.size());
        // Not a link (or not there): the file is here.
        if (length < 0) break;
        if (hop == kMaxLinks) {
            *why = place->shown + " is a link in a loop, or in a chain too long to follow";
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = target.find_last_of('/');
        const std::string shown =
            target[0] == '/' ? target : place->shown.substr(0, place->shown.find_last_of('/') + 1) + target;
        if (slash == std::string::npos) {
            place->name = target;
            place->shown = shown;
            continue;
        }
        const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
        const int opened = platform::files::openFolderAt(place->folder, folder);
        if (opened < 0) {
            *why = "links to " + shown + ", whose folder cannot be opened: " + errorText(errno);
            return false;
        }
        _linkedFolders.push_back(opened);
        *place = Place{opened, target.substr(slash + 1), shown};
    }
    if (place->folder != _folderFd && !sameFolder(place->folder, _folderFd)) {
        int locked = 0;
        do {
            locked = flock(place->folder, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno == EWOULDBLOCK) {
            *why = "links to " + place->shown + ", in a folder another copy of the game is using";
            return false;
        }
    }
    return true;
}

UserDefaultStoreLinux::Loaded UserDefaultStoreLinux::loadFile(const Place& place, std::string* bytes) {
    std::string why;
    const std::string& path = place.shown;
    switch (readFile(place.folder, place.name, bytes, &why)) {
        case ReadResult::MISSING: return Loaded::MISSING;
        case ReadResult::FAILED:
            // Perhaps passing (a permission, a full file table): keep the
            // file as it is and keep the values in memory only.
            logError(
                "save file %s cannot be read (%s); it is left in place and not written over, and this run's progress "
                "is kept in memory only",
                path.c_str(), why.c_str());
            refuseWrites();
            return Loaded::UNREADABLE;
        case ReadResult::READ: break;
    }
    Value root;
    std::vector<std::string> leftOut;
    if (PropertyList::parse(bytes->data(), bytes->size(), &root, &why, PropertyList::Reading::EXACT, &leftOut)) {
        if (root.getType() == Value::Type::MAP) {
            _values = std::move(root.asValueMap());
            // Each entry left out is named in a line already; the file as it
            // was is kept for a person, and the rest of the save goes on.
            if (!leftOut.empty()) keepAside(place, *bytes, leftOut);
            return Loaded::VALUES;
        }
        why = "no dictionary at its root";
    }
    if (moveAside(place, why)) return Loaded::SET_ASIDE;
    refuseWrites();
    return Loaded::UNREADABLE;
}

// A name beside the file that nothing exists under yet, and that no later
// write replaces.
std::string UserDefaultStoreLinux::asideName(const Place& place) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string target = place.name + ".unreadable-" + stamp;
    for (int n = 2; existsAt(place.folder, target); ++n) {
        target = place.name + ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    return target;
}

void UserDefaultStoreLinux::keepAside(const Place& place, const std::string& bytes,
                                      const std::vector<std::string>& leftOut) {
    const std::string target = asideName(place);
    std::string kept = "kept as " + place.shown.substr(0, place.shown.size() - place.name.size()) + target;
    std::string why;
    if (!writeFileAtomicallyAt(place.folder, target, bytes, &why)) kept = "not kept (" + why + ")";
    // One line an entry, each naming the file, the entry and the cause.
    for (const std::string& entry : leftOut) {
        logError("save file %s: %s; left out, the rest is read (the file as it was is %s)", place.shown.c_str(),
                 entry.c_str(), kept.c_str());
    }
}

// Keeps a damaged file for a person to look at.
bool UserDefaultStoreLinux::moveAside(const Place& place, const std::string& reason) {
    const std::string& path = place.shown;
    const std::string target = asideName(place);
    if (renameat(place.folder, place.name.c_str(), place.folder, target.c_str()) != 0) {
        logError(
            "save file %s is unreadable (%s) and cannot be moved aside (%s); it is not written over, and this run's "
            "progress is kept in memory only",
            path.c_str(), reason.c_str(), errorText(errno).c_str());
        return false;
    }
    fsync(place.folder);
    log("save file %s is unreadable (%s); moved aside to %s", path.c_str(), reason.c_str(),
        (path.substr(0, path.size() - place.name.size()) + target).c_str());
    return true;
}

bool UserDefaultStoreLinux::writeFileDurably(const std::string& path, const std::string& bytes) {
    return writeFileAtomically(path, bytes);
}

}  // namespace engine

#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/UserDefault.h"
#include "engine/core/Value.h"

namespace engine {

// The user defaults on Linux: one property-list file, "UserDefault.plist",
// in the save folder, and beside it "UserDefault.plist.synced", the last
// save known to be on the disk. The folder is the one given to
// setSaveDirectory, else ENGINE_SAVE_DIR, else $XDG_DATA_HOME/escape/
// (~/.local/share/escape/).
//
// The file is read on first use. A file that cannot be parsed is renamed
// aside (to "UserDefault.plist.unreadable-<time>") with a log line, and the
// synced copy is read in its place; a file that exists but cannot be read at
// all is left alone and never written over.
//
// commit replaces the file at once, through a temporary file renamed over it,
// so that a process that dies a moment later loses nothing: the next start
// reads the new file whole. Its bytes reach the disk later, on a thread of
// the store's own, which then writes the same bytes durably to the synced
// copy. So the file itself may be lost to a power cut (a new name on bytes
// that never reached the disk), but never the copy, which is only ever
// replaced by a file already synced: the next start reads the copy when the
// file is missing or damaged. A save read at start whose copy differs (an
// older program wrote it, or the last run died before its sync) is copied
// first, and the first commit waits for that copy. flush commits and waits
// for the disk; the store's end waits too.
//
// Every file operation goes through the save folder's descriptor, opened
// once (the descriptor the program's lock on the folder holds, when it has
// one) and kept for the store's life: the folder renamed, removed or
// replaced by another while the game runs does not send a save anywhere
// else, so the lock and the writes are always on the same folder. A save
// file or copy that is a symbolic link is resolved once, at first use, to
// the folder and name of its target, whose folder is held open as well and
// locked as the save folder is; the writes then replace the target and the
// link stays.
//
// The folder is made at the first write, not when the file is read. A save
// larger than kMaxFileSize is refused both ways: it is not written (the
// write fails and the old file stays), and a file that large is not read.
//
// A failed write is logged once, with the file and the cause, until a
// write succeeds again: a full disk does not fill the log.
class UserDefaultStoreLinux : public UserDefaultStore {
public:
    static constexpr const char* kFileName = "UserDefault.plist";
    // Beside the file: the last save whose bytes are on the disk.
    static constexpr const char* kSyncedCopySuffix = ".synced";
    static constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

    // The folder is fixed here: empty means the one saveDirectory() names.
    explicit UserDefaultStoreLinux(const std::string& folder = std::string());
    ~UserDefaultStoreLinux() override;

    const Value* find(const std::string& key) override;
    void set(const std::string& key, Value value) override;
    bool flush() override;
    bool commit() override;
    bool isWritable() override;
    bool writeFileDurably(const std::string& path, const std::string& bytes) override;

    // The full path of the save file.
    const std::string& filePath() const { return _path; }
    // Every value, as loaded and set since.
    const ValueMap& values();

    // Overrides the save folder for stores made later; empty restores the
    // environment and the default.
    static void setSaveDirectory(const std::string& folder);
    // The folder the program has locked, open as the descriptor: a store
    // made later on that folder works through a copy of the descriptor
    // rather than opening the folder again by its path. -1 forgets it.
    static void useLockedFolder(const std::string& folder, int descriptor);
    // The save folder, ending in "/".
    static std::string saveDirectory();

private:
    enum class Loaded { MISSING, VALUES, SET_ASIDE, UNREADABLE };

    // Where one of the two files is: the folder's descriptor (the save
    // folder's, or that of a link's target), its name there, and the path
    // it had when it was resolved, for log lines.
    struct Place {
        int folder = -1;
        std::string name;
        std::string shown;
    };

    void load();
    // Opens the save folder (made first when `create`) and resolves the two
    // files' places, once; false with *why when the folder is not there.
    // A missing folder at load is no failure: *why stays empty.
    bool openFolder(bool create, std::string* why);
    bool resolve(const std::string& name, Place* place, std::string* why);
    // Reads one of the two files into the values; a damaged one is moved
    // aside.
    Loaded loadFile(const Place& place, std::string* bytes);
    bool moveAside(const Place& place, const std::string& reason);
    // Keeps a copy of a file some of whose entries could not be read.
    void keepAside(const Place& place, const std::string& bytes, const std::vector<std::string>& leftOut);
    std::string asideName(const Place& place);
    // Whether there is anything to write: values set since the last write,
    // or a write whose sync failed.
    bool hasUnwrittenValues();
    // The values as the file's bytes; false, with the reason logged, when
    // they cannot be written.
    bool serialize(std::string* bytes);
    // Makes the folder and replaces the file with the bytes, leaving the
    // syncs and the copy to the syncer. Logs a failure.
    bool writeFile(const std::string& bytes);
    // Hands the syncer the file just written (its descriptor, or -1 for a
    // file already in place), its bytes for the copy, and the file it
    // replaced (or -1), for the syncer to close.
    void handToSyncer(int fd, std::string bytes, int replaced = -1);
    void reportFailure(const std::string& why);
    void refuseWrites();
    // Until what was handed to the syncer is synced.
    void waitForSyncer();
    void runSyncer();

    std::string _folder;
    std::string _path;
    std::string _copyPath;
    // The save folder, held from the first use to the store's end, and the
    // folders of link targets.
    int _folderFd = -1;
    std::vector<int> _linkedFolders;
    Place _file;
    Place _copy;
    ValueMap _values;
    bool _loaded = false;
    // Values set since the last successful write.
    bool _dirty = false;
    // The file exists but could not be read: writing would destroy it.
    bool _readOnly = false;
    // The save read at start is being copied: until it is, replacing the
    // file could leave a power cut nothing.
    bool _copyOfReadPending = false;
    // The cause of the last failed write, logged once; empty after a success.
    std::string _failure;
    // The file under the save's name, held open from the first write so
    // that the next one does not free it (writeFile); -1 when not held.
    int _current = -1;

    // The syncer: the members below are shared with it under the mutex.
    std::mutex _syncMutex;
    std::condition_variable _syncWoken;
    // The newest file written and not yet synced (its descriptor, -1 when
    // there is none to sync) and its bytes; an older one is closed unsynced,
    // since the newer replaced it.
    bool _toSyncPending = false;
    int _toSync = -1;
    std::string _toCopy;
    // Replaced files, closed by the syncer: their last close frees them.
    std::vector<int> _toRelease;
    bool _syncing = false;
    bool _stopping = false;
    // The folder's own entry in its parent is synced once: it may be new.
    bool _parentSynced = false;
    // The last sync failed: the file may not survive a power loss.
    bool _syncFailed = false;
    std::thread _syncer;
};

}  // namespace engine

#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/UserDefault.h"
#include "engine/core/Value.h"

namespace engine {

// The user defaults on Linux: one property-list file, "UserDefault.plist",
// in the save folder. The folder is the one given to setSaveDirectory, else
// ENGINE_SAVE_DIR, else $XDG_DATA_HOME/escape/ (~/.local/share/escape/).
//
// The file is read on first use. A file that cannot be parsed is renamed
// aside (to "UserDefault.plist.unreadable-<time>") with a log line and the
// store starts empty; a file that exists but cannot be read at all is left
// alone and never written over.
//
// Every write replaces the file atomically: the bytes go to a temporary
// file beside it, which is renamed over the old one, so that a reader (the
// next start) sees either the old file or the complete new one. flush
// waits for the disk (the file synced before the rename, the folder after).
// commit writes and renames at once, so that a process that dies a moment
// later loses nothing, and hands the two syncs, which only a power loss
// needs, to a thread of the store's own; a later flush and the store's end
// wait for them, and a sync that failed makes the next write a durable one.
// The folder is made at the first write, not when the file is read. A save
// larger than kMaxFileSize is refused both ways: it is not written (the
// write fails and the old file stays), and a file that large is not read.
//
// A failed write is logged once, with the file and the cause, until a
// write succeeds again: a full disk does not fill the log.
class UserDefaultStoreLinux : public UserDefaultStore {
public:
    static constexpr const char* kFileName = "UserDefault.plist";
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

    // Overrides the save folder for stores made later; empty restores the
    // environment and the default.
    static void setSaveDirectory(const std::string& folder);
    // The save folder, ending in "/".
    static std::string saveDirectory();

private:
    void load();
    bool moveAside(const std::string& reason);
    // Whether there is anything to write: values set since the last write,
    // or a write whose sync failed.
    bool hasUnwrittenValues();
    // The values as the file's bytes; false, with the reason logged, when
    // they cannot be written.
    bool serialize(std::string* bytes);
    // Makes the folder and replaces the file with the bytes, durably or
    // leaving the syncs to the syncer. Logs a failure.
    bool writeFile(const std::string& bytes, bool durable);
    void reportFailure(const std::string& why);
    // Until what was handed to the syncer is synced.
    void waitForSyncer();
    void runSyncer();

    std::string _folder;
    std::string _path;
    ValueMap _values;
    bool _loaded = false;
    // Values set since the last successful write.
    bool _dirty = false;
    // The file exists but could not be read: writing would destroy it.
    bool _readOnly = false;
    // The cause of the last failed write, logged once; empty after a success.
    std::string _failure;

    // The syncer: the members below are shared with it under the mutex.
    std::mutex _syncMutex;
    std::condition_variable _syncWoken;
    // The newest file written and not yet synced; an older one is closed
    // unsynced, since the newer replaced it.
    int _toSync = -1;
    bool _syncing = false;
    bool _stopping = false;
    // The folder's own entry in its parent is synced once: it may be new.
    bool _parentSynced = false;
    // The last sync failed: the file may not survive a power loss.
    bool _syncFailed = false;
    std::thread _syncer;
};

}  // namespace engine

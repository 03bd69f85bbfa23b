#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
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
// alone and never written over. Every flush replaces the file atomically and
// durably (temporary file, fsync, rename, folder sync); flushInBackground
// hands the same write to a thread of the store's own, which writes the
// latest values handed to it, in order, while the caller goes on; a later
// flush and the store's end wait for it. The folder is made at the first
// write, not when the file is read. A save larger than
// kMaxFileSize is refused both ways: it is not written (the flush fails and
// the old file stays), and a file that large is not read.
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
    bool flushInBackground() override;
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
    // or a write handed to the writer that failed.
    bool hasUnwrittenValues();
    // The values as the file's bytes; false, with the reason logged, when
    // they cannot be written.
    bool serialize(std::string* bytes);
    // Makes the folder and replaces the file with the bytes; any thread.
    bool writeFile(const std::string& bytes) const;
    // Until what was handed to the writer is written.
    void waitForWriter();
    void runWriter();

    std::string _folder;
    std::string _path;
    ValueMap _values;
    bool _loaded = false;
    // Values set since the last successful write.
    bool _dirty = false;
    // The file exists but could not be read: writing would destroy it.
    bool _readOnly = false;

    // The writer: the members below are shared with it under the mutex.
    std::mutex _writerMutex;
    std::condition_variable _writerWoken;
    // The latest bytes handed over and not yet taken: an older set is
    // replaced, since the newer holds every value it held.
    std::optional<std::string> _queued;
    bool _writing = false;
    bool _stopping = false;
    // The last write the writer finished failed.
    bool _writeFailed = false;
    std::thread _writer;
};

}  // namespace engine

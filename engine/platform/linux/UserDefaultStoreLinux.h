#pragma once

#include <cstddef>
#include <string>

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
// durably (temporary file, fsync, rename, folder sync). A save larger than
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

    std::string _folder;
    std::string _path;
    ValueMap _values;
    bool _loaded = false;
    // Values set since the last successful write.
    bool _dirty = false;
    // The file exists but could not be read: writing would destroy it.
    bool _readOnly = false;
};

}  // namespace engine

#pragma once

#include <string>

#include "engine/core/FileUtils.h"

namespace engine {

// The file utilities on Linux. Relative directories are looked up under the
// resource root, the folder the program's resources ship in. It is,
// in order of preference, the folder set by setResourceRoot, the folder
// named by ENGINE_RESOURCE_ROOT, a "Resources" folder next to the
// executable, and the current directory.
//
// The writable folder is ENGINE_WRITABLE_PATH when set, else
// $XDG_DATA_HOME/<application name>/ (default ~/.local/share/escape/); the
// caches folder is $XDG_CACHE_HOME/<application name>/ (default
// ~/.cache/escape/). Both are created when asked for.
class FileUtilsLinux : public FileUtils {
public:
    ~FileUtilsLinux() override;

    std::string getWritablePath() const override;
    std::string getCachesPath() const override;
    bool isFileExist(const std::string& filename) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename) override;

    // XML property lists. Malformed files give an empty container and a log
    // line; a missing file gives an empty container silently.
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    // Written to a temporary file beside fullPath, flushed to disk, then
    // renamed over it; false when any step fails (the old file stays).
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;

    // The resource root, ending in "/". Setting it
    // purges the full-path cache; a relative folder is taken from the
    // current directory.
    void setResourceRoot(const std::string& folder);
    const std::string& getResourceRoot() const { return _resourceRoot; }

    // Names the per-user folders; "escape" by default. Takes effect on the
    // next getWritablePath / getCachesPath.
    static void setApplicationName(const std::string& name);
    static std::string getApplicationName();

protected:
    friend class FileUtils;
    FileUtilsLinux();
    bool init() override;

private:
    std::string _resourceRoot;
};

}  // namespace engine

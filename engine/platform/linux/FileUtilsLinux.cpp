/*
 * Resolves resource names to full paths, picks and creates the per-user folders, and reads and
 * writes property lists. Initialization settles the resource root first, and relative lookups are
 * prefixed with it from then on. The writable and caches paths are worked out again on each call
 * from the environment and the application name, so a change to either shows at once. Loading goes
 * through one shared reader that checks the root's type before a container is moved out.
 */
#include "engine/platform/linux/FileUtilsLinux.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PropertyList.h"
#include "engine/platform/linux/PosixFiles.h"

namespace engine {

using namespace platform::files;

namespace {

std::string& applicationName() {
    static std::string name = "escape";
    return name;
}

// Ends in a slash, so "/opt/game/run" gives "/opt/game/". Empty when the link cannot be read.
std::string executableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    // readlink writes no terminating zero, so the length has to come from its return value.
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// stat follows symbolic links: a link whose target is gone counts as missing, while a folder
// counts as existing.
bool pathExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An unset variable and one set to nothing both come back empty, so callers fall back to their
// default in either case.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

// A failed allocation or init leaves the shared pointer null, so the caller gets null and the next
// call tries again from the start.
FileUtils* FileUtils::getInstance() {
    if (s_sharedFileUtils == nullptr) {
        s_sharedFileUtils = new (std::nothrow) FileUtilsLinux();
        if (s_sharedFileUtils != nullptr && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsLinux::FileUtilsLinux() = default;

FileUtilsLinux::~FileUtilsLinux() = default;

bool FileUtilsLinux::init() {
    const std::string fromEnvironment = environment("ENGINE_RESOURCE_ROOT");
    if (!fromEnvironment.empty()) {
        _resourceRoot = absoluteFolder(fromEnvironment);
    } else {
        // With no executable directory this is plain "Resources", which is then looked for in the
        // current directory.
        const std::string besideExecutable = executableDirectory() + "Resources";
        _resourceRoot = isDirectory(besideExecutable) ? withSlash(besideExecutable) : absoluteFolder("");
    }
    return FileUtils::init();
}

void FileUtilsLinux::setResourceRoot(const std::string& folder) {
    _resourceRoot = absoluteFolder(folder);
    // Full paths found under the old root would otherwise still be handed out for names already
    // looked up.
    purgeCachedEntries();
}

void FileUtilsLinux::setApplicationName(const std::string& name) { applicationName() = name; }

std::string FileUtilsLinux::getApplicationName() { return applicationName(); }

std::string FileUtilsLinux::getWritablePath() const {
    std::string path = environment("ENGINE_WRITABLE_PATH");
    // The override is taken as the whole path; only the default has the application name appended.
    path =
        path.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") + withSlash(applicationName()) : absoluteFolder(path);
    // The path is returned even if the folders could not be made, so a caller learns of that when
    // its own write fails.
    createFolders(path);
    return path;
}

std::string FileUtilsLinux::getCachesPath() const {
    const std::string path = xdgFolder("XDG_CACHE_HOME", ".cache") + withSlash(applicationName());
    // Not synced into its parent: what a cache holds may be lost anyway, and
    // the first caller (the user defaults, looking for an old save) would
    // wait for the disk in the middle of a frame.
    createFolders(path, false);
    return path;
}

bool FileUtilsLinux::isFileExist(const std::string& filename) const {
    // An empty name would otherwise test the root folder itself and report it as an existing file.
    if (filename.empty()) return false;
    if (filename[0] == '/') return pathExists(filename);
    // A relative path names a resource under the root.
    return pathExists(_resourceRoot + filename);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) {
    // An absolute directory is joined as it stands and must bring its own trailing slash: "/data/"
    // and "a.png" give "/data/a.png". The resource root plays no part here.
    if (!directory.empty() && directory[0] == '/') {
        std::string path = directory + filename;
        return pathExists(path) ? path : std::string();
    }
    // Without this, a relative directory alone would be returned as though it were a found file.
    if (filename.empty()) return std::string();
    const std::string path = _resourceRoot + withSlash(directory) + filename;
    return pathExists(path) ? path : std::string();
}

namespace {

// Reads and parses one property-list file. A missing file is silent; a
// malformed one is logged.
bool readPropertyList(FileUtils* utils, const std::string& fullPath, Value::Type expected, Value* root) {
    ssize_t size = 0;
    unsigned char* bytes = utils->getFileData(fullPath, "rb", &size);
    if (bytes == nullptr) return false;
    std::string error;
    // Booleans as integers, <data> and <date> left out: what the callers
    // of the file utilities are promised.
    const bool parsed = PropertyList::parse(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size), root,
                                            &error, PropertyList::Reading::FLAT);
    // The buffer is this function's to release, and it goes before the result is looked at so that
    // the failure returns below cannot leak it.
    std::free(bytes);
    if (!parsed) {
        logError("property list %s unreadable: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    // A well-formed file can still hold the wrong kind of root, such as an array where a
    // dictionary is wanted. The callers take the container out without checking again, so the
    // mismatch has to stop here.
    if (root->getType() != expected) {
        logError("property list %s holds no %s at its root", fullPath.c_str(),
                 expected == Value::Type::MAP ? "dictionary" : "array");
        return false;
    }
    return true;
}

}  // namespace

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) {
    Value root;
    if (!readPropertyList(this, fullPathForFilename(filename), Value::Type::MAP, &root)) return ValueMap();
    // The value is local and about to go, so its map is moved out instead of being copied entry by
    // entry.
    return std::move(root.asValueMap());
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename) {
    Value root;
    if (!readPropertyList(this, fullPathForFilename(filename), Value::Type::VECTOR, &root)) return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    if (fullPath.empty()) return false;
    std::string bytes;
    std::string error;
    // Serialization finishes in memory before the file is touched, and a failure there skips the
    // write. Both steps share one error string, so the log line gives the reason of whichever
    // failed.
    if (!PropertyList::serialize(dict, &bytes, &error) || !writeFileAtomically(fullPath, bytes, &error)) {
        log("property list %s not written: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace engine

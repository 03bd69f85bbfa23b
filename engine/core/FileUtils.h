#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Data.h"
#include "engine/core/Value.h"

namespace engine {

// The process-wide gateway through which every resource name becomes a
// readable file: search paths and resolution folders with a cache of the
// answers, an optional lookup dictionary that renames requested files,
// whole-file reads, zip entries, and property lists as Values.
//
// Failures are reported by empty results (empty Data, empty text, empty map
// or vector, null buffers with size 0). A name that cannot be resolved comes
// back from fullPathForFilename unchanged.
//
// Main thread only, except getDataFromFile / getFileData with an absolute
// path, which never touch the cache and may run on the texture loader thread.
class FileUtils {
public:
    // Created on first use (the platform instance), torn down by
    // destroyInstance or by the director's purge.
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    // Empties the full-path cache.
    virtual void purgeCachedEntries();

    // Whole file as text, up to its first NUL byte; empty when it cannot be
    // read.
    virtual std::string getStringFromFile(const std::string& filename);
    // Whole file, binary; empty Data when it cannot be read.
    virtual Data getDataFromFile(const std::string& filename);
    // Size in bytes of the regular file the name resolves to, without
    // reading it; -1 when there is none. Lets a reader refuse a file that
    // is too large before it is read.
    virtual std::int64_t getFileSize(const std::string& filename);
    // Whole file into a malloc'd buffer the caller frees with free; null and
    // *size == 0 when it cannot be read. No NUL is appended.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One entry (case-sensitive name) of a zip archive into a malloc'd buffer
    // the caller frees with free; null and *size == 0 on any failure,
    // including a short read or a checksum mismatch.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // Absolute names come back unchanged; relative ones are searched along
    // the search paths, and within each along the resolution folders, and the
    // first hit is cached under the name as requested. A miss returns the
    // name itself, uncached.
    virtual std::string fullPathForFilename(const std::string& filename);

    // Reads a lookup file (a dictionary with "metadata" / "version" == 1 and
    // "filenames") and installs its "filenames" map; anything else is
    // ignored.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    // Purges the cache and replaces the lookup dictionary.
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    // The directory of relativeFile (through its last "/") followed by the
    // looked-up name. No search, no existence test.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    // Resolution folders, each non-empty entry ending in "/"; the empty
    // folder is appended when none of the given ones is empty.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Adds one folder at the front or the back; does not purge the cache.
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    // Search paths, each non-empty entry ending in "/"; relative ones are
    // taken under the default resource root, which is appended when no entry
    // equals it.
    virtual void setSearchPaths(const std::vector<std::string>& paths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // The folder where the program may write, ending in "/".
    virtual std::string getWritablePath() const = 0;

    // Whether the name resolves to an existing file (caches the hit).
    virtual bool isFileExistInSearchPaths(const std::string& filename);
    // First character is "/".
    virtual bool isAbsolutePath(const std::string& path) const;

    // Stored and read back only.
    virtual void setNotifyOnFailure(bool notify);
    virtual bool isNotifyOnFailure() const;

    // Property lists. The base class reads nothing and writes nothing; the
    // platform instance parses and writes XML property lists. A missing or
    // malformed file gives an empty container.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    // Writes the map to fullPath (unresolved); true only when the file was
    // completely written and put in place.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    // Fills the default search path and resolution folder.
    virtual bool init();

    // The lookup dictionary's replacement for the name, else the name.
    virtual std::string getNewFilename(const std::string& filename) const;

    // Platform existence test of a full path or one relative to the resources.
    virtual bool isFileExist(const std::string& filename) const = 0;

    // One candidate of the search: searchPath + the name's directory part +
    // resolutionDirectory, then the name's file part; empty when absent.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    // Platform lookup of one candidate; empty when absent.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename);

    // The per-user folder for files the program can rebuild, ending in "/";
    // empty when the platform has none.
    virtual std::string getCachesPath() const;

    // Read-only view for diagnostics (the debug console lists it).
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return fullPathCache; }

protected:
    FileUtils();

    // requested name -> name to look for instead
    ValueMap filenameLookup;
    // resolution folders in search order
    std::vector<std::string> searchResolutions;
    // search paths in search order
    std::vector<std::string> searchPaths;
    // Empty here: the platform instance resolves relative directories
    // against its resource root.
    std::string defaultResourceRoot;
    // name as requested -> full path found
    std::unordered_map<std::string, std::string> fullPathCache;

    static FileUtils* s_sharedFileUtils;

private:
    // Shared by isFileExistInSearchPaths and fullPathForFilename: the first
    // existing candidate, or empty.
    std::string searchFullPath(const std::string& filename);
};

}  // namespace engine

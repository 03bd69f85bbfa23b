#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Stored and read back only; nothing consults it.
bool notifyOnFailure = true;

// The largest file a Data (32-bit size) can hold; text needs one more byte
// for its terminator.
constexpr std::int64_t kMaxReadSize = INT32_MAX - 1;

// Opens a regular file for reading and gives its size. Directories,
// devices and pipes are refused: reading one would block, fail midway, or
// report a meaningless size. The open itself does not block on a pipe.
FILE* openRegularFile(const std::string& path, const char* mode, std::int64_t* size) {
    *size = 0;
    if (path.empty() || mode == nullptr || mode[0] != 'r') return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > kMaxReadSize) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = nullptr;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = fdopen(fd, mode);
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    *size = static_cast<std::int64_t>(info.st_size);
    return file;
}

// The shared read step of getDataFromFile and getStringFromFile.
Data readWholeFile(const std::string& filename, bool text) {
    Data result;
    if (filename.empty()) return result;
    FileUtils* utils = FileUtils::getInstance();
    if (utils == nullptr) return result;
    const std::string fullPath = utils->fullPathForFilename(filename);

    std::int64_t size = 0;
    FILE* file = openRegularFile(fullPath, text ? "rt" : "rb", &size);
    if (file == nullptr) return result;

    const std::size_t capacity = static_cast<std::size_t>(size) + (text ? 1 : 0);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1));
    if (buffer == nullptr) {
        std::fclose(file);
        return result;
    }
    const std::size_t read = std::fread(buffer, 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
    // The file may have shrunk since it was measured; keep what was read.
    if (text) buffer[read] = '\0';
    if (read > 0) {
        result.takeBuffer(buffer, static_cast<std::int32_t>(read));
    } else {
        std::free(buffer);
    }
    return result;
}

}  // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

bool FileUtils::init() {
    searchPaths.push_back(defaultResourceRoot);
    searchResolutions.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() { fullPathCache.clear(); }

std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data data = readWholeFile(filename, true);
    if (data.isNull()) return std::string();
    const char* bytes = reinterpret_cast<const char*>(data.getBytes());
    // Up to the first NUL, which readWholeFile guarantees within the buffer.
    return std::string(bytes, strnlen(bytes, static_cast<std::size_t>(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return readWholeFile(filename, false); }

std::int64_t FileUtils::getFileSize(const std::string& filename) {
    if (filename.empty()) return -1;
    const std::string fullPath = fullPathForFilename(filename);
    struct stat info {};
    if (stat(fullPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    ssize_t ignored = 0;
    if (size == nullptr) size = &ignored;
    *size = 0;
    if (filename.empty() || mode == nullptr) return nullptr;
    const std::string fullPath = fullPathForFilename(filename);

    std::int64_t fileSize = 0;
    FILE* file = openRegularFile(fullPath, mode, &fileSize);
    if (file == nullptr) return nullptr;
    auto* buffer =
        fileSize > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(fileSize))) : nullptr;
    const std::size_t read = buffer != nullptr ? std::fread(buffer, 1, static_cast<std::size_t>(fileSize), file) : 0;
    std::fclose(file);
    // An empty file, like a missing one, gives null.
    if (read == 0) {
        std::free(buffer);
        return nullptr;
    }
    *size = static_cast<ssize_t>(read);
    return buffer;
}

namespace {

// The zip library looks up entry names shorter than this only.
constexpr std::size_t kMaxZipLookupName = 256;

// The compression methods the zip library reads: stored and deflated.
constexpr uLong kMethodStored = 0;
constexpr uLong kMethodDeflated = 8;

std::string zipMethodName(uLong method) {
    switch (method) {
        case 12: return "bzip2";
        case 14: return "LZMA";
        case 93: return "Zstandard";
        case 95: return "XZ";
        case 98: return "PPMd";
        default: return "method " + std::to_string(method);
    }
}

// Reads the current entry whole; false, with the reason, on any fault.
bool readZipEntry(unzFile zip, const unz_file_info& info, unsigned char** out, std::string* why) {
    // Checked before opening: the library would only say "bad zip file".
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated) {
        *why = "compressed with " + zipMethodName(info.compression_method) +
               ", which is not read (only stored and deflated entries are)";
        return false;
    }
    if (info.flag & 1u) {
        *why = "encrypted, which is not read";
        return false;
    }
    // The header's size decides the allocation; refuse what a caller could
    // not hold rather than trusting a hostile archive with it.
    if (info.uncompressed_size > static_cast<uLong>(kMaxReadSize)) {
        *why = "of " + std::to_string(info.uncompressed_size) + " bytes, more than a file read here may hold";
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        *why = "damaged: its header cannot be read";
        return false;
    }
    const auto expected = static_cast<std::size_t>(info.uncompressed_size);
    auto* buffer = static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1));
    if (buffer == nullptr) {
        unzCloseCurrentFile(zip);
        *why = "too large for the memory free";
        return false;
    }
    // The inflater hands out at most what it has decoded so far; loop until
    // the entry is complete or ends early.
    std::size_t got = 0;
    while (got < expected) {
        const std::size_t want = expected - got;
        const unsigned chunk = want > (1u << 30) ? (1u << 30) : static_cast<unsigned>(want);
        const int n = unzReadCurrentFile(zip, buffer + got, chunk);
        if (n <= 0) {
            *why = n == 0 ? "damaged: its data ends after " + std::to_string(got) + " of " + std::to_string(expected) +
                                " bytes"
                          : "damaged: its data cannot be unpacked";
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Nothing may follow the declared size.
    unsigned char extra = 0;
    if (why->empty() && unzReadCurrentFile(zip, &extra, 1) != 0) {
        *why = "damaged: its data runs past its declared " + std::to_string(expected) + " bytes";
    }
    // Closing checks the CRC once the whole entry has been read.
    const int closed = unzCloseCurrentFile(zip);
    if (why->empty() && closed == UNZ_CRCERROR) *why = "damaged: its data fails its CRC check";
    if (why->empty() && closed != UNZ_OK) *why = "damaged: it cannot be closed";
    if (!why->empty()) {
        std::free(buffer);
        return false;
    }
    *out = buffer;
    return true;
}

}  // namespace

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    ssize_t ignored = 0;
    if (size == nullptr) size = &ignored;
    *size = 0;
    if (zipFilePath.empty()) return nullptr;

    unzFile zip = unzOpen(zipFilePath.c_str());
    if (zip == nullptr) {
        logError("FileUtils: %s: no zip archive there, or it cannot be read", zipFilePath.c_str());
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    unz_file_info info{};
    std::string why;
    if (filename.size() >= kMaxZipLookupName) {
        why = "a name of " + std::to_string(filename.size()) + " bytes, longer than the zip library looks up (" +
              std::to_string(kMaxZipLookupName - 1) + ")";
    } else if (unzLocateFile(zip, filename.c_str(), 1) != UNZ_OK) {  // case-sensitive
        why = "no such entry";
    } else if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        why = "damaged: its directory entry cannot be read";
    } else {
        readZipEntry(zip, info, &buffer, &why);
    }
    unzClose(zip);
    if (buffer == nullptr) {
        logError("FileUtils: %s: entry %s: %s", zipFilePath.c_str(), filename.c_str(), why.c_str());
        return nullptr;
    }
    *size = static_cast<ssize_t>(info.uncompressed_size);
    return buffer;
}

std::string FileUtils::getNewFilename(const std::string& filename) const {
    auto it = filenameLookup.find(filename);
    if (it == filenameLookup.end()) return filename;
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
    std::string file = filename;
    std::string filePath;
    const std::size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    const std::string directory = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename) {
    std::string path = directory;
    if (!directory.empty() && directory.back() != '/') path += '/';
    path += filename;
    return isFileExist(path) ? path : std::string();
}

std::string FileUtils::searchFullPath(const std::string& filename) {
    const std::string newFilename = getNewFilename(filename);
    for (const auto& searchPath : searchPaths) {
        for (const auto& resolution : searchResolutions) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                fullPathCache[filename] = fullPath;
                return fullPath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return filename;

    auto cached = fullPathCache.find(filename);
    if (cached != fullPathCache.end()) return cached->second;

    std::string fullPath = searchFullPath(filename);
    return fullPath.empty() ? filename : fullPath;
}

bool FileUtils::isFileExistInSearchPaths(const std::string& filename) {
    if (isAbsolutePath(filename)) return isFileExist(filename);
    if (fullPathCache.find(filename) != fullPathCache.end()) return true;
    return !searchFullPath(filename).empty();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    const std::size_t slash = relativeFile.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    fullPathCache.clear();
    searchResolutions.clear();
    bool hasEmpty = false;
    for (std::string folder : searchResolutionsOrder) {
        if (folder.empty()) {
            hasEmpty = true;
        } else if (folder.back() != '/') {
            folder += '/';
        }
        searchResolutions.push_back(folder);
    }
    if (!hasEmpty) searchResolutions.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string folder = order;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (front) {
        searchResolutions.insert(searchResolutions.begin(), folder);
    } else {
        searchResolutions.push_back(folder);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const { return searchResolutions; }

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    fullPathCache.clear();
    searchPaths.clear();
    bool hasDefaultRoot = false;
    for (const auto& path : paths) {
        std::string fullPath = isAbsolutePath(path) ? path : defaultResourceRoot + path;
        if (!fullPath.empty() && fullPath.back() != '/') fullPath += '/';
        if (fullPath == defaultResourceRoot) hasDefaultRoot = true;
        searchPaths.push_back(fullPath);
    }
    if (!hasDefaultRoot) searchPaths.push_back(defaultResourceRoot);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return searchPaths; }

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

void FileUtils::setNotifyOnFailure(bool notify) { notifyOnFailure = notify; }

bool FileUtils::isNotifyOnFailure() const { return notifyOnFailure; }

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    fullPathCache.clear();
    if (&filenameLookupDict != &filenameLookup) filenameLookup = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    FileUtils* utils = getInstance();
    if (utils == nullptr) return;
    ValueMap dict = utils->getValueMapFromFile(fullPath);
    if (dict.empty()) return;

    // A file without the expected dictionaries reads as version 0 / no
    // names and is ignored like any other unknown version.
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) return;
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) { return ValueMap(); }

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) { return ValueVector(); }

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) { return false; }

std::string FileUtils::getCachesPath() const { return std::string(); }

}  // namespace engine

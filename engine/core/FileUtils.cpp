#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Stored and read back only; nothing consults it.
bool notifyOnFailure = true;

// The largest zip entry read; the same ceiling as every other file.
constexpr std::int64_t kMaxReadSize = kMaxFileBytes;

// Every whole-file read of the file utilities: the capped read, with a line
// for a file refused for its size (a missing or empty one stays silent, as
// callers test for those themselves). Null and 0 when nothing was read.
unsigned char* readCapped(const std::string& fullPath, std::size_t* size) {
    *size = 0;
    unsigned char* bytes = nullptr;
    FileReadError error;
    if (!readFileCapped(fullPath, kMaxFileBytes, &bytes, size, &error)) {
        if (error.fault == FileReadFault::TOO_LARGE) {
            const std::string amount = error.size >= 0 ? std::to_string(error.size) + " bytes" : "more bytes";
            logError("FileUtils: %s: %s, over the %lld MiB a file read here may have; not read", fullPath.c_str(),
                     amount.c_str(), static_cast<long long>(kMaxFileBytes >> 20));
        }
        return nullptr;
    }
    if (*size == 0) {
        std::free(bytes);
        return nullptr;
    }
    return bytes;
}

// The shared read step of getDataFromFile and getStringFromFile (the
// buffer ends in a NUL past its size, so text needs nothing more).
Data readWholeFile(const std::string& filename) {
    Data result;
    if (filename.empty()) return result;
    FileUtils* utils = FileUtils::getInstance();
    if (utils == nullptr) return result;
    std::size_t size = 0;
    unsigned char* bytes = readCapped(utils->fullPathForFilename(filename), &size);
    if (bytes != nullptr) result.takeBuffer(bytes, static_cast<std::int32_t>(size));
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
    Data data = readWholeFile(filename);
    if (data.isNull()) return std::string();
    const char* bytes = reinterpret_cast<const char*>(data.getBytes());
    // Up to the first NUL, which readWholeFile guarantees within the buffer.
    return std::string(bytes, strnlen(bytes, static_cast<std::size_t>(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return readWholeFile(filename); }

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
    // Reading only: a mode that would write or create is refused.
    if (filename.empty() || mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr) return nullptr;
    std::size_t read = 0;
    unsigned char* bytes = readCapped(fullPathForFilename(filename), &read);
    *size = static_cast<ssize_t>(read);
    return bytes;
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

// An entry's sizes and place as its directory record gives them, with the
// values a zip64 extra field holds in place of those that read 0xFFFFFFFF.
// The zip library does not take them from the field on a 64-bit machine
// (it compares them with an all-ones 64-bit value), so it is read here.
struct ZipEntryInfo {
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    uLong compressionMethod = 0;
    uLong flag = 0;
    bool zip64 = false;  // a size came from the zip64 field
};

constexpr std::uint64_t kZip32Max = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// False, with the reason, when a size that reads 0xFFFFFFFF has no value in
// a zip64 field.
bool readZip64Sizes(const unz_file_info64& record, const std::vector<unsigned char>& extra, ZipEntryInfo* entry,
                    std::string* why) {
    entry->uncompressedSize = record.uncompressed_size;
    entry->compressedSize = record.compressed_size;
    const bool wantUncompressed = record.uncompressed_size == kZip32Max;
    const bool wantCompressed = record.compressed_size == kZip32Max;
    if (!wantUncompressed && !wantCompressed) return true;
    auto word = [&](std::size_t at) {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = value << 8 | extra[at + static_cast<std::size_t>(i)];
        return value;
    };
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const unsigned id = extra[at] | extra[at + 1] << 8;
        const std::size_t length = extra[at + 2] | extra[at + 3] << 8;
        const std::size_t end = at + 4 + length;
        if (end > extra.size()) break;
        if (id == kZip64ExtraId) {
            // The values follow in this order, each only when its field
            // in the record reads all ones.
            std::size_t field = at + 4;
            if (wantUncompressed && field + 8 <= end) {
                entry->uncompressedSize = word(field);
                field += 8;
            } else if (wantUncompressed) {
                break;
            }
            if (wantCompressed && field + 8 <= end) {
                entry->compressedSize = word(field);
            } else if (wantCompressed) {
                break;
            }
            entry->zip64 = true;
            return true;
        }
        at = end;
    }
    *why = "damaged: its sizes read 0xFFFFFFFF without a zip64 field to hold them";
    return false;
}

// Reads the current entry whole; false, with the reason, on any fault.
// Reads a zip64 entry's packed data from the archive at its place and
// unpacks it into buffer (the entry's size), checking its size and CRC.
bool readZip64Data(const std::string& archive, std::uint64_t at, const ZipEntryInfo& info, unsigned char* buffer,
                   std::string* why) {
    const auto expected = static_cast<std::size_t>(info.uncompressedSize);
    const auto packedSize = static_cast<std::size_t>(info.compressedSize);
    std::vector<unsigned char> packed(packedSize);
    const int fd = open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::size_t got = 0;
    while (fd >= 0 && got < packedSize) {
        const ssize_t n = pread(fd, packed.data() + got, packedSize - got, static_cast<off_t>(at + got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
    if (got < packedSize) {
        *why = "damaged: its packed data ends after " + std::to_string(got) + " of " + std::to_string(packedSize) +
               " bytes";
        return false;
    }
    if (info.compressionMethod == kMethodStored) {
        if (expected > 0) std::memcpy(buffer, packed.data(), expected);
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            *why = "too large for the memory free";
            return false;
        }
        stream.next_in = packed.data();
        stream.avail_in = static_cast<uInt>(packedSize);
        stream.next_out = buffer;
        stream.avail_out = static_cast<uInt>(expected);
        const int result = inflate(&stream, Z_FINISH);
        const std::size_t made = stream.total_out;
        inflateEnd(&stream);
        if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_NEED_DICT) {
            *why = "damaged: its data cannot be unpacked";
            return false;
        }
        if (result != Z_STREAM_END) {
            *why = made < expected ? "damaged: its data ends after " + std::to_string(made) + " of " +
                                         std::to_string(expected) + " bytes"
                                   : "damaged: its data runs past its declared " + std::to_string(expected) + " bytes";
            return false;
        }
        if (made != expected) {
            *why =
                "damaged: its data ends after " + std::to_string(made) + " of " + std::to_string(expected) + " bytes";
            return false;
        }
    }
    if (crc32(crc32(0, nullptr, 0), buffer, static_cast<uInt>(expected)) != info.crc) {
        *why = "damaged: its data fails its CRC check";
        return false;
    }
    return true;
}

bool readZipEntry(unzFile zip, const std::string& archive, const ZipEntryInfo& info, unsigned char** out,
                  std::string* why) {
    // Checked before opening: the library would only say "bad zip file".
    if (info.compressionMethod != kMethodStored && info.compressionMethod != kMethodDeflated) {
        *why = "compressed with " + zipMethodName(info.compressionMethod) +
               ", which is not read (only stored and deflated entries are)";
        return false;
    }
    if (info.flag & 1u) {
        *why = "encrypted, which is not read";
        return false;
    }
    // The header's size decides the allocation; refuse what a caller could
    // not hold rather than trusting a hostile archive with it.
    if (info.uncompressedSize > static_cast<std::uint64_t>(kMaxReadSize)) {
        *why = "of " + std::to_string(info.uncompressedSize) + " bytes, more than a file read here may hold";
        return false;
    }
    if (info.zip64 && info.compressedSize > static_cast<std::uint64_t>(kMaxReadSize)) {
        *why = "of " + std::to_string(info.compressedSize) + " packed bytes, more than a file read here may hold";
        return false;
    }
    if (info.zip64 && info.compressionMethod == kMethodStored && info.compressedSize != info.uncompressedSize) {
        *why = "damaged: stored, yet its sizes differ (" + std::to_string(info.compressedSize) + " and " +
               std::to_string(info.uncompressedSize) + " bytes)";
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        *why = "damaged: its header cannot be read";
        return false;
    }
    const auto expected = static_cast<std::size_t>(info.uncompressedSize);
    auto* buffer = static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1));
    if (buffer == nullptr) {
        unzCloseCurrentFile(zip);
        *why = "too large for the memory free";
        return false;
    }
    if (info.zip64) {
        // The library reads an entry in whole buffers of its own, bounded
        // by the sizes it took from the record: for the all-ones
        // placeholder it reads past the end of the archive and fails. It
        // has found the data; the data is read here.
        const ZPOS64_T at = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);
        if (!readZip64Data(archive, at, info, buffer, why)) {
            std::free(buffer);
            return false;
        }
        *out = buffer;
        return true;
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

    // The 64-bit interface finds a zip64 archive's directory.
    unzFile zip = unzOpen64(zipFilePath.c_str());
    if (zip == nullptr) {
        logError("FileUtils: %s: no zip archive there, or it cannot be read", zipFilePath.c_str());
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    unz_file_info64 record{};
    ZipEntryInfo info;
    std::vector<unsigned char> extra(0xFFFF);
    std::string why;
    if (filename.size() >= kMaxZipLookupName) {
        why = "a name of " + std::to_string(filename.size()) + " bytes, longer than the zip library looks up (" +
              std::to_string(kMaxZipLookupName - 1) + ")";
    } else if (const int located = unzLocateFile(zip, filename.c_str(), 1); located != UNZ_OK) {  // case-sensitive
        // A directory that cannot be walked is no evidence that the entry
        // is missing: say which it is.
        why = located == UNZ_END_OF_LIST_OF_FILE && unzGoToFirstFile(zip) == UNZ_OK
                  ? "no such entry"
                  : "damaged: its central directory cannot be read (cut short, or not where the archive's end "
                    "record puts it)";
    } else if (unzGetCurrentFileInfo64(zip, &record, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()),
                                       nullptr, 0) != UNZ_OK) {
        why = "damaged: its directory entry cannot be read";
    } else {
        extra.resize(std::min<std::size_t>(record.size_file_extra, extra.size()));
        info.crc = static_cast<std::uint32_t>(record.crc);
        info.compressionMethod = record.compression_method;
        info.flag = record.flag;
        if (readZip64Sizes(record, extra, &info, &why)) readZipEntry(zip, zipFilePath, info, &buffer, &why);
    }
    unzClose(zip);
    if (buffer == nullptr) {
        logError("FileUtils: %s: entry %s: %s", zipFilePath.c_str(), filename.c_str(), why.c_str());
        return nullptr;
    }
    *size = static_cast<ssize_t>(info.uncompressedSize);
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

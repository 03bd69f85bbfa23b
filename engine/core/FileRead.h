#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one read of a whole file that the program did not write: the file
// utilities (pictures, fonts, scene files, property lists), the program's
// command-line files and the services' files all read through it. The size
// is checked before anything is read, so a huge file (a stray disc image, a
// hostile resource) costs nothing, and only regular files are read: a FIFO
// would wait for a writer forever, a device never ends.
namespace engine {

// The largest file read from outside: four times the largest picture the
// decoders accept as RGBA would be plenty; nothing the game ships comes near.
constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;

enum class FileReadFault {
    NONE,
    CANNOT_OPEN,  // errorNumber says why
    NOT_REGULAR,
    TOO_LARGE,
    CANNOT_READ,  // errorNumber says why
};

struct FileReadError {
    FileReadFault fault = FileReadFault::NONE;
    int errorNumber = 0;
    std::int64_t size = -1;  // for TOO_LARGE, the size the file gave, when it gave one
};

// Reads the regular file at `path` whole when it holds at most maxBytes
// bytes (at most kMaxFileBytes, whatever is asked): *bytes is a malloc'd
// buffer that the caller frees with free, with a NUL byte after its *size
// bytes so that it may be read as text (never null on success, also for an
// empty file). False, with the fault, otherwise. A file over the limit is
// refused from its size before anything is read; only a file that gives no
// size (those the kernel makes up as they are read) is read up to one byte
// past the limit to tell.
bool readFileCapped(const std::string& path, std::int64_t maxBytes, unsigned char** bytes, std::size_t* size,
                    FileReadError* error);

// The fault in words: "cannot open PATH: No such file or directory", "PATH
// is not a regular file", "cannot read PATH: ...", "PATH is larger than N
// bytes".
std::string describeFileReadError(const std::string& path, std::int64_t maxBytes, const FileReadError& error);

}  // namespace engine

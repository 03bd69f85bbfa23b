#pragma once

#include <cstddef>
#include <string>

// Files named on a command line may be anything: a FIFO waits for a writer
// (or a reader) forever, a device never ends. The program and the tools
// take plain files only, and find out without waiting.
namespace engine::platform {

// Reads a regular file of at most `maxBytes` bytes whole into *out. False,
// with the reason in *error ("cannot open PATH: No such file or directory",
// "PATH is not a regular file", "cannot read PATH: ...", "PATH is larger
// than N bytes"), otherwise; a FIFO or a device is refused without being
// waited on. A longer file is refused from its size before anything is read
// (so a huge one costs nothing), and *tooLarge, when given, tells that case
// from the others; only a file that gives no size (those the kernel makes
// up as they are read) is read up to one byte past the limit to tell. The
// read is the engine's one capped read (engine/core/FileRead.h), so no
// limit goes past its ceiling.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error,
                     bool* tooLarge = nullptr);

// Whether a file can be written at the path without waiting: false, with the
// reason, when something that is not a regular file (a FIFO, a device, a
// folder) is there already, or when the file or its folder does not take a
// write ("cannot write PATH: No such file or directory" for a missing
// folder). An existing file is left as it is; a missing one is left missing.
bool isWritableAsRegularFile(const std::string& path, std::string* error);

// Opens a regular file for writing, created or emptied, without waiting on
// whatever is at the path: -1 with the reason when it is not a regular file
// or cannot be opened.
int openRegularFileForWriting(const std::string& path, std::string* error);

}  // namespace engine::platform

#pragma once

#include <cstddef>
#include <string>

// Files named on a command line may be anything: a FIFO waits for a writer
// (or a reader) forever, a device never ends. The program and the tools
// take plain files only, and find out without waiting.
namespace engine::platform {

// Reads a regular file, at most its first `maxBytes` bytes (ask for one
// byte past a limit to tell a file that is too long), into *out. False, with
// the reason in *error ("cannot open PATH: No such file or directory", "PATH
// is not a regular file", "cannot read PATH: ..."), otherwise; a FIFO or a
// device is refused without being waited on.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error);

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

#pragma once

#include <cstddef>
#include <string>

namespace services {

// Reads a whole regular file of at most maxBytes into *out. False with a
// reason in *error for a missing or unreadable file, something that is not
// a regular file (a FIFO or a device would block or never end) or a file
// that is too large.
bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string* out, std::string* error);

}  // namespace services

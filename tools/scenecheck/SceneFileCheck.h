#pragma once

#include <string>

namespace engine {
class Data;
}
namespace engine::scenefile {
class CCBReader;
}

namespace scenecheck {

// Far above any scene file; a larger file is not one.
constexpr std::size_t kMaxSceneFileBytes = 256u << 20;

// Reads a scene file named on a command line into *data and starts the
// reader's decoding of it (header and string table; the reader then names
// the file in its log lines). False, with the reason in *error, for a file
// that is missing, unreadable or not a regular file (a FIFO is refused, not
// waited on), that is not a scene file of the reader's version, or whose
// header or string table is broken ("unreadable at byte N: why").
bool beginSceneFile(const std::string& path, engine::scenefile::CCBReader* reader, engine::Data* data,
                    std::string* error);

}  // namespace scenecheck

// The pack's manifest: the size and hash of every file the pack holds, for
// the program to check at start-up.
#pragma once

#include <filesystem>

namespace respack {

// Lists every file below `out` (but the manifest itself and the generator's
// own dot files) into the manifest there, sorted by path. Returns how many
// files it lists; throws std::runtime_error when a file cannot be read or
// the manifest cannot be written.
int writeManifest(const std::filesystem::path& out);

}  // namespace respack

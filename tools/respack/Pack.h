// The whole pack: reads every description below a folder and writes what
// they describe.
#pragma once

#include <filesystem>
#include <string>

namespace respack {

struct PackResult {
    int files = 0;    // files the descriptions make
    int changed = 0;  // of them, written because their bytes changed
    int removed = 0;  // files of an earlier run that no description makes now
};

// Throws std::runtime_error "DESCRIPTION: where: what" at the first fault.
// `answersHeader`, when not empty, receives the answers as C++ constants.
PackResult makePack(const std::filesystem::path& descriptions, const std::filesystem::path& out,
                    const std::filesystem::path& answersHeader);

}  // namespace respack

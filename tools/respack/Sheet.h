// Sprite sheets: frames packed on shelves into one texture, listed in a
// property list of the format the engine's sprite-frame cache reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/respack/Picture.h"

namespace respack {

struct SheetFrame {
    std::string name;
    Picture picture;
};

struct PackedSheet {
    std::vector<std::uint8_t> png;
    std::string plist;  // XML property list
};

// Packs and draws the frames; `textureName` is the texture's file name as
// the property list names it (beside the list). Throws std::runtime_error
// on a repeated frame name or a frame wider than the largest texture.
PackedSheet packSheet(const std::vector<SheetFrame>& frames, const std::string& textureName);

}  // namespace respack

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

// Between frames, so that linear filtering does not bleed one into another.
inline constexpr int kSheetGap = 2;

struct PackedSheet {
    std::vector<std::uint8_t> png;
    std::string plist;  // XML property list
};

// Where frames of the given sizes go, and the texture that holds them.
struct SheetLayout {
    struct Place {
        int x = 0, y = 0;
    };
    int width = 0, height = 0;
    std::vector<Place> places;  // in the order of the sizes
};

struct FrameSize {
    int width = 0, height = 0;
};

// The frames kSheetGap pixels apart in the texture of fewest texels found, its
// sides any length (the sheets are drawn with linear filtering, edges
// clamped and no mipmaps, which takes any size). Sides stay within 2048
// when the frames fit there: drivers must take that much, not more.
// Throws std::runtime_error when they do not fit 4096 x 4096.
SheetLayout layoutSheet(const std::vector<FrameSize>& sizes);

// Packs and draws the frames; `textureName` is the texture's file name as
// the property list names it (beside the list). Throws std::runtime_error
// on a repeated frame name or frames that do not fit the largest texture.
PackedSheet packSheet(const std::vector<SheetFrame>& frames, const std::string& textureName);

}  // namespace respack

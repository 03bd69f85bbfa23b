// Colours of the pack's descriptions: "#rrggbb", "#rrggbbaa" or a palette
// entry named "palette.entry".
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace respack {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    // The same hue scaled towards black by factor (0..1), for a pressed button.
    Colour darker(float factor) const;
};

using Palette = std::map<std::string, Colour>;    // entry -> colour
using Palettes = std::map<std::string, Palette>;  // name -> palette

// Parses a colour; throws std::runtime_error with a reason on a bad text or
// an unknown palette entry.
Colour parseColour(const std::string& text, const Palettes& palettes);

}  // namespace respack

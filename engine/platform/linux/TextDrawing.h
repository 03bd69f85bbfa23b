#pragma once

#include <cstddef>

namespace engine {

// System-font text (Device::getTextureDataForText) keeps one font map
// between drawings, and the map keeps what it looked up for every font it
// was asked for. So that this stays bounded, the map is let go and a new one
// made once it has been asked for this many distinct fonts (family list,
// weight and size).
inline constexpr std::size_t kFontsPerFontMap = 32;

// What system-font text holds from one drawing to the next, as counts of
// objects that are alive (not as bytes, which anything else in the process
// moves): tests read it to see that it stays bounded and that what is let
// go is freed. Any thread; it waits for a drawing in progress.
struct SystemFontCounts {
    // Font maps alive: the one in use, and any let go but not yet freed
    // (the text library's worker threads may hold one for a while).
    std::size_t fontMaps = 0;
    // Distinct fonts the font map in use has been asked for.
    std::size_t fontsAskedFor = 0;
    // Fonts that drawn text was laid out in and that are still alive.
    std::size_t fonts = 0;
    // Layouts and their contexts alive: each belongs to one drawing.
    std::size_t layouts = 0;
    std::size_t contexts = 0;
};

SystemFontCounts systemFontCounts();

}  // namespace engine

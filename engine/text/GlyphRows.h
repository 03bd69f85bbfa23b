#pragma once

#include <vector>

namespace engine {

// How a rasteriser stores one glyph's pixels.
enum class GlyphPixelMode {
    GRAY,  // one byte per pixel, 0..levels - 1
    MONO,  // one bit per pixel, most significant bit first
};

// Copies a rasterised glyph into tightly packed rows of one byte per pixel
// (0..255). Rows are found through the pitch: it may be wider than the row
// (padding), or negative when the rows are stored bottom row first, with
// buffer then pointing at the stored first (bottom) row. False, with out
// emptied, when the pitch cannot hold a row.
bool unpackGlyphRows(const unsigned char* buffer, int width, int rows, int pitch, GlyphPixelMode mode, int levels,
                     std::vector<unsigned char>& out);

}  // namespace engine

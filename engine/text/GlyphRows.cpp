/*
 * Unpacks glyph pixels of either storage mode into tight rows of one byte per pixel, top row
 * first.
 */
#include "engine/text/GlyphRows.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace engine {

bool unpackGlyphRows(const unsigned char* buffer, int width, int rows, int pitch, GlyphPixelMode mode, int levels,
                     std::vector<unsigned char>& out) {
    out.clear();
    if (width < 0 || rows < 0) return false;
    // A glyph without pixels succeeds with out empty, even when buffer is null.
    if (width == 0 || rows == 0) return true;
    const int stride = std::abs(pitch);
    const int rowBytes = mode == GlyphPixelMode::MONO ? (width + 7) / 8 : width;
    if (!buffer || stride < rowBytes) return false;

    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
    // The highest stored gray value: with levels 5 it is 4, so a stored 2 becomes 2 * 255 / 4 =
    // 127.
    const int top = levels > 1 ? levels - 1 : 255;
    for (int row = 0; row < rows; ++row) {
        // With a negative pitch and 3 rows, output row 0 reads stored row 2.
        const int stored = pitch >= 0 ? row : rows - 1 - row;
        const unsigned char* src = buffer + static_cast<std::ptrdiff_t>(stored) * stride;
        unsigned char* dst = out.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        if (mode == GlyphPixelMode::MONO) {
            for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (top == 255) {
            std::memcpy(dst, src, static_cast<std::size_t>(width));
        } else {
            for (int x = 0; x < width; ++x)
                dst[x] = static_cast<unsigned char>(src[x] >= top ? 255 : src[x] * 255 / top);
        }
    }
    return true;
}

}  // namespace engine

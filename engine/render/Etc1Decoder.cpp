/*
 * Checks PKM headers and unpacks ETC1 data to RGB888 or RGB565. The image decoder takes the blocks
 * row by row, left to right, unpacks each into a 4 by 4 scratch block and copies out the texels
 * that lie within the image. No function here takes a buffer length, so the input must hold every
 * block of the rounded-up size and the output must have room for each row at the given stride.
 */
#include "engine/render/Etc1Decoder.h"

#include <algorithm>
#include <cstring>

#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

// Intensity modifiers per codeword, indexed by the pixel's 2-bit value
// (msb, lsb): 0 small positive, 1 large positive, 2 small negative, 3 large
// negative.
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Repeating the nibble spreads 0 to 15 over the full byte range: 15 becomes 255.
int extend4(int v) { return (v << 4) | v; }
int extend5(int v) {
    // The mask wraps a base plus difference that falls outside 0 to 31, so -1 becomes 31.
    v &= 31;
    return (v << 3) | (v >> 2);
}
// 3-bit two's-complement difference.
int signed3(int v) { return (v & 4) ? v - 8 : v; }
unsigned char clampByte(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

}  // namespace

// A null header is refused, but any other must have 16 readable bytes.
bool isValidPkmHeader(const unsigned char* header) {
    if (!header || std::memcmp(header, "PKM 10", 6) != 0) return false;
    if (image_detail::readBE16(header + 6) != 0) return false;
    const int encodedWidth = image_detail::readBE16(header + 8);
    const int encodedHeight = image_detail::readBE16(header + 10);
    const int width = getPkmWidth(header);
    const int height = getPkmHeight(header);
    // The encoded size may exceed the image's by up to three texels of block padding: a width of 5
    // goes with 5 to 8.
    return encodedWidth >= width && encodedWidth < width + 4 && encodedHeight >= height && encodedHeight < height + 4;
}

std::uint16_t getPkmWidth(const unsigned char* header) { return image_detail::readBE16(header + 12); }
std::uint16_t getPkmHeight(const unsigned char* header) { return image_detail::readBE16(header + 14); }

std::int64_t etc1DataSize(std::uint32_t width, std::uint32_t height) {
    // Widening before the addition keeps sizes near the 32-bit limit from wrapping. A 5 by 5 image
    // takes 2 by 2 blocks.
    return ((std::int64_t{width} + 3) / 4) * ((std::int64_t{height} + 3) / 4) * kEtc1BlockSize;
}

void decodeEtc1Block(const unsigned char* block, unsigned char* out) {
    const std::uint32_t high = image_detail::readBE32(block);
    const std::uint32_t low = image_detail::readBE32(block + 4);
    const bool differential = (high >> 1) & 1;
    const bool flip = high & 1;
    const int table[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};

    int base[2][3];
    for (int c = 0; c < 3; ++c) {
        const int shift = 24 - 8 * c;  // red in bits 63-56, green 55-48, blue 47-40
        const int bits = static_cast<int>((high >> shift) & 0xFF);
        if (differential) {
            const int first = bits >> 3;
            base[0][c] = extend5(first);
            // The second base is the first plus a difference of -4 to 3: a byte of 0x87 gives 16
            // and 15, extended to 132 and 123.
            base[1][c] = extend5(first + signed3(bits & 7));
        } else {
            base[0][c] = extend4(bits >> 4);
            base[1][c] = extend4(bits & 15);
        }
    }

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Sub-blocks are two 2 × 4 halves side by side, or with the flip
            // bit two 4 × 2 halves one above the other.
            const int sub = flip ? (y >= 2) : (x >= 2);
            // Pixel indices run down the columns.
            const int k = x * 4 + y;
            // The index's high bit lies 16 above its low bit: the pixel at x 1, y 2 has k 6 and
            // reads bits 22 and 6.
            const int index = static_cast<int>((((low >> (k + 16)) & 1) << 1) | ((low >> k) & 1));
            const int modifier = kModifiers[table[sub]][index];
            unsigned char* p = out + (y * 4 + x) * 3;
            // One modifier shifts all three channels, and the sum can leave the byte range: 247
            // plus 17 is held at 255.
            for (int c = 0; c < 3; ++c) p[c] = clampByte(base[sub][c] + modifier);
        }
    }
}

int decodeEtc1Image(const unsigned char* in, unsigned char* out, std::uint32_t width, std::uint32_t height,
                    std::uint32_t pixelSize, std::uint32_t stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;
    unsigned char block[4 * 4 * 3];
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            decodeEtc1Block(in, block);
            in += kEtc1BlockSize;
            const std::uint32_t x0 = bx * 4;
            const std::uint32_t y0 = by * 4;
            // Blocks on the right and top-index edges may be partly padding: at width 10 the third
            // block starts at 8 and gives two columns.
            const std::uint32_t columns = std::min<std::uint32_t>(4, width - x0);
            const std::uint32_t rows = std::min<std::uint32_t>(4, height - y0);
            for (std::uint32_t y = 0; y < rows; ++y) {
                unsigned char* row = out + std::size_t{y0 + y} * stride + std::size_t{x0} * pixelSize;
                const unsigned char* src = block + y * 12;
                for (std::uint32_t x = 0; x < columns; ++x, src += 3) {
                    if (pixelSize == 3) {
                        row[x * 3] = src[0];
                        row[x * 3 + 1] = src[1];
                        row[x * 3 + 2] = src[2];
                    } else {
                        // RGB565 is written low byte first whatever the host's byte order: full
                        // red, 0xF800, is stored as 0x00 then 0xF8.
                        const unsigned value = ((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3);
                        row[x * 2] = static_cast<unsigned char>(value);
                        row[x * 2 + 1] = static_cast<unsigned char>(value >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace engine

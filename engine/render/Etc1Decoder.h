#pragma once

#include <cstdint>

namespace engine {

// ETC1 (the OES ETC1 RGB8 texture format) in PKM files, decoded in
// software.
//
// PKM header, 16 bytes, 16-bit fields big-endian: "PKM 10", format (0: ETC1
// RGB without mipmaps), encoded width and height (rounded up to whole
// blocks), then width and height.

constexpr int kPkmHeaderSize = 16;
constexpr int kEtc1BlockSize = 8;

// header must hold kPkmHeaderSize bytes. True for "PKM 10", format 0 and
// encoded sizes at least the real sizes and less than 4 above them.
bool isValidPkmHeader(const unsigned char* header);
std::uint16_t getPkmWidth(const unsigned char* header);
std::uint16_t getPkmHeight(const unsigned char* header);

// Bytes of block data an image of this size needs: one block per started
// 4 × 4 tile.
std::int64_t etc1DataSize(std::uint32_t width, std::uint32_t height);

// Decodes one 8-byte block into 4 × 4 RGB888 pixels (48 bytes, row by row).
void decodeEtc1Block(const unsigned char* block, unsigned char* out);

// Decodes width × height pixels from etc1DataSize(width, height) bytes of
// blocks into out, whose rows are stride bytes apart. pixelSize 3 writes
// RGB888 bytes, 2 writes little-endian RGB565 words. Returns 0, or -1 for
// another pixel size.
int decodeEtc1Image(const unsigned char* in, unsigned char* out, std::uint32_t width, std::uint32_t height,
                    std::uint32_t pixelSize, std::uint32_t stride);

}  // namespace engine

#pragma once

#include <cstdint>

namespace engine {

// Software decoding of S3TC (DXT1, DXT3, DXT5) blocks for devices that
// cannot sample them.
enum class S3tcKind : int { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Bytes per 4 × 4 block: 8 for DXT1, 16 for DXT3 and DXT5.
int s3tcBlockSize(S3tcKind kind);

// Decodes one block into 4 × 4 pixels of out, whose rows are stride pixels
// apart. Each pixel is written as the bytes R, G, B, A.
void decodeS3tcBlock(const unsigned char* block, std::uint32_t* out, std::uint32_t stride, S3tcKind kind);

// Decodes the whole 4 × 4 blocks of a width × height level into out (width ×
// height pixels). in holds ceil(width / 4) × ceil(height / 4) blocks row by
// row; the pixels of partial blocks at the right and bottom edges are not
// written.
void decodeS3tcImage(const unsigned char* in, std::uint32_t* out, std::uint32_t width, std::uint32_t height,
                     S3tcKind kind);

namespace s3tc_detail {
struct Rgb {
    int r, g, b;
};
// An RGB565 endpoint widened to 8 bits per channel.
Rgb expand565(std::uint16_t color);
// The 4 × 4 alpha values of a DXT3 (explicit) or DXT5 (interpolated) alpha
// block, first pixel in the lowest bits.
void explicitAlpha(const unsigned char* block, unsigned char alpha[16]);
void interpolatedAlpha(const unsigned char* block, unsigned char alpha[16]);
}  // namespace s3tc_detail

}  // namespace engine

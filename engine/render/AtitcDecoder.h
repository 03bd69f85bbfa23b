#pragma once

#include <cstdint>

namespace engine {

// Software decoding of ATC blocks (RGB, explicit alpha, interpolated alpha)
// for devices that cannot sample them. The alpha blocks are those of DXT3
// and DXT5.
enum class AtitcKind : int { RGB = 1, EXPLICIT_ALPHA = 3, INTERPOLATED_ALPHA = 5 };

// Bytes per 4 × 4 block: 8 for RGB, 16 with alpha.
int atitcBlockSize(AtitcKind kind);

// Decodes one block into 4 × 4 pixels of out, whose rows are stride pixels
// apart, as the bytes R, G, B, A.
void decodeAtitcBlock(const unsigned char* block, std::uint32_t* out, std::uint32_t stride, AtitcKind kind);

// As decodeS3tcImage: whole blocks only, from ceil(width / 4) ×
// ceil(height / 4) blocks.
void decodeAtitcImage(const unsigned char* in, std::uint32_t* out, std::uint32_t width, std::uint32_t height,
                      AtitcKind kind);

}  // namespace engine

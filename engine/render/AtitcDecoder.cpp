/*
 * Turns ATC-compressed blocks into 32-bit pixels on the CPU. The image loop finds each block in
 * the input and hands it to the block decoder, which builds a four-colour palette from two
 * endpoints and picks from it per pixel. Alpha comes from the palette or from a separate leading
 * block. Nothing is shared between calls.
 */
#include "engine/render/AtitcDecoder.h"

#include <algorithm>

#include "engine/render/ImageDetail.h"
#include "engine/render/S3tcDecoder.h"

namespace engine {

namespace {

using s3tc_detail::Rgb;

// The first endpoint is RGB555 below a mode flag in bit 15.
Rgb expandFirst(std::uint16_t color) {
    // Red and blue are scaled by 8 without refilling the low bits, so 31 becomes 248, not 255.
    return Rgb{((color >> 10) & 31) * 8, ((color >> 4) & 63) * 4 + ((color >> 8) & 3), (color & 31) * 8};
}

}  // namespace

int atitcBlockSize(AtitcKind kind) { return kind == AtitcKind::RGB ? 8 : 16; }

void decodeAtitcBlock(const unsigned char* block, std::uint32_t* out, std::uint32_t stride, AtitcKind kind) {
    // Stays unset for RGB, where the pixel loop takes alpha from the palette instead.
    unsigned char alpha[16];
    const unsigned char* colorBlock = block;
    if (kind == AtitcKind::EXPLICIT_ALPHA) {
        s3tc_detail::explicitAlpha(block, alpha);
        colorBlock = block + 8;
    } else if (kind == AtitcKind::INTERPOLATED_ALPHA) {
        s3tc_detail::interpolatedAlpha(block, alpha);
        colorBlock = block + 8;
    }

    const std::uint16_t c0 = image_detail::readLE16(colorBlock);
    const std::uint16_t c1 = image_detail::readLE16(colorBlock + 2);
    const std::uint32_t indices = image_detail::readLE32(colorBlock + 4);
    const Rgb first = expandFirst(c0);
    const Rgb second = s3tc_detail::expand565(c1);
    Rgb colors[4];
    int colorAlpha[4] = {255, 255, 255, 255};
    // The flag selects the palette with black at index 0, transparent only for RGB; the other
    // kinds keep their own alpha.
    if (c0 & 0x8000) {
        colors[0] = Rgb{0, 0, 0};
        colorAlpha[0] = 0;
        // Channels that would go below zero stop at zero.
        colors[1] = Rgb{std::max(first.r - second.r / 4, 0), std::max(first.g - second.g / 4, 0),
                        std::max(first.b - second.b / 4, 0)};
        colors[2] = first;
        colors[3] = second;
    } else {
        colors[0] = first;
        // 21/64 stands in for a third and rounds down: two endpoints of 248 give 244.
        colors[1] = Rgb{((2 * first.r + second.r) * 21) >> 6, ((2 * first.g + second.g) * 21) >> 6,
                        ((2 * first.b + second.b) * 21) >> 6};
        colors[2] = Rgb{((first.r + 2 * second.r) * 21) >> 6, ((first.g + 2 * second.g) * 21) >> 6,
                        ((first.b + 2 * second.b) * 21) >> 6};
        colors[3] = second;
    }

    for (int i = 0; i < 16; ++i) {
        // Two bits a pixel, lowest first: pixel 6 uses bits 12 and 13 and lands in row 1, column
        // 2.
        const int index = static_cast<int>((indices >> (2 * i)) & 3);
        const int a = kind == AtitcKind::RGB ? colorAlpha[index] : alpha[i];
        auto* p = reinterpret_cast<unsigned char*>(out + (i / 4) * stride + (i % 4));
        p[0] = static_cast<unsigned char>(colors[index].r);
        p[1] = static_cast<unsigned char>(colors[index].g);
        p[2] = static_cast<unsigned char>(colors[index].b);
        p[3] = static_cast<unsigned char>(a);
    }
}

void decodeAtitcImage(const unsigned char* in, std::uint32_t* out, std::uint32_t width, std::uint32_t height,
                      AtitcKind kind) {
    const std::size_t blockSize = static_cast<std::size_t>(atitcBlockSize(kind));
    // Rounded up because the input also stores partial blocks: at width 10 a row holds 3, of which
    // 2 are decoded and the third is stepped over.
    const std::size_t blocksPerRow = (std::size_t{width} + 3) / 4;
    for (std::uint32_t by = 0; by < height / 4; ++by) {
        for (std::uint32_t bx = 0; bx < width / 4; ++bx) {
            const unsigned char* block = in + (by * blocksPerRow + bx) * blockSize;
            decodeAtitcBlock(block, out + std::size_t{by} * 4 * width + std::size_t{bx} * 4, width, kind);
        }
    }
}

}  // namespace engine

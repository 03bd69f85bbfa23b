/*
 * Turns S3TC blocks into RGBA pixels on the CPU. The image function steps over the whole blocks
 * and hands each one to the block function with the image width as stride. That fills 16 alphas
 * first for DXT3 and DXT5, then builds a four-colour palette from two endpoints and looks up each
 * pixel by a 2-bit index. Blocks share no state, so their order doesn't matter.
 */
#include "engine/render/S3tcDecoder.h"

#include "engine/render/ImageDetail.h"

namespace engine {

namespace s3tc_detail {

Rgb expand565(std::uint16_t color) {
    // Green refills its low bits from its top ones, so 63 becomes 252 + 3 = 255; red and blue are
    // only shifted, so 31 becomes 248.
    const int g6 = (color >> 5) & 63;
    return Rgb{((color >> 11) & 31) * 8, g6 * 4 + g6 / 16, (color & 31) * 8};
}

void explicitAlpha(const unsigned char* block, unsigned char alpha[16]) {
    const std::uint64_t bits = image_detail::readLE64(block);
    // Multiplying by 17 spreads 0..15 over the full 0..255: 8 gives 136 and 15 gives 255.
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<unsigned char>(((bits >> (4 * i)) & 15) * 17);
}

void interpolatedAlpha(const unsigned char* block, unsigned char alpha[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int palette[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // The endpoints' order picks the palette: 70 and 0 give 60, 50, 40, 30, 20, 10 between them,
    // while 0 and 50 give 10, 20, 30, 40, then fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 2; i < 8; ++i) palette[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
    } else {
        for (int i = 2; i < 6; ++i) palette[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<unsigned char>(palette[(bits >> (3 * i)) & 7]);
}

}  // namespace s3tc_detail

namespace {

using s3tc_detail::Rgb;

void writePixel(std::uint32_t* pixel, const Rgb& c, int a) {
    auto* bytes = reinterpret_cast<unsigned char*>(pixel);
    bytes[0] = static_cast<unsigned char>(c.r);
    bytes[1] = static_cast<unsigned char>(c.g);
    bytes[2] = static_cast<unsigned char>(c.b);
    bytes[3] = static_cast<unsigned char>(a);
}

Rgb mix(const Rgb& a, const Rgb& b) {
    // (2a + b) / 3, the way this decoder has always rounded it.
    return Rgb{((2 * a.r + b.r) * 21) >> 6, ((2 * a.g + b.g) * 21) >> 6, ((2 * a.b + b.b) * 21) >> 6};
}

}  // namespace

int s3tcBlockSize(S3tcKind kind) { return kind == S3tcKind::DXT1 ? 8 : 16; }

void decodeS3tcBlock(const unsigned char* block, std::uint32_t* out, std::uint32_t stride, S3tcKind kind) {
    unsigned char alpha[16];
    const unsigned char* colorBlock = block;
    if (kind == S3tcKind::DXT3) {
        s3tc_detail::explicitAlpha(block, alpha);
        colorBlock = block + 8;
    } else if (kind == S3tcKind::DXT5) {
        s3tc_detail::interpolatedAlpha(block, alpha);
        colorBlock = block + 8;
    }

    const std::uint16_t c0 = image_detail::readLE16(colorBlock);
    const std::uint16_t c1 = image_detail::readLE16(colorBlock + 2);
    const std::uint32_t indices = image_detail::readLE32(colorBlock + 4);
    Rgb colors[4];
    colors[0] = s3tc_detail::expand565(c0);
    colors[1] = s3tc_detail::expand565(c1);
    int colorAlpha[4] = {255, 255, 255, 255};
    // Compares the raw 565 values, before widening. Only DXT1 with c0 <= c1 gets the midpoint and
    // transparent black.
    if (c0 > c1 || kind != S3tcKind::DXT1) {
        colors[2] = mix(colors[0], colors[1]);
        colors[3] = mix(colors[1], colors[0]);
    } else {
        colors[2] =
            Rgb{(colors[0].r + colors[1].r) >> 1, (colors[0].g + colors[1].g) >> 1, (colors[0].b + colors[1].b) >> 1};
        colors[3] = Rgb{0, 0, 0};
        colorAlpha[3] = 0;
    }

    for (int i = 0; i < 16; ++i) {
        const int index = static_cast<int>((indices >> (2 * i)) & 3);
        // The alpha array is left unfilled for DXT1, so it must not be read there.
        const int a = kind == S3tcKind::DXT1 ? colorAlpha[index] : alpha[i];
        writePixel(out + (i / 4) * stride + (i % 4), colors[index], a);
    }
}

void decodeS3tcImage(const unsigned char* in, std::uint32_t* out, std::uint32_t width, std::uint32_t height,
                     S3tcKind kind) {
    const std::size_t blockSize = static_cast<std::size_t>(s3tcBlockSize(kind));
    // Rounded up because input rows include partial blocks: width 10 stores 3 blocks per row,
    // though the loop decodes 2.
    const std::size_t blocksPerRow = (std::size_t{width} + 3) / 4;
    for (std::uint32_t by = 0; by < height / 4; ++by) {
        for (std::uint32_t bx = 0; bx < width / 4; ++bx) {
            const unsigned char* block = in + (by * blocksPerRow + bx) * blockSize;
            decodeS3tcBlock(block, out + std::size_t{by} * 4 * width + std::size_t{bx} * 4, width, kind);
        }
    }
}

}  // namespace engine

// The texture-format readers: PVR (legacy and version 3), ETC1 in PKM,
// S3TC in DDS, ATC in KTX and TGA, with their software decoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/AtitcDecoder.h"
#include "engine/render/Etc1Decoder.h"
#include "engine/render/Image.h"
#include "engine/render/S3tcDecoder.h"
#include "engine/render/TgaImage.h"
#include "render/ImageTestSupport.h"
#include "support/ImageFixtures.h"

using namespace engine;
using fixtures::Bytes;
using image_test::Decoded;
using image_test::FakeFormatSupport;

namespace {

// Reads level 0 as tightly packed rows. Pixel (5, 5) of a 6-pixel-wide RGB888 image starts at byte
// (5 × 6 + 5) × 3 = 105. The coordinates are not checked, so they must lie inside the image.
Bytes pixelAt(const Image* image, int x, int y, int bytesPerPixel) {
    const unsigned char* p = image->getData() + (static_cast<std::size_t>(y) * image->getWidth() + x) * bytesPerPixel;
    return Bytes(p, p + bytesPerPixel);
}

// Neighbouring bytes differ, so a shifted or swapped copy shows where a constant fill would not.
// Values wrap to 0 after 255.
Bytes sequence(std::size_t n, unsigned char start = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(start + i);
    return b;
}

std::vector<int> levelLengths(const Image* image) {
    std::vector<int> lengths;
    for (int i = 0; i < image->getNumberOfMipmaps(); ++i) lengths.push_back(image->getMipmaps()[i].len);
    return lengths;
}

// Level addresses point into the image's one data buffer. Taking them relative to its start makes
// padding or size words between levels visible, which the lengths alone would hide.
std::vector<long> levelOffsets(const Image* image) {
    std::vector<long> offsets;
    for (int i = 0; i < image->getNumberOfMipmaps(); ++i)
        offsets.push_back(static_cast<long>(image->getMipmaps()[i].address - image->getData()));
    return offsets;
}

// Decoded block pixel (x, y) of a 4 × 4 RGBA block.
Bytes blockPixel(const std::vector<std::uint32_t>& block, int x, int y) {
    // Reads the word byte by byte in memory order, so the expected values are written as red,
    // green, blue, alpha whatever the machine's byte order.
    const auto* p = reinterpret_cast<const unsigned char*>(block.data() + y * 4 + x);
    return Bytes(p, p + 4);
}

// ETC1 block: individual colours, no flip; left base (17, 34, 51) with
// table 0, right base (255, 238, 221) with table 7. Pixel (0, 1) has index 1
// and pixel (3, 3) index 3; the rest index 0.
const Bytes kEtcIndividual = {0x1F, 0x2E, 0x3D, 0x1C, 0x80, 0x00, 0x80, 0x02};
// ETC1 block: differential colours, flipped; top base (82, 255, 0) with
// table 1, bottom base (57, 255, 16) with table 2. Pixel (0, 0) has index 2,
// pixel (1, 3) index 3.
const Bytes kEtcDifferential = {0x55, 0xF8, 0x02, 0x2B, 0x00, 0x81, 0x00, 0x80};

// Builds an 8-byte colour block: two little-endian endpoints, then sixteen 2-bit indices. Pixel
// (x, y) uses the bits from 2 × (4y + x) up, so pixel (0, 0) is in the lowest two. The DXT3, DXT5
// and ATC tests reuse it as the colour half that follows 8 bytes of alpha.
Bytes dxt1(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    Bytes b(8);
    fixtures::putLE16(b, 0, c0);
    fixtures::putLE16(b, 2, c1);
    fixtures::putLE32(b, 4, indices);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// PVR

TEST(ImagePvr, LegacyPvrtcLevelsFollowTheDataLength) {
    // The fake support has to exist before the Decoded is built, because decoding is finished when
    // that constructor returns.
    FakeFormatSupport support({PixelFormat::PVRTC4A});
    Decoded d(fixtures::pvr2(64, 64, 0x19, 2816, Bytes(2816, 0x5A)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::PVRTC4A);
    EXPECT_TRUE(d.image->isCompressed());
    EXPECT_FALSE(d.image->isPremultipliedAlphaKnown());
    // At 4 bits a pixel, 64 × 64 takes 2048 bytes, 32 × 32 takes 512 and 16 × 16 takes 128. From 8
    // × 8 down a level never falls below 32 bytes, so the last four are equal, and the sum is the
    // 2816 bytes the header announces.
    EXPECT_EQ(levelLengths(d.image), (std::vector<int>{2048, 512, 128, 32, 32, 32, 32}));
    EXPECT_EQ(levelOffsets(d.image), (std::vector<long>{0, 2048, 2560, 2688, 2720, 2752, 2784}));
}

TEST(ImagePvr, LegacyUncompressedLevelsHoldTheirPixelsExactly) {
    FakeFormatSupport support;
    const Bytes payload = sequence(20);
    // 2 × 2 pixels of 4 bytes make 16 bytes and the 1 × 1 level adds 4, which uses up the 20 bytes
    // exactly.
    Decoded d(fixtures::pvr2(2, 2, 0x12, 20, payload));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(d.pixels(), payload);
    EXPECT_EQ(levelLengths(d.image), (std::vector<int>{16, 4}));

    // A 4 × 1 picture is 16 bytes, not two rows' worth.
    Decoded wide(fixtures::pvr2(4, 1, 0x12, 16, sequence(16)));
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(levelLengths(wide.image), (std::vector<int>{16}));
}

TEST(ImagePvr, LegacyRefusals) {
    // One legacy file with the device answers it is read under: kept lists the formats the device
    // takes as they are, npot says whether sizes that are not powers of two are allowed.
    struct Case {
        const char* name;
        std::set<PixelFormat> kept;
        bool npot;
        Bytes file;
        bool ok;
    } cases[] = {
        {"pvrtc on a device without it", {}, true, fixtures::pvr2(8, 8, 0x19, 32, Bytes(32)), false},
        {"2-bit pvrtc with it", {PixelFormat::PVRTC2A}, true, fixtures::pvr2(16, 8, 0x18, 32, Bytes(32)), true},
        {"bgra without the device's support", {}, true, fixtures::pvr2(1, 1, 0x1A, 4, Bytes(4)), false},
        {"bgra with it", {PixelFormat::BGRA8888}, true, fixtures::pvr2(1, 1, 0x1A, 4, Bytes(4)), true},
        {"non-power-of-two without npot", {}, false, fixtures::pvr2(3, 2, 0x15, 18, Bytes(18)), false},
        {"power of two without npot", {}, false, fixtures::pvr2(4, 2, 0x15, 24, Bytes(24)), true},
        {"non-power-of-two with npot", {}, true, fixtures::pvr2(3, 2, 0x15, 18, Bytes(18)), true},
        {"unknown pixel type", {}, true, fixtures::pvr2(1, 1, 0x14, 4, Bytes(4)), false},
        {"no level data", {}, true, fixtures::pvr2(1, 1, 0x12, 0, Bytes(4)), false},
        {"a partial second level", {}, true, fixtures::pvr2(2, 2, 0x12, 18, Bytes(20)), false},
        {"data length past the file", {}, true, fixtures::pvr2(2, 2, 0x12, 20, Bytes(16)), false},
        {"zero width", {}, true, fixtures::pvr2(0, 2, 0x12, 16, Bytes(16)), false},
    };
    // Sizes are chosen so that one rule decides a row. 3 × 2 pixels of 3 bytes are 18 bytes,
    // complete data, so that file fails on its width alone. The partial level has 16 bytes for
    // level 0 and just 2 of the 4 that level 1 needs.
    for (const Case& c : cases) {
        // Lives for one iteration, so the answers of one row do not reach the next.
        FakeFormatSupport support(c.kept, c.npot);
        Decoded d(c.file);
        EXPECT_EQ(d.ok, c.ok) << c.name;
        // A refused file must leave no pixel buffer behind, not even a partly filled one.
        if (!d.ok) {
            EXPECT_EQ(d.image->getData(), nullptr) << c.name;
        }
    }
}

TEST(ImagePvr, Version3FormatsMapToPixelFormats) {
    FakeFormatSupport support(
        {PixelFormat::PVRTC2, PixelFormat::PVRTC2A, PixelFormat::PVRTC4, PixelFormat::PVRTC4A, PixelFormat::BGRA8888});
    using fixtures::pvr3Channels;
    // Formats 0 to 3 are plain numbers; the others are codes built from channel names and bit
    // widths. The sizes are 64 pixels times the bytes per pixel, such as 64 × 3 = 192 for RGB888.
    // The 2-bit formats would need 16 bytes but are held to the same 32-byte minimum as the 4-bit
    // ones.
    struct Case {
        std::uint64_t code;
        PixelFormat format;
        std::size_t level0;  // bytes of an 8 × 8 level
    } cases[] = {
        {0, PixelFormat::PVRTC2, 32},
        {1, PixelFormat::PVRTC2A, 32},
        {2, PixelFormat::PVRTC4, 32},
        {3, PixelFormat::PVRTC4A, 32},
        {pvr3Channels("bgra", {8, 8, 8, 8}), PixelFormat::BGRA8888, 256},
        {pvr3Channels("rgba", {8, 8, 8, 8}), PixelFormat::RGBA8888, 256},
        {pvr3Channels("rgba", {4, 4, 4, 4}), PixelFormat::RGBA4444, 128},
        {pvr3Channels("rgba", {5, 5, 5, 1}), PixelFormat::RGB5A1, 128},
        {pvr3Channels("rgb", {5, 6, 5}), PixelFormat::RGB565, 128},
        {pvr3Channels("rgb", {8, 8, 8}), PixelFormat::RGB888, 192},
        {pvr3Channels("a", {8}), PixelFormat::A8, 64},
        {pvr3Channels("l", {8}), PixelFormat::I8, 64},
        {pvr3Channels("la", {8, 8}), PixelFormat::AI88, 128},
    };
    for (const Case& c : cases) {
        Decoded d(fixtures::pvr3(0, c.code, 8, 8, 1, {}, Bytes(c.level0, 1)));
        // A scoped enum has no stream output, so the format is printed as its number.
        ASSERT_TRUE(d.ok) << static_cast<int>(c.format);
        EXPECT_EQ(d.image->getRenderFormat(), c.format);
        EXPECT_EQ(levelLengths(d.image), (std::vector<int>{static_cast<int>(c.level0)}));
        // One byte short of level 0 is refused.
        EXPECT_FALSE(Decoded(fixtures::pvr3(0, c.code, 8, 8, 1, {}, Bytes(c.level0 - 1, 1))).ok);
    }
    // An alpha channel of zero bits is not taken for one of the known layouts, and neither is the
    // number 4 in the next check. Both files carry enough data, so size is not what refuses them.
    EXPECT_FALSE(Decoded(fixtures::pvr3(0, pvr3Channels("rgba", {8, 8, 8, 0}), 1, 1, 1, {}, Bytes(4))).ok);
    EXPECT_FALSE(Decoded(fixtures::pvr3(0, 4, 8, 8, 1, {}, Bytes(64))).ok);
}

TEST(ImagePvr, Version3HeaderFields) {
    FakeFormatSupport support;
    const std::uint64_t rgba = fixtures::pvr3Channels("rgba", {8, 8, 8, 8});

    // The first argument is the header's flag field, where 2 marks premultiplied colour. Unlike
    // the legacy header, this one settles the question, so the alpha state is reported as known.
    Decoded premultiplied(fixtures::pvr3(2, rgba, 1, 1, 1, {}, Bytes(4)));
    ASSERT_TRUE(premultiplied.ok);
    EXPECT_TRUE(premultiplied.image->isPremultipliedAlpha());
    EXPECT_TRUE(premultiplied.image->isPremultipliedAlphaKnown());
    Decoded straight(fixtures::pvr3(0, rgba, 1, 1, 1, {}, Bytes(4)));
    EXPECT_FALSE(straight.image->isPremultipliedAlpha());

    // Metadata is skipped; the levels follow the header's count.
    Decoded chain(fixtures::pvr3(0, rgba, 2, 2, 2, Bytes(12, 0xEE), sequence(20)));
    ASSERT_TRUE(chain.ok);
    EXPECT_EQ(chain.pixels(), sequence(20));
    EXPECT_EQ(levelLengths(chain.image), (std::vector<int>{16, 4}));

    // A count of zero loads the pixels but fills no level entry, so callers have to go by
    // getDataLen() and not by the level table.
    Decoded none(fixtures::pvr3(0, rgba, 2, 2, 0, {}, Bytes(16)));
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.image->getNumberOfMipmaps(), 0);
    EXPECT_EQ(none.image->getDataLen(), 16);

    // Counts past the chain's data and metadata past the file fail.
    EXPECT_FALSE(Decoded(fixtures::pvr3(0, rgba, 2, 2, 3, {}, Bytes(20))).ok);
    // The metadata size sits at byte 48, the last field of the 52-byte header. Set to 4, it claims
    // the 4 pixel bytes and leaves none for the level. Set to 0xFFFFFFFF, adding it to 52 in 32
    // bits would wrap to 51, so the reader has to compare without wrapping.
    Bytes lying = fixtures::pvr3(0, rgba, 1, 1, 1, {}, Bytes(4));
    fixtures::putLE32(lying, 48, 4);
    EXPECT_FALSE(Decoded(lying).ok);
    fixtures::putLE32(lying, 48, 0xFFFFFFFF);
    EXPECT_FALSE(Decoded(lying).ok);

    // Counts above the table's 16 entries stop there.
    Decoded many(fixtures::pvr3(0, rgba, 1, 1, 40, {}, Bytes(64)));
    // Forty levels of 4 bytes would need 160, but the file has 64, exactly 16 levels of 1 × 1. It
    // loads because the count is cut before the data is measured.
    ASSERT_TRUE(many.ok);
    EXPECT_EQ(many.image->getNumberOfMipmaps(), 16);
}

TEST(ImagePvr, PvrtcRefusedWithoutTheDevice) {
    // The same format and size load in the table test above. There is no software fallback for
    // PVRTC as there is for S3TC, so without the device the file is refused.
    FakeFormatSupport support;
    EXPECT_FALSE(Decoded(fixtures::pvr3(0, 3, 8, 8, 1, {}, Bytes(32))).ok);
}

// ---------------------------------------------------------------------------
// ETC1

TEST(ImageEtc, BlockModes) {
    // 16 pixels of 3 bytes; the decoder writes a whole block at a time.
    unsigned char out[48];
    decodeEtc1Block(kEtcIndividual.data(), out);
    // Captures the buffer by reference, so after the second decode the same helper reads the
    // second block.
    auto rgb = [&](int x, int y) { return Bytes(out + (y * 4 + x) * 3, out + (y * 4 + x) * 3 + 3); };
    // A pixel is its half's base colour plus one signed step added to all three channels. In table
    // 0, index 0 adds 2, so 17, 34, 51 become 19, 36, 53, and index 1 adds 8.
    EXPECT_EQ(rgb(0, 0), (Bytes{19, 36, 53}));
    EXPECT_EQ(rgb(0, 1), (Bytes{25, 42, 59}));
    EXPECT_EQ(rgb(2, 0), (Bytes{255, 255, 255}));  // clamped
    // Table 7 with index 3 subtracts 183: 255, 238, 221 become 72, 55, 38.
    EXPECT_EQ(rgb(3, 3), (Bytes{72, 55, 38}));

    decodeEtc1Block(kEtcDifferential.data(), out);
    // Table 1 with index 2 subtracts 5, and the blue of 0 stops at zero instead of wrapping to
    // 251.
    EXPECT_EQ(rgb(0, 0), (Bytes{77, 250, 0}));
    EXPECT_EQ(rgb(2, 1), (Bytes{87, 255, 5}));
    // The flipped block splits into top and bottom halves, so row 3 uses the bottom base. Table 2
    // with index 3 subtracts 29: 57, 255, 16 become 28, 226 and a clamped 0.
    EXPECT_EQ(rgb(1, 3), (Bytes{28, 226, 0}));
    EXPECT_EQ(rgb(3, 3), (Bytes{66, 255, 25}));
}

TEST(ImageEtc, SixBySixCutsTheEdgeBlocks) {
    // Blocks are stored in rows, two by two, covering 8 × 8 pixels. The two kinds alternate, so a
    // block read from the wrong place shows.
    const Bytes blocks = fixtures::concat(fixtures::concat(kEtcIndividual, kEtcDifferential),
                                          fixtures::concat(kEtcDifferential, kEtcIndividual));
    Decoded d(fixtures::pkm(6, 6, 8, 8, blocks));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGB888);
    // Rows are packed to the picture's 6 pixels, not to the 8 the blocks cover, or the image would
    // slant.
    EXPECT_EQ(d.image->getDataLen(), 6 * 6 * 3);
    EXPECT_EQ(pixelAt(d.image, 0, 1, 3), (Bytes{25, 42, 59}));
    EXPECT_EQ(pixelAt(d.image, 4, 0, 3), (Bytes{77, 250, 0}));
    EXPECT_EQ(pixelAt(d.image, 0, 4, 3), (Bytes{77, 250, 0}));
    // Pixel (5, 5) is pixel (1, 1) of the fourth block: left half, index 0, hence the base plus 2.
    EXPECT_EQ(pixelAt(d.image, 5, 5, 3), (Bytes{19, 36, 53}));
    EXPECT_EQ(d.image->getNumberOfMipmaps(), 0);
}

TEST(ImageEtc, Rgb565OutputAndPixelSizes) {
    Bytes out(4 * 4 * 2);
    ASSERT_EQ(decodeEtc1Image(kEtcIndividual.data(), out.data(), 4, 4, 2, 8), 0);
    // The first pixel is (19, 36, 53). Cut to 5, 6 and 5 bits it is 2, 9 and 6, which packs to
    // 0x1126 and is stored with the low byte first.
    EXPECT_EQ(out[0], 0x26);
    EXPECT_EQ(out[1], 0x11);
    // Pixel sizes of 2 and 3 bytes are what the decoder writes. The buffer has 32 bytes where 4
    // bytes a pixel would need 64, so the refusal has to come before the first write.
    EXPECT_EQ(decodeEtc1Image(kEtcIndividual.data(), out.data(), 4, 4, 4, 16), -1);
}

TEST(ImageEtc, HeaderRules) {
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"encoded width 3 above", fixtures::pkm(1, 4, 4, 4, kEtcIndividual), true},
        {"encoded width 4 above", fixtures::pkm(4, 4, 8, 4, fixtures::repeat(kEtcIndividual, 2)), false},
        {"encoded height below", fixtures::pkm(4, 4, 4, 3, kEtcIndividual), false},
        {"format 1", fixtures::pkm(4, 4, 4, 4, kEtcIndividual, 1), false},
        {"zero width", fixtures::pkm(0, 4, 0, 4, kEtcIndividual), false},
        {"blocks missing", fixtures::pkm(8, 4, 8, 4, kEtcIndividual), false},
    };
    // The encoded size may exceed the real one by at most 3, the padding up to a whole block: 1 to
    // 4 passes, 4 to 8 fails even with both blocks present. 8 × 4 needs two blocks, so one is too
    // few.
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.file).ok, c.ok) << c.name;
}

// ---------------------------------------------------------------------------
// S3TC

TEST(ImageS3tc, Dxt1ColourModes) {
    // One word per pixel; the 4 passed to the decoder is the row length in pixels, which makes the
    // block fill the vector exactly.
    std::vector<std::uint32_t> out(16);
    // c0 <= c1: three colours and transparent black.
    decodeS3tcBlock(dxt1(0x001F, 0xF800, 3 | (2 << 2) | (0 << 4) | (1 << 6)).data(), out.data(), 4, S3tcKind::DXT1);
    // The indices run 3, 2, 0, 1 along the first row, so each table entry is seen once. Index 2 is
    // the midpoint here: (0 + 248) / 2 = 124.
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(blockPixel(out, 1, 0), (Bytes{124, 0, 124, 255}));
    EXPECT_EQ(blockPixel(out, 2, 0), (Bytes{0, 0, 248, 255}));
    EXPECT_EQ(blockPixel(out, 3, 0), (Bytes{248, 0, 0, 255}));
    // c0 > c1: four colours, all opaque.
    decodeS3tcBlock(dxt1(0xF800, 0x001F, 3 | (2 << 2)).data(), out.data(), 4, S3tcKind::DXT1);
    // Exact thirds of 248 would be 82 and 165. The decoder's approximation gives 81 and 162, so
    // replacing its arithmetic with a true division would fail here.
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{81, 0, 162, 255}));
    EXPECT_EQ(blockPixel(out, 1, 0), (Bytes{162, 0, 81, 255}));
    // Green keeps its top bits in the low ones.
    decodeS3tcBlock(dxt1(0x07E0, 0, 0).data(), out.data(), 4, S3tcKind::DXT1);
    // Six-bit green 63 shifts to 252 and the filled low bits make it 255, whereas five-bit red and
    // blue end at 248.
    EXPECT_EQ(blockPixel(out, 3, 3), (Bytes{0, 255, 0, 255}));
}

TEST(ImageS3tc, Dxt3AndDxt5Alpha) {
    std::vector<std::uint32_t> out(16);
    // DXT3 stores 4 bits of alpha per pixel, low half of the byte first. 0x8F gives pixel 0 the
    // value 15 and pixel 1 the value 8, widened by 17 to 255 and 136.
    Bytes dxt3 = fixtures::concat(Bytes{0x8F, 0, 0, 0, 0, 0, 0, 0}, dxt1(0x001F, 0xF800, 3));
    decodeS3tcBlock(dxt3.data(), out.data(), 4, S3tcKind::DXT3);
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{162, 0, 81, 255}));  // four-colour mode even with c0 <= c1
    EXPECT_EQ(blockPixel(out, 1, 0)[3], 136);
    EXPECT_EQ(blockPixel(out, 2, 0)[3], 0);

    // The first alpha endpoint is not above the second, so five steps lie between them and indices
    // 6 and 7 mean 0 and 255. Indices are 3 bits from the lowest up: 0xB7 holds 7, then 6, then
    // the lower bits of 2. Index 2 is (4 × 0 + 255) / 5 = 51.
    Bytes sixValues = fixtures::concat(Bytes{0, 255, 0xB7, 0, 0, 0, 0, 0}, dxt1(0, 0, 0));
    decodeS3tcBlock(sixValues.data(), out.data(), 4, S3tcKind::DXT5);
    EXPECT_EQ(blockPixel(out, 0, 0)[3], 255);  // index 7
    EXPECT_EQ(blockPixel(out, 1, 0)[3], 0);    // index 6
    EXPECT_EQ(blockPixel(out, 2, 0)[3], 51);   // index 2
    EXPECT_EQ(blockPixel(out, 3, 0)[3], 0);    // index 0: first endpoint
    // With the first endpoint above the second there are seven steps and no fixed values: index 2
    // is 6 × 255 / 7, cut to 218. Pixel 1 has index 0, the first endpoint.
    Bytes eightValues = fixtures::concat(Bytes{255, 0, 2, 0, 0, 0, 0, 0}, dxt1(0, 0, 0));
    decodeS3tcBlock(eightValues.data(), out.data(), 4, S3tcKind::DXT5);
    EXPECT_EQ(blockPixel(out, 0, 0)[3], 218);
    EXPECT_EQ(blockPixel(out, 1, 0)[3], 255);
}

TEST(ImageS3tc, SoftwareDecodedMipmapChain) {
    // No format is kept, which forces the software decoder.
    FakeFormatSupport support;
    const Bytes red = dxt1(0xF800, 0xF800, 0);
    const Bytes blue = dxt1(0x001F, 0x001F, 0);
    // 8 × 8, 4 × 4, 2 × 2 and 1 × 1 levels: 4 + 1 + 1 + 1 blocks.
    const Bytes payload = fixtures::concat(fixtures::repeat(red, 4), fixtures::repeat(blue, 3));
    Decoded d(fixtures::dds(8, 8, 4, "DXT1", payload));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(d.image->isCompressed());
    // Sizes are those of the decoded RGBA pixels, 4 bytes each, and no longer those of the blocks.
    EXPECT_EQ(d.image->getDataLen(), 256 + 64 + 16 + 4);
    EXPECT_EQ(levelLengths(d.image), (std::vector<int>{256, 64, 16, 4}));
    EXPECT_EQ(pixelAt(d.image, 7, 7, 4), (Bytes{248, 0, 0, 255}));
    // Level 1 is blue just if the reader moved on by the four blocks of level 0, 32 bytes.
    const unsigned char* level1 = d.image->getMipmaps()[1].address;
    EXPECT_EQ(Bytes(level1, level1 + 4), (Bytes{0, 0, 248, 255}));
    // Levels below 4 × 4 hold no whole block and stay transparent black.
    const unsigned char* level2 = d.image->getMipmaps()[2].address;
    // The 20 bytes span both small levels, 16 and 4, which lie next to each other in the buffer.
    EXPECT_EQ(Bytes(level2, level2 + 20), Bytes(20, 0));

    // A count of 0 means one level.
    Decoded single(fixtures::dds(4, 4, 0, "DXT1", red));
    ASSERT_TRUE(single.ok);
    EXPECT_EQ(levelLengths(single.image), (std::vector<int>{64}));
}

TEST(ImageS3tc, PartialBlocksAreSkippedAtTheirRealPlace) {
    FakeFormatSupport support;
    // 6 × 8: two blocks per row in the file, one whole block per row decoded.
    const Bytes red = dxt1(0xF800, 0xF800, 0);
    const Bytes blue = dxt1(0x001F, 0x001F, 0);
    const Bytes green = dxt1(0x07E0, 0x07E0, 0);
    Decoded d(
        fixtures::dds(6, 8, 1, "DXT1", fixtures::concat(fixtures::concat(red, green), fixtures::concat(blue, green))));
    ASSERT_TRUE(d.ok);
    // The green blocks belong to the cut right column. If the reader did not step over them, the
    // block at (0, 4) would come out green instead of blue.
    EXPECT_EQ(pixelAt(d.image, 0, 0, 4), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(d.image, 0, 4, 4), (Bytes{0, 0, 248, 255}));
    // Columns 4 and 5 are not covered by a whole block and keep the cleared value.
    EXPECT_EQ(pixelAt(d.image, 5, 0, 4), (Bytes{0, 0, 0, 0}));
}

TEST(ImageS3tc, KeptCompressedWhenTheDeviceTakesIt) {
    FakeFormatSupport support({PixelFormat::S3TC_DXT5});
    // A DXT5 block is 16 bytes. 8 × 8 takes four of them, and 4 × 4, 2 × 2 and 1 × 1 take one
    // each, since a kept level is counted in whole blocks.
    const Bytes payload = sequence(16 * 4 + 16 + 16 + 16);
    Decoded d(fixtures::dds(8, 8, 4, "DXT5", payload));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::S3TC_DXT5);
    // The kept bytes equal the file's payload, so nothing is reordered or decoded on the way.
    EXPECT_EQ(d.pixels(), payload);
    EXPECT_EQ(levelLengths(d.image), (std::vector<int>{64, 16, 16, 16}));
    EXPECT_EQ(levelOffsets(d.image), (std::vector<long>{0, 64, 80, 96}));
    // The other codes are still decoded.
    Decoded dxt3(fixtures::dds(4, 4, 1, "DXT3", Bytes(16)));
    EXPECT_EQ(dxt3.image->getRenderFormat(), PixelFormat::RGBA8888);
}

TEST(ImageS3tc, HeaderRefusals) {
    FakeFormatSupport support;
    EXPECT_FALSE(Decoded(fixtures::dds(4, 4, 1, "DXT2", Bytes(16))).ok);
    // Four blocks of 8 bytes are needed and 24 bytes hold three.
    EXPECT_FALSE(Decoded(fixtures::dds(8, 8, 1, "DXT1", Bytes(24))).ok);
    EXPECT_FALSE(Decoded(fixtures::dds(8, 8, 2, "DXT1", Bytes(32))).ok);  // level 1 missing
    EXPECT_FALSE(Decoded(fixtures::dds(0, 4, 1, "DXT1", Bytes(8))).ok);
    // The right first four bytes with no complete header behind them.
    EXPECT_FALSE(Decoded(Bytes{'D', 'D', 'S', ' ', 0}).ok);
}

// ---------------------------------------------------------------------------
// ATC

TEST(ImageAtitc, ColourModes) {
    std::vector<std::uint32_t> out(16);
    // The first endpoint has 5 bits per channel, because its top bit is the mode flag, so red is
    // 0x7C00 here and not 0xF800. The second endpoint is ordinary 5-6-5.
    decodeAtitcBlock(dxt1(0x7C00, 0x001F, 0 | (1 << 2) | (2 << 4) | (3 << 6)).data(), out.data(), 4, AtitcKind::RGB);
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{248, 0, 0, 255}));
    // Unlike in DXT1, the indices run in order from one endpoint to the other: 0 is the first, 3
    // the second, with the two blends between them.
    EXPECT_EQ(blockPixel(out, 1, 0), (Bytes{162, 0, 81, 255}));
    EXPECT_EQ(blockPixel(out, 2, 0), (Bytes{81, 0, 162, 255}));
    EXPECT_EQ(blockPixel(out, 3, 0), (Bytes{0, 0, 248, 255}));

    // Mode flag set: transparent black, c0 - c1 / 4 (stopping at zero), c0, c1.
    decodeAtitcBlock(dxt1(0x8000 | 0x7C00, 0xF81F, 0 | (1 << 2) | (2 << 4) | (3 << 6)).data(), out.data(), 4,
                     AtitcKind::RGB);
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{0, 0, 0, 0}));
    // Red is 248 - 62 = 186. Blue would be 0 - 62 and stops at zero.
    EXPECT_EQ(blockPixel(out, 1, 0), (Bytes{186, 0, 0, 255}));
    EXPECT_EQ(blockPixel(out, 2, 0), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(blockPixel(out, 3, 0), (Bytes{248, 0, 248, 255}));

    // The first endpoint's green comes from bits 4 to 9.
    decodeAtitcBlock(dxt1(0x03F0, 0, 0).data(), out.data(), 4, AtitcKind::RGB);
    // Bit 4 counts for both channels. Bits 4 to 9 give green 63, widened to 255, and the low five
    // bits give blue 16, hence 128.
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{0, 255, 128, 255}));

    // The alpha half is read as in DXT3: the second 4-bit value, 8, becomes 136. The interpolated
    // kind further down follows DXT5, where index 2 between 0 and 255 is 51.
    Bytes explicitAlpha = fixtures::concat(Bytes{0x8F, 0, 0, 0, 0, 0, 0, 0}, dxt1(0x7C00, 0, 0));
    decodeAtitcBlock(explicitAlpha.data(), out.data(), 4, AtitcKind::EXPLICIT_ALPHA);
    EXPECT_EQ(blockPixel(out, 0, 0), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(blockPixel(out, 1, 0), (Bytes{248, 0, 0, 136}));
    Bytes interpolated = fixtures::concat(Bytes{0, 255, 0xB7, 0, 0, 0, 0, 0}, dxt1(0x7C00, 0, 0));
    decodeAtitcBlock(interpolated.data(), out.data(), 4, AtitcKind::INTERPOLATED_ALPHA);
    EXPECT_EQ(blockPixel(out, 2, 0), (Bytes{248, 0, 0, 51}));
}

TEST(ImageAtitc, LevelsSkipTheKeyValuesAndSizeWords) {
    const Bytes red = dxt1(0x7C00, 0, 0);
    const Bytes blue = dxt1(0x001F, 0, 0);
    const Bytes file = fixtures::ktx(0x8C92, 4, 4, 2, Bytes(8, 0xEE), {red, blue});
    {
        // The inner scope ends this fake before the next one is installed, so the same file is
        // read under two different devices.
        FakeFormatSupport support;
        Decoded d(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getFileType(), Image::Format::ATITC);
        EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(levelLengths(d.image), (std::vector<int>{64, 16}));
        EXPECT_EQ(pixelAt(d.image, 3, 3, 4), (Bytes{248, 0, 0, 255}));
        // A 2 × 2 level has no whole block.
        const unsigned char* level1 = d.image->getMipmaps()[1].address;
        EXPECT_EQ(Bytes(level1, level1 + 16), Bytes(16, 0));
    }
    {
        FakeFormatSupport support({PixelFormat::ATC_RGB});
        Decoded d(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::ATC_RGB);
        // The kept data runs from the first block to the end of the file, including the 4-byte
        // size word before level 1. That is why level 1 starts at 12 and not at 8.
        EXPECT_EQ(d.image->getDataLen(), 8 + 4 + 8);
        EXPECT_EQ(levelOffsets(d.image), (std::vector<long>{0, 12}));
        EXPECT_EQ(levelLengths(d.image), (std::vector<int>{8, 8}));
        EXPECT_EQ(Bytes(d.image->getData(), d.image->getData() + 8), red);
    }
}

TEST(ImageAtitc, FormatsAndRefusals) {
    FakeFormatSupport support;
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"explicit alpha", fixtures::ktx(0x8C93, 4, 4, 1, {}, {Bytes(16)}), true},
        {"interpolated alpha", fixtures::ktx(0x87EE, 4, 4, 1, {}, {Bytes(16)}), true},
        {"count 0 still has level 0", fixtures::ktx(0x8C92, 4, 4, 0, {}, {Bytes(8)}), true},
        {"unknown format", fixtures::ktx(0x8C94, 4, 4, 1, {}, {Bytes(16)}), false},
        {"level 0 short", fixtures::ktx(0x87EE, 4, 4, 1, {}, {Bytes(15)}), false},
        {"second level missing", fixtures::ktx(0x8C92, 4, 4, 2, {}, {Bytes(8)}), false},
        {"zero height", fixtures::ktx(0x8C92, 4, 0, 1, {}, {Bytes(8)}), false},
    };
    // Blocks with alpha take 16 bytes and those without take 8, so 15 bytes are one short. A 2 × 2
    // second level would still need a whole block of its own.
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.file).ok, c.ok) << c.name;

    Bytes hugeKeyValues = fixtures::ktx(0x8C92, 4, 4, 1, Bytes(8), {Bytes(8)});
    // The key-value size is the last field of the 64-byte header. 64 + 0xFFFFFFF0 wraps to 48 in
    // 32 bits, which would point back into the file, so the sum must not be taken that way.
    fixtures::putLE32(hugeKeyValues, 60, 0xFFFFFFF0);
    EXPECT_FALSE(Decoded(hugeKeyValues).ok);
}

// ---------------------------------------------------------------------------
// TGA

TEST(ImageTga, TrueColourRowsAndChannels) {
    // TGA stores blue first. The values all differ, so the expected list shows both the channel
    // swap and the row order.
    const Bytes bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Decoded topFirst(fixtures::tga(2, 2, 2, 24, 0x20, bgr));
    ASSERT_TRUE(topFirst.ok);
    EXPECT_EQ(topFirst.image->getFileType(), Image::Format::TGA);
    EXPECT_EQ(topFirst.image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(topFirst.image->isPremultipliedAlpha());
    EXPECT_EQ(topFirst.pixels(), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // Stored bottom row first (descriptor bit 5 clear), as most files are:
    // the image still hands out its top row first.
    Decoded bottomFirst(fixtures::tga(2, 2, 2, 24, 0, bgr));
    ASSERT_TRUE(bottomFirst.ok);
    EXPECT_EQ(bottomFirst.pixels(), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(ImageTga, RunLengthPackets) {
    // The top bit of a packet's first byte marks a run and the low seven bits hold the length less
    // one: 0x83 repeats one pixel four times. 0x03 in the next file announces four separate
    // pixels.
    Decoded run(fixtures::tga(10, 4, 1, 32, 0, {0x83, 1, 2, 3, 4}));
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(run.pixels(), fixtures::repeat({3, 2, 1, 4}, 4));

    Decoded raw(fixtures::tga(10, 4, 1, 24, 0, {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_TRUE(raw.ok);
    EXPECT_EQ(raw.pixels(), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    Decoded mixed(fixtures::tga(10, 2, 2, 24, 0x20, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(mixed.ok);
    // The run fills the first stored row and the raw packet the second, so the reversed file below
    // yields the same rows swapped.
    EXPECT_EQ(mixed.pixels(), (Bytes{3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
    // Run-length rows stored bottom first are reversed too.
    Decoded bottomUp(fixtures::tga(10, 2, 2, 24, 0, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(bottomUp.ok);
    EXPECT_EQ(bottomUp.pixels(), (Bytes{6, 5, 4, 9, 8, 7, 3, 2, 1, 3, 2, 1}));

    // A packet running past the last pixel stops there.
    Decoded overlong(fixtures::tga(10, 2, 1, 24, 0, {0x85, 1, 2, 3}));
    // 0x85 announces six pixels for a picture of two. The surplus is dropped without being written
    // and the file still loads.
    ASSERT_TRUE(overlong.ok);
    EXPECT_EQ(overlong.pixels(), (Bytes{3, 2, 1, 3, 2, 1}));
}

TEST(ImageTga, TypesDepthsAndStatus) {
    // Checks each file twice: status is what the TGA reader reports, ok and format what Image
    // makes of it. They differ for 8-bit true colour and 16-bit grey, which the reader loads but
    // Image has no pixel format for.
    struct Case {
        const char* name;
        Bytes file;
        int status;
        bool ok;
        PixelFormat format;
    } cases[] = {
        {"grey", fixtures::tga(3, 2, 1, 8, 0, {7, 9}), TGA_OK, true, PixelFormat::I8},
        {"16-bit true colour", fixtures::tga(2, 1, 1, 16, 0, {0x34, 0x12}), TGA_OK, true, PixelFormat::RGB5A1},
        {"8-bit true colour", fixtures::tga(2, 2, 1, 8, 0, {1, 2}), TGA_OK, false, PixelFormat::NONE},
        {"16-bit grey", fixtures::tga(3, 1, 1, 16, 0, {1, 2}), TGA_OK, false, PixelFormat::NONE},
        {"colour-mapped", fixtures::tga(1, 1, 1, 8, 0, {0}), TGA_COLOR_MAPPED, false, PixelFormat::NONE},
        {"run-length colour-mapped", fixtures::tga(9, 1, 1, 8, 0, {0}), TGA_UNSUPPORTED_TYPE, false, PixelFormat::NONE},
        {"short pixels", fixtures::tga(2, 2, 2, 32, 0, Bytes(15)), TGA_SHORT_DATA, false, PixelFormat::NONE},
        {"run-length stream cut short", fixtures::tga(10, 4, 1, 24, 0, {0x81, 1, 2, 3, 0x01, 4, 5, 6}), TGA_SHORT_DATA,
         false, PixelFormat::NONE},
        {"run-length pixel cut short", fixtures::tga(10, 4, 1, 24, 0, {0x83, 1, 2}), TGA_SHORT_DATA, false,
         PixelFormat::NONE},
        {"negative width", fixtures::tga(2, -2, 1, 24, 0, Bytes(6)), TGA_BAD_HEADER_OR_MEMORY, false,
         PixelFormat::NONE},
        {"zero height", fixtures::tga(2, 2, 0, 24, 0, Bytes(6)), TGA_BAD_HEADER_OR_MEMORY, false, PixelFormat::NONE},
        {"zero depth", fixtures::tga(2, 2, 2, 0, 0, {}), TGA_BAD_HEADER_OR_MEMORY, false, PixelFormat::NONE},
        {"header short", Bytes(17, 0), TGA_BAD_HEADER_OR_MEMORY, false, PixelFormat::NONE},
    };
    for (const Case& c : cases) {
        TgaImage* record = loadTgaFromBuffer(c.file.data(), static_cast<ssize_t>(c.file.size()));
        // A bad file still gives a record, which carries the status and has to be freed like a
        // good one.
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->status, c.status) << c.name;
        freeTgaImage(record);
        Decoded d(c.file);
        EXPECT_EQ(d.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(d.image->getRenderFormat(), c.format) << c.name;
        }
    }
    // With no buffer there is no record at all, so callers have to test the pointer before they
    // read the status.
    EXPECT_EQ(loadTgaFromBuffer(nullptr, 10), nullptr);
}

TEST(ImageTga, FlipSwapsRowsAndClearsTheFlag) {
    const Bytes file = fixtures::tga(3, 1, 3, 8, 0x20, {1, 2, 3});
    TgaImage* record = loadTgaFromBuffer(file.data(), static_cast<ssize_t>(file.size()));
    ASSERT_EQ(record->status, TGA_OK);
    // The file is stored top first, so the flag is set by hand to ask for a flip. The three
    // one-byte rows 1, 2, 3 come back as 3, 2, 1, the middle one staying in place.
    record->flipped = 1;
    flipTgaImage(record);
    EXPECT_EQ(record->flipped, 0);
    EXPECT_EQ(Bytes(record->imageData, record->imageData + 3), (Bytes{3, 2, 1}));
    freeTgaImage(record);
}

namespace {

// A picture as TGA files from other tools hold it: an identification field
// and a colour map may come before the pixels, rows are stored bottom first
// unless descriptor bit 5 is set, right to left when bit 4 is, and 16-bit
// pixels are one little-endian word A RRRRR GGGGG BBBBB. Everything here is
// written from the format's definition, not from the reader.
struct TgaPixel {
    // Channels are held at the depth of the file: 0 to 255 for 24 and 32 bits, 0 to 31 with an
    // alpha of 0 or 1 for 16 bits.
    int r, g, b, a;
    bool operator==(const TgaPixel&) const = default;
};

// GoogleTest finds this by the argument's namespace, so it has to stay next to TgaPixel. Without
// it a mismatch prints raw bytes.
void PrintTo(const TgaPixel& p, std::ostream* os) {
    *os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// The cases fill this by position, so the order of the members is part of their meaning.
struct TgaLayout {
    std::uint8_t type = 2;  // 2 true colour, 10 run-length true colour
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0;
    std::string id = {};  // the identification field
    int mapEntries = 0;   // a colour map of this many entries, unused by the pixels
    int mapEntryBits = 24;
};

Bytes storedPixel(const TgaPixel& p, int depth) {
    if (depth == 16) {
        // With alpha 1 and red 31 alone the word is 0x8000 | 0x7C00 = 0xFC00, stored as 0x00,
        // 0xFC.
        const unsigned word = (static_cast<unsigned>(p.a) << 15) | (static_cast<unsigned>(p.r) << 10) |
                              (static_cast<unsigned>(p.g) << 5) | static_cast<unsigned>(p.b);
        return {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
    }
    Bytes out = {static_cast<unsigned char>(p.b), static_cast<unsigned char>(p.g), static_cast<unsigned char>(p.r)};
    if (depth == 32) out.push_back(static_cast<unsigned char>(p.a));
    return out;
}

// Works in two passes. The first lists the pixels in the order the descriptor asks for; the second
// writes header, identification, colour map and pixels. The picture itself is given top row first,
// left to right, so it doubles as the expected result.
Bytes tgaOf(const std::vector<TgaPixel>& picture, int width, int height, const TgaLayout& layout) {
    std::vector<Bytes> stored;
    for (int row = 0; row < height; ++row) {
        // With bit 5 clear and a height of 2, the first stored row is y = 1, the bottom one.
        const int y = (layout.descriptor & 0x20) ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const int x = (layout.descriptor & 0x10) ? width - 1 - column : column;
            stored.push_back(storedPixel(picture[static_cast<std::size_t>(y * width + x)], layout.depth));
        }
    }
    Bytes file(18, 0);
    file[0] = static_cast<unsigned char>(layout.id.size());
    file[1] = layout.mapEntries > 0 ? 1 : 0;
    file[2] = layout.type;
    // The entry count is a little-endian pair: 300 becomes 0x2C, 0x01. The map's length in bytes
    // rounds an entry up to whole bytes, so three 15-bit entries take 6.
    file[5] = static_cast<unsigned char>(layout.mapEntries & 0xFF);
    file[6] = static_cast<unsigned char>(layout.mapEntries >> 8);
    file[7] = static_cast<unsigned char>(layout.mapEntries > 0 ? layout.mapEntryBits : 0);
    // Just the low byte of each dimension is written, so pictures must stay within 255 pixels a
    // side.
    file[12] = static_cast<unsigned char>(width);
    file[14] = static_cast<unsigned char>(height);
    file[16] = layout.depth;
    file[17] = layout.descriptor;
    // A byte at a time: GCC 12's optimiser wrongly warns that a range
    // insert of the text overruns the header.
    for (const char c : layout.id) file.push_back(static_cast<unsigned char>(c));
    // Entries of a byte that no pixel of the pictures below uses.
    file.insert(file.end(), static_cast<std::size_t>(layout.mapEntries * ((layout.mapEntryBits + 7) / 8)), 0xEE);
    // No step in the loop header: each branch moves i on by the pixels it has written.
    for (std::size_t i = 0; i < stored.size();) {
        if (layout.type != 10) {
            file.insert(file.end(), stored[i].begin(), stored[i].end());
            ++i;
            continue;
        }
        // Runs of equal pixels as run packets, the others one raw packet each.
        std::size_t run = 1;
        while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i]) ++run;
        // Lengths are stored less one, so the limit of 128 gives 0xFF. A single pixel becomes a
        // raw packet of one, header 0. Runs are sought in the flat list and may cross from one row
        // into the next.
        file.push_back(static_cast<unsigned char>(run > 1 ? 0x80 | (run - 1) : 0));
        file.insert(file.end(), stored[i].begin(), stored[i].end());
        i += run;
    }
    return file;
}

// The decoded image read back into pixels: RGB888 and RGBA8888 bytes, or
// the native-order RGB5A1 words GL takes (R in the top 5 bits, alpha in the
// lowest).
std::vector<TgaPixel> pictureOf(const Image* image) {
    std::vector<TgaPixel> out;
    const unsigned char* data = image->getData();
    const std::size_t count = static_cast<std::size_t>(image->getWidth()) * image->getHeight();
    for (std::size_t i = 0; i < count; ++i) {
        switch (image->getRenderFormat()) {
            // There is no alpha channel, so 255 is filled in; the expected pictures do the same
            // for 24-bit files.
            case PixelFormat::RGB888: out.push_back({data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255}); break;
            case PixelFormat::RGBA8888:
                out.push_back({data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]});
                break;
            case PixelFormat::RGB5A1: {
                std::uint16_t word = 0;
                // Copied instead of cast, so the byte pointer needs no alignment for 16-bit reads.
                std::memcpy(&word, data + i * 2, 2);
                out.push_back({(word >> 11) & 31, (word >> 6) & 31, (word >> 1) & 31, word & 1});
                break;
            }
            // Records a failure and returns what has been read so far, so the caller's comparison
            // fails as well.
            default: ADD_FAILURE() << "unexpected render format"; return out;
        }
    }
    return out;
}

}  // namespace

TEST(ImageTga, FilesFromOtherToolsGiveTheirPicture) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    // Every pixel differs from its neighbours, so a shift, a mirror or a
    // flip shows; two equal pixels give the run-length form a run.
    std::vector<TgaPixel> full, fiveBit;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            full.push_back({10 + x * 50, 20 + y * 100, 200 - x * 30 - y * 7, 255 - x - y * 3});
            // The remainders keep colours within five bits and alpha within one.
            fiveBit.push_back({(3 + x * 9) % 32, (5 + y * 13) % 32, (1 + x * 7 + y * 11) % 32, (x + y) % 2});
        }
    }
    // The equal pairs are side by side in one row, so they stay neighbours, and a run, when the
    // file is written right to left.
    full[1] = full[0];
    fiveBit[4] = fiveBit[3];
    // 255 is the most the one-byte length field can announce.
    const std::string longId(255, 'i');
    // The low four bits of the descriptor count the alpha bits: 0x38 is top first (0x20), right to
    // left (0x10) and 8 bits of alpha. The 16-bit files 0x21 and 0x20 differ in that count alone.
    const struct Case {
        const char* name;
        TgaLayout layout;
        PixelFormat format;
        bool opaque;  // no alpha bits in the descriptor: every pixel is opaque
    } cases[] = {
        {"bottom first", {2, 24, 0x00}, PixelFormat::RGB888, false},
        {"top first", {2, 24, 0x20}, PixelFormat::RGB888, false},
        {"right to left, bottom first", {2, 24, 0x10}, PixelFormat::RGB888, false},
        {"right to left, top first", {2, 32, 0x38}, PixelFormat::RGBA8888, false},
        {"run-length right to left", {10, 32, 0x18}, PixelFormat::RGBA8888, false},
        {"identification field", {2, 24, 0x20, "made by another tool"}, PixelFormat::RGB888, false},
        {"colour map", {2, 32, 0x28, "", 5, 24}, PixelFormat::RGBA8888, false},
        {"longest field, 15-bit map, run-length", {10, 24, 0x00, longId, 3, 15}, PixelFormat::RGB888, false},
        {"colour map of 32-bit entries", {2, 24, 0x30, "", 300, 32}, PixelFormat::RGB888, false},
        {"16-bit with an alpha bit", {2, 16, 0x21}, PixelFormat::RGB5A1, false},
        {"16-bit without alpha bits", {2, 16, 0x20}, PixelFormat::RGB5A1, true},
        {"16-bit run-length right to left", {10, 16, 0x11, "x", 2, 16}, PixelFormat::RGB5A1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the expected alpha is adjusted below. The file has to be built before
        // that, so that it stores the original alpha bits and the reader must override them
        // itself.
        std::vector<TgaPixel> picture = c.layout.depth == 16 ? fiveBit : full;
        Decoded decoded(tgaOf(picture, kWidth, kHeight, c.layout));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.image->getRenderFormat(), c.format);
        // Fatal, since pictureOf takes its pixel count from these two values.
        ASSERT_EQ(decoded.image->getWidth(), kWidth);
        ASSERT_EQ(decoded.image->getHeight(), kHeight);
        for (TgaPixel& p : picture) {
            if (c.opaque) p.a = 1;
            if (c.layout.depth == 24) p.a = 255;
        }
        EXPECT_EQ(pictureOf(decoded.image), picture);
    }
}

// A version-2 file ends in a footer: the extension area's offset, the
// developer area's, and "TRUEVISION-XFILE." with its terminator. The area
// starts with its size (495) and holds the attributes type at byte 494.
Bytes withFooter(Bytes file, std::uint32_t extensionOffset) {
    fixtures::appendLE32(file, extensionOffset);
    fixtures::appendLE32(file, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the terminating zero, so 18 bytes are written and the footer comes to 4 + 4 +
    // 18 = 26.
    file.insert(file.end(), signature, signature + sizeof(signature));
    return file;
}

// The area has its full 495 bytes whatever areaSize claims, which lets a case announce 494 without
// cutting the data.
Bytes withExtensionArea(Bytes file, int attributesType, std::uint16_t areaSize = 495) {
    // Taken before the area is appended, so it is the place where the area will begin.
    const auto offset = static_cast<std::uint32_t>(file.size());
    Bytes area(495, 0);
    fixtures::putLE16(area, 0, areaSize);
    area[494] = static_cast<unsigned char>(attributesType);
    return withFooter(fixtures::concat(file, area), offset);
}

// The descriptor counts an alpha bit in 16-bit pixels; an extension area
// may say those bits hold no alpha (attributes type 0; 1, undefined data
// that may be ignored; 2, undefined data to keep), and then every pixel is
// opaque. Without a whole area the descriptor alone decides.
TEST(ImageTga, TheExtensionAreaSaysWhetherTheTopBitIsAlpha) {
    // Alpha bit clear on every pixel but one: as alpha, a nearly invisible
    // picture.
    std::vector<TgaPixel> picture = {{31, 0, 0, 0}, {0, 31, 0, 0}, {0, 0, 31, 1}, {7, 9, 11, 0}};
    // 0x21 is top row first with one alpha bit; the extension area is tested against that claim.
    const TgaLayout layout{2, 16, 0x21};
    const Bytes plain = tgaOf(picture, 2, 2, layout);
    // In the case past the end, the offset points at the footer, where 26 bytes remain and not
    // 495. In the one inside the header, 4 + 495 still lies within the file because zeros were
    // added, so the length alone does not turn it away.
    const struct Case {
        const char* name;
        Bytes file;
        bool opaque;
    } cases[] = {
        {"no alpha data (0)", withExtensionArea(plain, 0), true},
        {"undefined data to ignore (1)", withExtensionArea(plain, 1), true},
        {"undefined data to keep (2)", withExtensionArea(plain, 2), true},
        {"useful alpha (3)", withExtensionArea(plain, 3), false},
        {"premultiplied alpha (4)", withExtensionArea(plain, 4), false},
        {"run-length, no alpha data", withExtensionArea(tgaOf(picture, 2, 2, {10, 16, 0x21}), 0), true},
        {"no footer", plain, false},
        {"footer without an area", withFooter(plain, 0), false},
        {"area past the end", withFooter(plain, static_cast<std::uint32_t>(plain.size())), false},
        {"area offset inside the header", withFooter(fixtures::concat(plain, Bytes(495, 0)), 4), false},
        {"area shorter than its fields", withExtensionArea(plain, 0, 494), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded decoded(c.file);
        ASSERT_TRUE(decoded.ok);
        std::vector<TgaPixel> expected = picture;
        // Colours have to survive unchanged; the area affects the alpha bit alone.
        for (TgaPixel& p : expected) {
            if (c.opaque) p.a = 1;
        }
        EXPECT_EQ(pictureOf(decoded.image), expected);
    }
}

TEST(ImageTga, FieldsRunningPastTheFileAreShortData) {
    // Four equal pixels, so the run-length file holds a single run packet after its map.
    const std::vector<TgaPixel> picture(4, TgaPixel{1, 2, 3, 4});
    Bytes idCut = tgaOf(picture, 2, 2, {2, 24, 0x20, std::string(40, 'i')});
    // Leaves 30 of the 40 identification bytes behind the 18-byte header.
    idCut.resize(18 + 30);
    Bytes mapCut = tgaOf(picture, 2, 2, {10, 24, 0x20, "", 200, 24});
    // 200 entries of 3 bytes make 600, so the map is one byte short.
    mapCut.resize(18 + 599);
    Bytes pixelsCut = tgaOf(picture, 2, 2, {2, 24, 0x20, "id", 2, 16});
    pixelsCut.pop_back();
    for (const Bytes& file : {idCut, mapCut, pixelsCut}) {
        TgaImage* record = loadTgaFromBuffer(file.data(), static_cast<ssize_t>(file.size()));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->status, TGA_SHORT_DATA);
        // No pixel buffer may be handed out with this status, though the record itself still has
        // to be freed.
        EXPECT_EQ(record->imageData, nullptr);
        freeTgaImage(record);
    }
}

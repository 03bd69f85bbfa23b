// Hostile input for every image decoder: each fixture cut at every length,
// sizes crafted to overflow or exhaust memory, and offsets that point past
// the data. Each must fail cleanly (the sanitizers catch any overread).
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ZipUtils.h"
#include "render/ImageTestSupport.h"
#include "render/render_fixtures.h"
#include "support/ImageFixtures.h"

using namespace engine;
using fixtures::Bytes;
using image_test::Decoded;
using image_test::FakeFormatSupport;

namespace {

// The fixture constructor installs these same four words as the decoding key and the masked ccz
// fixtures are masked with them, so the two uses must stay in step: a different word in either
// place would stop the intact masked file from decoding.
const std::uint32_t kHostileKey[4] = {0x0badf00du, 0xdeadbeefu, 0x12345678u, 0x9abcdef0u};

// One named input. The name is more than a label for failure messages: the tests search it for
// "pvrtc" and "without a key" to decide how to treat the entry, so renaming a fixture can change
// what is checked.
struct Fixture {
    std::string name;
    Bytes bytes;
    // JPEG and TIFF data that ends early decodes as far as it goes.
    bool cutsMayDecode = false;
};

// Builds one small, intact file per format or container variant. Payloads are exactly as long as
// the headers call for, so that losing even the last byte matters. For example, the 16 x 16 legacy
// pvrtc chain needs 128 bytes for its first level, then 32 for 8 x 8 and 32 again for each of 4 x
// 4, 2 x 2 and 1 x 1, since small levels do not shrink below 32.
std::vector<Fixture> everyFormat() {
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
    // Kept in a variable because the gzip, ccz and masked ccz entries wrap this same file; cutting
    // those exercises the container layer around a picture already tested bare.
    const Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
    // One 8-byte block. The pkm entry repeats it four times because its 6 x 6 picture is padded to
    // 8 x 8, which is two blocks by two.
    const Bytes etc = {0x55, 0xF8, 0x02, 0x2B, 0x00, 0x81, 0x00, 0x80};
    return {
        {"png", png},
        {"palette png", fixtures::encodePng(fixtures::pngSpec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0},
                                                              {10, 20, 30, 200, 100, 40}, {255, 127}))},
        {"jpeg", fixtures::encodeJpeg(8, 8, 3, fixtures::repeat({200, 40, 90}, 64)), true},
        {"grey jpeg", fixtures::encodeJpeg(8, 8, 1, Bytes(64, 90)), true},
        {"progressive jpeg", fixtures::encodeJpeg(16, 16, 3, fixtures::repeat({10, 200, 30}, 256), 90, true), true},
        {"tiff", fixtures::encodeTiff(2, 2, rgba), true},
        {"big-endian lzw tiff", fixtures::encodeTiff(2, 2, rgba, true, 5), true},
        {"tiff with its directory first", fixtures::handTiff(4, 4, 16), true},
        {"webp", fixtures::encodeWebp(2, 2, rgba)},
        {"lossy webp with alpha", fixtures::encodeWebp(8, 8, fixtures::repeat({60, 120, 180, 100}, 64), false, 80)},
        {"gzip png", fixtures::gzip(png)},
        {"ccz png", fixtures::ccz(png)},
        {"masked ccz png", fixtures::maskCcz(fixtures::ccz(png), kHostileKey)},
        {"legacy pvrtc", fixtures::pvr2(16, 16, 0x19, 128 + 32 + 32 + 32 + 32, Bytes(256, 0x5A))},
        {"legacy rgba pvr", fixtures::pvr2(2, 2, 0x12, 20, Bytes(20, 3))},
        {"pvr3", fixtures::pvr3(2, fixtures::pvr3Channels("rgba", {8, 8, 8, 8}), 2, 2, 2, Bytes(8, 1), Bytes(20, 7))},
        {"pvr3 pvrtc", fixtures::pvr3(0, 3, 8, 8, 1, {}, Bytes(32, 9))},
        {"pkm", fixtures::pkm(6, 6, 8, 8, fixtures::repeat(etc, 4))},
        {"dds dxt1 chain", fixtures::dds(8, 8, 4, "DXT1", Bytes(56, 0x33))},
        {"dds dxt5", fixtures::dds(8, 4, 1, "DXT5", Bytes(32, 0x66))},
        {"ktx", fixtures::ktx(0x8C92, 4, 4, 2, Bytes(8, 0xEE), {Bytes(8, 1), Bytes(8, 2)})},
        {"ktx interpolated alpha", fixtures::ktx(0x87EE, 8, 4, 1, {}, {Bytes(32, 1)})},
        {"tga", fixtures::tga(2, 2, 2, 24, 0x20, Bytes(12, 5))},
        {"run-length tga", fixtures::tga(10, 4, 1, 32, 0, {0x81, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12})},
        {"grey tga", fixtures::tga(3, 2, 1, 8, 0, {7, 9})},
    };
}

const std::set<PixelFormat> kEveryGpuFormat = {
    PixelFormat::BGRA8888,
    PixelFormat::PVRTC2,
    PixelFormat::PVRTC2A,
    PixelFormat::PVRTC4,
    PixelFormat::PVRTC4A,
    PixelFormat::S3TC_DXT1,
    PixelFormat::S3TC_DXT3,
    PixelFormat::S3TC_DXT5,
    PixelFormat::ATC_RGB,
    PixelFormat::ATC_EXPLICIT_ALPHA,
    PixelFormat::ATC_INTERPOLATED_ALPHA,
};

class ImageHostile : public ::testing::TestWithParam<bool> {
protected:
    // Runs once with compressed data kept and once decoded in software
    // (PVRTC is then refused outright).
    ImageHostile() : support(GetParam() ? kEveryGpuFormat : std::set<PixelFormat>{}) {
        // The key is global to ZipUtils rather than held by an image, so it has to be set before a
        // test body decodes the masked ccz fixture.
        ZipUtils::setCCZKey(kHostileKey[0], kHostileKey[1], kHostileKey[2], kHostileKey[3]);
    }
    // Removes the global key again so that it cannot leak into tests that run later in the same
    // process.
    ~ImageHostile() override { ZipUtils::clearCCZKey(); }
    bool keeps() const { return GetParam(); }
    FakeFormatSupport support;
};

// Returns the index of the 0xFF byte of the first matching pair, or the size of the data if there
// is none, so callers must compare the result with the size before writing at an offset from it.
// Writing the bound as i + 1 < size keeps the second read inside the data and also copes with
// empty input, where size - 1 would wrap.
std::size_t findMarker(const Bytes& jpeg, unsigned char marker) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return jpeg.size();
}

}  // namespace

// Every cut fails, except that JPEG and TIFF data cut after its header
// decodes as far as it goes: then the image is whole in size, never short.
TEST_P(ImageHostile, EveryTruncationOfEveryFormatFailsOrDecodesWhole) {
    for (const Fixture& f : everyFormat()) {
        // Matches "legacy pvrtc" and "pvr3 pvrtc" but not "legacy rgba pvr", whose uncompressed
        // pixels must decode in both runs.
        const bool needsGpu = f.name.find("pvrtc") != std::string::npos;
        if (needsGpu && !keeps()) {
            EXPECT_FALSE(Decoded(f.bytes).ok) << f.name;
            continue;
        }
        Decoded whole(f.bytes);
        // Fatal rather than an EXPECT, because the sizes of the whole image are the reference for
        // the cuts below; a fixture that was broken to begin with would also make every failed cut
        // look like a pass.
        ASSERT_TRUE(whole.ok) << f.name << " must decode whole";
        for (std::size_t n = 1; n < f.bytes.size(); ++n) {
            // A separate vector holding only n bytes, so a read beyond the cut leaves the
            // allocation and the sanitizers can see it. Passing a shorter length over the full
            // fixture would hide such a read.
            const Bytes cut(f.bytes.begin(), f.bytes.begin() + static_cast<long>(n));
            Decoded d(cut);
            if (!d.ok) {
                // A failed decode must not leave a partly filled buffer behind for a caller to
                // pick up.
                EXPECT_EQ(d.image->getData(), nullptr) << f.name << " cut to " << n;
                continue;
            }
            EXPECT_TRUE(f.cutsMayDecode) << f.name << " cut to " << n << " of " << f.bytes.size();
            // Only the dimensions and the byte count are compared, not the pixels: the part of the
            // picture after the cut has no data, so its contents may differ from the whole image.
            EXPECT_EQ(d.image->getWidth(), whole.image->getWidth()) << f.name << " cut to " << n;
            EXPECT_EQ(d.image->getHeight(), whole.image->getHeight()) << f.name << " cut to " << n;
            EXPECT_EQ(d.image->getDataLen(), whole.image->getDataLen()) << f.name << " cut to " << n;
        }
    }
}

TEST_P(ImageHostile, CraftedHugeSizesFail) {
    const Bytes rgba(16, 0x40);
    const Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
    Bytes hugeJpeg = fixtures::encodeJpeg(8, 8, 3, Bytes(192, 7));
    // 0xC0 marks the frame header of a baseline JPEG. After the two marker bytes come a two-byte
    // length and a one-byte precision, which puts the height at offset 5 and the width at offset
    // 7.
    const std::size_t sof = findMarker(hugeJpeg, 0xC0);
    ASSERT_LT(sof, hugeJpeg.size());
    fixtures::putBE16(hugeJpeg, sof + 5, 65500);
    fixtures::putBE16(hugeJpeg, sof + 7, 65500);

    const std::uint64_t rgba8888 = fixtures::pvr3Channels("rgba", {8, 8, 8, 8});
    // Many sides are picked so that a size worked out in 32 bits wraps to something the short
    // payload would satisfy. At four bytes a pixel, (2^31 - 1) squared wraps to 4 bytes, and 2^31
    // x 1 wraps to 0; 65536 x 65536 at one byte a pixel also gives 0. Zero sides are included
    // because they would ask for an empty image.
    const Fixture cases[] = {
        {"png 100000 x 100000", fixtures::withPngSize(png, 100000, 100000)},
        {"png 2^31 - 1 wide", fixtures::withPngSize(png, 0x7FFFFFFF, 1)},
        {"png 0 wide", fixtures::withPngSize(png, 0, 2)},
        {"jpeg 65500 x 65500", hugeJpeg},
        {"tiff 100000 x 100000", fixtures::handTiff(100000, 100000, 16)},
        {"tiff 2^32 - 1 wide", fixtures::handTiff(0xFFFFFFFF, 1, 16)},
        {"tiff 0 high", fixtures::handTiff(4, 0, 16)},
        {"legacy pvr 2^31 - 1 square", fixtures::pvr2(0x7FFFFFFF, 0x7FFFFFFF, 0x12, 16, Bytes(16))},
        {"legacy pvr 2^32 - 1 square", fixtures::pvr2(0xFFFFFFFF, 0xFFFFFFFF, 0x12, 16, Bytes(16))},
        {"legacy pvrtc 2^30 square", fixtures::pvr2(0x40000000, 0x40000000, 0x19, 32, Bytes(32))},
        {"pvr3 2^31 - 1 square", fixtures::pvr3(0, rgba8888, 0x7FFFFFFF, 0x7FFFFFFF, 1, {}, Bytes(16))},
        {"pvr3 2^31 wide", fixtures::pvr3(0, rgba8888, 0x80000000, 1, 1, {}, Bytes(16))},
        {"pvr3 pvrtc 2^30 square", fixtures::pvr3(0, 3, 0x40000000, 0x40000000, 1, {}, Bytes(32))},
        {"pkm 65535 square", fixtures::pkm(65535, 65535, 65535, 65535, Bytes(64))},
        {"dds 2^32 - 1 square", fixtures::dds(0xFFFFFFFF, 0xFFFFFFFF, 1, "DXT1", Bytes(64))},
        {"dds 65536 square", fixtures::dds(65536, 65536, 1, "DXT5", Bytes(64))},
        {"ktx 2^32 - 1 square", fixtures::ktx(0x8C92, 0xFFFFFFFF, 0xFFFFFFFF, 1, {}, {Bytes(64)})},
        {"ktx 0 wide", fixtures::ktx(0x8C92, 0, 4, 1, {}, {Bytes(8)})},
        {"tga 32767 square", fixtures::tga(2, 32767, 32767, 32, 0, Bytes(64))},
        {"tga -32768 high", fixtures::tga(2, 2, -32768, 32, 0, Bytes(64))},
        {"ccz claiming 4 GiB", fixtures::ccz(png, 0, 0, 0xFFFFFFFF)},
    };
    for (const Fixture& c : cases) {
        Decoded d(c.bytes);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.image->getData(), nullptr) << c.name;
    }
}

TEST_P(ImageHostile, OffsetsAndCountsPastTheDataFail) {
    const std::uint64_t rgba8888 = fixtures::pvr3Channels("rgba", {8, 8, 8, 8});
    // Takes the file by value, so each case changes one header field of its own copy and the
    // shared base stays intact.
    auto patched = [](Bytes b, std::size_t offset, std::uint32_t value) {
        fixtures::putLE32(b, offset, value);
        return b;
    };
    // Behind the 52-byte header lie 8 bytes of metadata and 4 of pixels, 12 in all. A metadata
    // size of 12 at offset 48 therefore leaves nothing for the pixels, and 13 points one byte past
    // the end.
    const Bytes pvr3 = fixtures::pvr3(0, rgba8888, 1, 1, 1, Bytes(8), Bytes(4));
    // The header is 64 bytes long, so the key-value size 0xFFFFFFC0, which is 2^32 - 64, brings a
    // 32-bit sum of the two back to exactly 0 and would seem to lie inside the file.
    const Bytes ktx = fixtures::ktx(0x8C92, 4, 4, 1, Bytes(8), {Bytes(8)});
    const Fixture cases[] = {
        {"pvr3 metadata 2^32 - 1", patched(pvr3, 48, 0xFFFFFFFF)},
        {"pvr3 metadata covering the pixels", patched(pvr3, 48, 12)},
        {"pvr3 metadata past the end", patched(pvr3, 48, 13)},
        {"pvr3 mipmap count 2^31 - 1", patched(pvr3, 44, 0x7FFFFFFF)},
        {"legacy pvr data length 2^32 - 1", fixtures::pvr2(2, 2, 0x12, 0xFFFFFFFF, Bytes(20))},
        {"ktx key-value size 2^32 - 1", patched(ktx, 60, 0xFFFFFFFF)},
        {"ktx key-value size past the end", patched(ktx, 60, 0xFFFFFFC0)},
        {"ktx mipmap count 2^32 - 1", patched(ktx, 56, 0xFFFFFFFF)},
        {"dds mipmap count 2^32 - 1", fixtures::dds(8, 8, 0xFFFFFFFF, "DXT1", Bytes(32))},
        {"dds header only", fixtures::dds(4, 4, 1, "DXT1", {})},
        {"tga raw packet past the data", fixtures::tga(10, 8, 8, 24, 0, {0x7F, 1, 2, 3})},
        {"masked ccz without a key", fixtures::maskCcz(fixtures::ccz(Bytes(64, 1)), kHostileKey)},
    };
    for (const Fixture& c : cases) {
        // The constructor has set the key for every test, so it is dropped just before this case.
        // It stays cleared afterwards, which is harmless only while no later input in this test
        // needs it; keep the case last.
        if (c.name.find("without a key") != std::string::npos) ZipUtils::clearCCZKey();
        Decoded d(c.bytes);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.image->getData(), nullptr) << c.name;
    }

    // A negative version-3 count lists no levels but still needs level 0.
    Decoded negative(patched(pvr3, 44, 0x80000000));
    EXPECT_TRUE(negative.ok);
    // The picture itself loads, yet the reported count is 0, so code that loops over the levels
    // finds nothing to visit.
    EXPECT_EQ(negative.image->getNumberOfMipmaps(), 0);
}

// One cap for every format, checked from the header before anything is
// allocated: a few hundred bytes claiming 46000 x 46000 pixels are turned
// down at once, with a log line, instead of decoding gigabytes of padding.
TEST(ImageSizeCap, EveryFormatRefusesPicturesOverTheCapWithALogLine) {
    FakeFormatSupport decodeInSoftware;
    const Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(16, 0x40)));
    auto jpegOfSize = [](std::uint16_t width, std::uint16_t height) {
        Bytes jpeg = fixtures::encodeJpeg(8, 8, 1, Bytes(64, 90));
        const std::size_t sof = findMarker(jpeg, 0xC0);
        fixtures::putBE16(jpeg, sof + 5, height);
        fixtures::putBE16(jpeg, sof + 7, width);
        return jpeg;
    };
    // The lossless WebP header keeps both sides less one in 14 bits each.
    auto webpOfSize = [](std::uint32_t width, std::uint32_t height) {
        // Starts from a real 2 x 2 file so that everything but the size is valid. The size word
        // sits at byte 21, after 12 bytes of RIFF header, 8 of chunk header and 1 signature byte;
        // that is unaligned, hence the memcpy.
        Bytes webp = fixtures::encodeWebp(2, 2, Bytes(16, 0x40));
        std::uint32_t bits = 0;
        std::memcpy(&bits, webp.data() + 21, 4);
        // Keeps the top four bits, which hold the alpha flag and version, and replaces the 28
        // below. Sides must be 1 to 16384: a 0 would wrap and a larger width would spill into the
        // height bits.
        bits = (bits & 0xF0000000u) | (width - 1) | ((height - 1) << 14);
        fixtures::putLE32(webp, 21, bits);
        return webp;
    };
    const std::uint64_t rgba8888 = fixtures::pvr3Channels("rgba", {8, 8, 8, 8});
    // The cases separate two limits, one on a side and one on the pixel count: 16385 x 1 has few
    // pixels but too long a side, while 8193 x 8193 has acceptable sides but 67,125,249 pixels.
    // Block formats step over by a whole block, 16384 + 4.
    const Fixture cases[] = {
        {"png a pixel too wide", fixtures::withPngSize(png, 16385, 1)},
        {"png over the pixel count", fixtures::withPngSize(png, 8193, 8193)},
        {"jpeg 46000 square", jpegOfSize(46000, 46000)},
        {"jpeg a pixel too high", jpegOfSize(8, 16385)},
        {"tiff a pixel too wide", fixtures::handTiff(16385, 1, 16)},
        {"webp over the pixel count", webpOfSize(16000, 16000)},
        {"legacy pvr a pixel too wide", fixtures::pvr2(16385, 1, 0x12, 16, Bytes(16))},
        {"pvr3 over the pixel count", fixtures::pvr3(0, rgba8888, 8193, 8193, 1, {}, Bytes(16))},
        {"pkm a block too wide", fixtures::pkm(16388, 4, 16388, 4, Bytes(64))},
        {"dds a block too wide", fixtures::dds(16388, 4, 1, "DXT1", Bytes(64))},
        {"ktx a block too high", fixtures::ktx(0x8C92, 4, 16388, 1, {}, {Bytes(64)})},
        {"tga a pixel too wide", fixtures::tga(2, 16385, 1, 32, 0x20, Bytes(64))},
    };
    for (const Fixture& c : cases) {
        // A new recorder for each case, created before decoding, so a line logged for an earlier
        // picture cannot satisfy the check for this one.
        render_test::LogRecorder logs;
        Decoded d(c.bytes);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.image->getData(), nullptr) << c.name;
        // Most of these files also hold too little data for their claimed size and could fail for
        // that reason alone; the log text shows that the cap was what turned them down.
        EXPECT_TRUE(logs.contains("pixels refused")) << c.name;
    }

    // Up to the cap, pictures decode.
    Decoded wide(fixtures::encodePng(fixtures::pngSpec(16384, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(16384, 9))));
    // 16384 is exactly the longest side allowed, one less than the refused 16385, so a limit that
    // is off by one shows up here or above.
    EXPECT_TRUE(wide.ok);
}

// Runs each ImageHostile test for false and for true; ImageSizeCap is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(KeptAndDecoded, ImageHostile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "GpuKeepsCompressed" : "SoftwareDecodes";
                         });

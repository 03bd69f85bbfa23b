// Image: format detection, the library decoders (PNG, JPEG, TIFF, WebP),
// raw pixels, premultiplication, and unpacking of gzip and CCZ files.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <cstdio>  // the library header needs FILE

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ZipUtils.h"
#include "render/ImageTestSupport.h"
#include "render/render_fixtures.h"
#include "support/ImageFixtures.h"

using namespace engine;
using fixtures::Bytes;
using image_test::Decoded;
using image_test::kRgba2x2;

namespace {

// Fills the rest with 0x20, so tests can vary the length while the signature stays the same: eight
// PNG bytes with length 9 give the signature plus one 0x20. The length must be at least that of
// the prefix, because std::copy does not check the end of the buffer.
Bytes withPrefix(std::initializer_list<unsigned char> prefix, std::size_t length) {
    Bytes b(length, 0x20);
    std::copy(prefix.begin(), prefix.end(), b.begin());
    return b;
}

// Takes the buffer by value, so the caller's copy stays as it was and calls can be nested. The
// text goes in without a terminating zero and must fit: "WEBP" at offset 8 ends at byte 12 of a
// 13-byte buffer.
Bytes at(Bytes b, std::size_t offset, const std::string& text) {
    std::memcpy(b.data() + offset, text.data(), text.size());
    return b;
}

// The tests mask files with these four words and hand the same words to ZipUtils::setCCZKey. Both
// sides must use the same order, or the masked files will not unpack.
const std::uint32_t kImageKey[4] = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};

// The baseline frame header's marker.
const Bytes kStartOfFrame = {0xFF, 0xC0};

}  // namespace

// ---------------------------------------------------------------------------
// Detection

TEST(ImageDetect, LeadingBytesPickTheFormat) {
    // With no payload the buffer is the header alone, 16 bytes, which is why dropping one byte
    // below gives the 15-byte case.
    const Bytes pkmHeader = fixtures::pkm(4, 4, 4, 4, {});
    // Several formats are tried on both sides of their shortest accepted length: 9 and 8 bytes for
    // PNG, 5 and 4 for JPEG, 52 and 51 for the legacy PVR tag, 16 and 15 for PKM. A changed limit
    // in the detector shows up as one named case.
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format expected;
    } cases[] = {
        {"png signature and one more byte", withPrefix({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 9),
         Image::Format::PNG},
        {"png signature alone is too short", withPrefix({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 8),
         Image::Format::UNKNOWN},
        {"jpeg in five bytes", withPrefix({0xFF, 0xD8, 0xFF, 0xE0}, 5), Image::Format::JPG},
        {"jpeg in four bytes is too short", withPrefix({0xFF, 0xD8, 0xFF, 0xE0}, 4), Image::Format::UNKNOWN},
        {"little-endian tiff", withPrefix({'I', 'I', '*', 0}, 5), Image::Format::TIFF},
        {"big-endian tiff", withPrefix({'M', 'M', 0, '*'}, 5), Image::Format::TIFF},
        {"webp", at(at(Bytes(13, 0), 0, "RIFF"), 8, "WEBP"), Image::Format::WEBP},
        {"riff without webp", at(at(Bytes(13, 0), 0, "RIFF"), 8, "WAVE"), Image::Format::UNKNOWN},
        {"legacy pvr tag", at(Bytes(52, 0), 44, "PVR!"), Image::Format::PVR},
        {"legacy pvr tag in 51 bytes", at(Bytes(51, 0), 44, "PVR!"), Image::Format::UNKNOWN},
        {"pvr version 3", withPrefix({'P', 'V', 'R', 3}, 52), Image::Format::PVR},
        {"pkm header", pkmHeader, Image::Format::ETC},
        {"pkm header cut to 15 bytes", Bytes(pkmHeader.begin(), pkmHeader.end() - 1), Image::Format::UNKNOWN},
        {"dds", withPrefix({'D', 'D', 'S'}, 3), Image::Format::S3TC},
        {"dd alone", withPrefix({'D', 'D'}, 2), Image::Format::UNKNOWN},
        {"ktx", withPrefix({0xAB, 'K', 'T', 'X'}, 4), Image::Format::ATITC},
        {"ktx in 3 bytes", withPrefix({0xAB, 'K', 'T'}, 3), Image::Format::UNKNOWN},
        {"anything else", Bytes(64, 0x42), Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.expected) << c.name;
    }
    // The length claims ten bytes, so only a check of the pointer itself can give this answer.
    EXPECT_EQ(Image::detectFormat(nullptr, 10), Image::Format::UNKNOWN);
}

TEST(ImageDetect, UnrecognisedBytesFailAndStayUnknown) {
    // The signature is complete, but detection wants at least one byte after it, so these bytes
    // count as unknown and not as a broken PNG.
    Decoded eightBytePng(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    EXPECT_FALSE(eightBytePng.ok);
    EXPECT_EQ(eightBytePng.image->getFileType(), Image::Format::UNKNOWN);

    Decoded junk(Bytes(100, 0x42));
    EXPECT_FALSE(junk.ok);
    EXPECT_EQ(junk.image->getFileType(), Image::Format::UNKNOWN);

    // Both kinds of empty input must be refused: a null pointer with a positive length, and a
    // valid pointer with length zero. The image is given up through release(), not delete.
    Image* image = new Image();
    const unsigned char byte = 0;
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(&byte, 0));
    image->release();
}

TEST(ImageDetect, FailedDecodeKeepsTheDetectedFormat) {
    Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2));
    // A PNG ends with a 12-byte IEND chunk, so cutting 20 bytes also takes eight from the chunk
    // before it. The signature at the front is untouched: detection succeeds and only the decoding
    // fails.
    png.resize(png.size() - 20);
    Decoded d(png);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.image->getFileType(), Image::Format::PNG);
    // A failed decode must not hand out a partly filled buffer, even though the file type is
    // already set.
    EXPECT_EQ(d.image->getData(), nullptr);
}

// ---------------------------------------------------------------------------
// PNG

TEST(ImagePng, ColourTypesAndDepths) {
    // Each case gives a PNG to encode and what the decoder must make of it. In this table the
    // premultiplied flag is true exactly where the result is RGBA8888; grey with alpha stays
    // straight as AI88.
    struct Case {
        const char* name;
        // Samples are packed as PNG stores them. The 1-bit row 0xA0 is 1010 and widens to 255, 0,
        // 255, 0. The 2-bit row 0x24 holds the indices 0, 2, 1, and its last two bits are padding.
        fixtures::PngSpec spec;
        PixelFormat format;
        // Premultiplied values follow c * (a + 1) / 256, rounded down. White at alpha 128 gives
        // 255 * 129 / 256 = 128, and the palette entry 200, 100, 40 at alpha 127 gives exactly
        // 100, 50, 20.
        Bytes pixels;
        bool premultiplied;
    } cases[] = {
        {"rgba is premultiplied",
         fixtures::pngSpec(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 255, 255, 128}),
         PixelFormat::RGBA8888,
         {128, 128, 128, 128},
         true},
        {"rgba opaque and clear",
         fixtures::pngSpec(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {200, 100, 50, 255, 200, 100, 50, 0}),
         PixelFormat::RGBA8888,
         {200, 100, 50, 255, 0, 0, 0, 0},
         true},
        {"grey with alpha keeps its values",
         fixtures::pngSpec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 100}),
         PixelFormat::AI88,
         {200, 100},
         false},
        {"rgb",
         fixtures::pngSpec(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}),
         PixelFormat::RGB888,
         {1, 2, 3, 4, 5, 6},
         false},
        {"16-bit rgb keeps the high bytes",
         fixtures::pngSpec(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
         PixelFormat::RGB888,
         {0x12, 0x56, 0x9A},
         false},
        {"grey", fixtures::pngSpec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 250}), PixelFormat::I8, {7, 250}, false},
        {"1-bit grey widens to bytes",
         fixtures::pngSpec(4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}),
         PixelFormat::I8,
         {255, 0, 255, 0},
         false},
        {"palette without transparency",
         fixtures::pngSpec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {10, 20, 30, 40, 50, 60}),
         PixelFormat::RGB888,
         {40, 50, 60, 10, 20, 30},
         false},
        {"palette with transparency",
         fixtures::pngSpec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {10, 20, 30, 200, 100, 40}, {255, 127}),
         PixelFormat::RGBA8888,
         {100, 50, 20, 127, 10, 20, 30, 255},
         true},
        {"2-bit palette unpacks",
         fixtures::pngSpec(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x24}, {0, 0, 0, 9, 9, 9, 77, 77, 77}),
         PixelFormat::RGB888,
         {0, 0, 0, 77, 77, 77, 9, 9, 9},
         false},
        {"interlaced rgba", fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2, {}, {}, true),
         PixelFormat::RGBA8888, kRgba2x2, true},
    };
    for (const Case& c : cases) {
        // Names the case in every failure below. A failed ASSERT leaves the whole test, so the
        // cases after it do not run.
        SCOPED_TRACE(c.name);
        Decoded d(fixtures::encodePng(c.spec));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(d.image->getRenderFormat(), c.format);
        EXPECT_EQ(d.image->getWidth(), c.spec.width);
        EXPECT_EQ(d.image->getHeight(), c.spec.height);
        EXPECT_EQ(d.pixels(), c.pixels);
        EXPECT_EQ(d.image->isPremultipliedAlpha(), c.premultiplied);
        EXPECT_TRUE(d.image->isPremultipliedAlphaKnown());
        EXPECT_FALSE(d.image->isCompressed());
        EXPECT_EQ(d.image->getNumberOfMipmaps(), 0);
    }
}

TEST(ImagePng, CrcMismatchFails) {
    Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2));
    // The signature takes 8 bytes, the chunk's length and type 4 each and its data 13, so the
    // checksum fills bytes 29 to 32. The header fields themselves stay valid, which leaves the
    // checksum as the only reason to refuse the file.
    png[30] ^= 0xFF;  // inside the header chunk's checksum
    EXPECT_FALSE(Decoded(png).ok);
}

// ---------------------------------------------------------------------------
// JPEG, TIFF, WebP

TEST(ImageJpeg, GreyIsOneBytePerPixelAndColourIsRgb) {
    // One component of 8 x 8 samples must come out as 64 bytes, not widened to three channels.
    // JPEG is lossy, so the values are compared within a tolerance.
    Decoded grey(fixtures::encodeJpeg(8, 8, 1, Bytes(64, 90)));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.image->getFileType(), Image::Format::JPG);
    EXPECT_EQ(grey.image->getRenderFormat(), PixelFormat::I8);
    ASSERT_EQ(grey.image->getDataLen(), 64);
    for (unsigned char v : grey.pixels()) EXPECT_NEAR(v, 90, 2);

    Decoded colour(fixtures::encodeJpeg(16, 8, 3, fixtures::repeat({200, 40, 90}, 128)));
    ASSERT_TRUE(colour.ok);
    EXPECT_EQ(colour.image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(colour.image->getWidth(), 16);
    EXPECT_EQ(colour.image->getHeight(), 8);
    EXPECT_FALSE(colour.image->isPremultipliedAlpha());
    const Bytes pixels = colour.pixels();
    // The size is asserted first because the loop reads three bytes at a time without further
    // checks: 16 * 8 pixels make 384 bytes.
    ASSERT_EQ(pixels.size(), 16u * 8 * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        EXPECT_NEAR(pixels[i], 200, 4);
        EXPECT_NEAR(pixels[i + 1], 40, 4);
        EXPECT_NEAR(pixels[i + 2], 90, 4);
    }

    // Progressive mode stores the same coefficients in another order, so the result is compared
    // with the baseline pixels exactly and not within a tolerance.
    Decoded progressive(fixtures::encodeJpeg(16, 8, 3, fixtures::repeat({200, 40, 90}, 128), 100, true));
    ASSERT_TRUE(progressive.ok);
    EXPECT_EQ(progressive.pixels(), pixels);
}

// A JPEG without its end marker, or cut inside its picture data, decodes as
// far as the data goes (the library pads the rest), with a log line when
// data was missing.
TEST(ImageJpeg, DataThatEndsEarlyDecodesAsFarAsItGoes) {
    // The top rows are one colour, the rest a pattern that takes room; four
    // blocks of 16 x 16 pixels, one after the other in the data.
    Bytes colour(64 * 16 * 3);
    // A row is 64 * 3 = 192 bytes, so the first 768 bytes are the top four rows in one colour.
    // Below them i * 37 wraps around in a byte, which compresses badly and keeps the scan long
    // enough to cut.
    for (std::size_t i = 0; i < colour.size(); ++i) {
        colour[i] = i < 64 * 4 * 3 ? (Bytes{200, 40, 90})[i % 3] : static_cast<unsigned char>(i * 37);
    }
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes whole = fixtures::encodeJpeg(64, 16, 3, colour, 100, progressive);
        Decoded full(whole);
        ASSERT_TRUE(full.ok);

        // The end marker is the last two bytes. No picture data is lost without it, so the pixels
        // must match the whole file's exactly.
        Decoded noEndMarker(Bytes(whole.begin(), whole.end() - 2));
        ASSERT_TRUE(noEndMarker.ok);
        EXPECT_EQ(noEndMarker.pixels(), full.pixels());

        // Cut halfway through the last scan.
        std::size_t lastScan = 0;
        // 0xFF 0xDA starts a scan. Inside compressed data a 0xFF byte is followed by a stuffed
        // zero or a restart marker, so the pair cannot turn up there by chance. The last match is
        // kept because a progressive file has several scans.
        for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
            if (whole[i] == 0xFF && whole[i + 1] == 0xDA) lastScan = i;
        }
        ASSERT_GT(lastScan, 0u);
        // Created after the two decodes above, so the line it is asked for can only come from the
        // cut file.
        render_test::LogRecorder logs;
        // The midpoint of the scan's start and the file's end: with a scan at 600 in a file of
        // 3000 bytes, the first 1800 are kept. All headers and earlier scans survive, and part of
        // the last scan is missing.
        Decoded cut(Bytes(whole.begin(), whole.begin() + static_cast<long>((lastScan + whole.size()) / 2)));
        ASSERT_TRUE(cut.ok);
        EXPECT_EQ(cut.image->getWidth(), 64);
        EXPECT_EQ(cut.image->getHeight(), 16);
        // The image keeps its full size although data is missing, so callers can rely on width,
        // height and length agreeing.
        EXPECT_EQ(cut.image->getDataLen(), full.image->getDataLen());
        EXPECT_NEAR(cut.pixels()[0], 200, 8) << "the top-left pixel was in the data";
        EXPECT_TRUE(logs.contains("JPEG of 64 x 16 pixels ends before its end marker"));
    }
}

// A little-endian grey TIFF, 4 pixels wide and 4 high, in two strips of two
// rows: the first strip is whole, the second lies past the end of the file.
Bytes tiffWithADamagedSecondStrip() {
    // The layout is an 8-byte header, a 2-byte entry count, ten entries of 12 bytes, a 4-byte link
    // to the next directory, two offsets, two byte counts and eight pixels: 158 bytes. The arrays
    // therefore start at 134 and 142 and the pixels at 150.
    Bytes b(8 + 2 + 10 * 12 + 4 + 8 + 8 + 8, 0);
    const std::size_t stripOffsets = 8 + 2 + 10 * 12 + 4;
    const std::size_t stripCounts = stripOffsets + 8;
    const std::size_t firstStrip = stripCounts + 8;
    // "II" marks little-endian order, so every number below goes in through the LE helpers. The 42
    // is TIFF's fixed check value, and the 8 says that the directory follows straight after the
    // header.
    b[0] = 'I';
    b[1] = 'I';
    fixtures::putLE16(b, 2, 42);
    fixtures::putLE32(b, 4, 8);
    // This count must equal the number of entry() calls below. Adding an entry also means
    // enlarging the 10 * 12 in the buffer size and in stripOffsets.
    fixtures::putLE16(b, 8, 10);
    std::size_t at = 10;
    // Writes one 12-byte directory entry and moves on to the next. TIFF wants entries in ascending
    // tag order, so the order of the calls matters. A short value may be written as 32 bits
    // because in little-endian order its two bytes come first.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        fixtures::putLE16(b, at, tag);
        fixtures::putLE16(b, at + 2, type);
        fixtures::putLE32(b, at + 4, count);
        fixtures::putLE32(b, at + 8, value);
        at += 12;
    };
    const std::uint16_t kShort = 3;
    const std::uint16_t kLong = 4;
    entry(256, kLong, 1, 4);
    entry(257, kLong, 1, 4);
    entry(258, kShort, 1, 8);
    entry(259, kShort, 1, 1);
    entry(262, kShort, 1, 1);  // min-is-black grey
    // Two 32-bit offsets take eight bytes and do not fit in the entry's four, so the entry holds
    // the place of the array instead. The byte counts further down work the same way.
    entry(273, kLong, 2, static_cast<std::uint32_t>(stripOffsets));
    entry(277, kShort, 1, 1);
    entry(278, kLong, 1, 2);  // two rows a strip
    entry(279, kLong, 2, static_cast<std::uint32_t>(stripCounts));
    entry(284, kShort, 1, 1);
    // After ten entries the cursor stands at 10 + 120 = 130. A zero link there says that no
    // further directory follows.
    fixtures::putLE32(b, at, 0);
    fixtures::putLE32(b, stripOffsets, static_cast<std::uint32_t>(firstStrip));
    // The directory stays well formed and only this strip's data is out of reach, 4000 being far
    // beyond the 158 bytes. The header can therefore be read, and the damage shows only when the
    // strip is.
    fixtures::putLE32(b, stripOffsets + 4, 4000);  // past the end
    fixtures::putLE32(b, stripCounts, 8);
    fixtures::putLE32(b, stripCounts + 4, 8);
    // Eight different levels, 10 to 80, so that a shifted or swapped pixel in the first strip is
    // noticed.
    for (std::size_t i = 0; i < 8; ++i) b[firstStrip + i] = static_cast<unsigned char>(10 * (i + 1));
    return b;
}

TEST(ImageTiff, ADamagedStripDecodesAsFarAsTheDataGoes) {
    render_test::LogRecorder logs;
    Decoded d(tiffWithADamagedSecondStrip());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getWidth(), 4);
    EXPECT_EQ(d.image->getHeight(), 4);
    const Bytes pixels = d.pixels();
    // The damaged half still counts towards the size: 16 pixels of four bytes. Its contents are
    // not checked below, only those of the whole strip.
    ASSERT_EQ(pixels.size(), 4u * 4 * 4);
    for (std::size_t i = 0; i < 8; ++i) {
        // One grey sample is repeated into red, green and blue, and a file without alpha gets 255:
        // the second pixel, 20, becomes 20, 20, 20, 255.
        const unsigned char grey = static_cast<unsigned char>(10 * (i + 1));
        EXPECT_EQ(Bytes(pixels.begin() + static_cast<long>(i) * 4, pixels.begin() + static_cast<long>(i) * 4 + 4),
                  (Bytes{grey, grey, grey, 255}))
            << "pixel " << i << " of the whole first strip";
    }
    EXPECT_TRUE(logs.contains("TIFF of 4 x 4 pixels has damaged data"));
}

TEST(ImageTiff, DecodesToPremultipliedRgba) {
    // Two opaque pixels, one at half alpha and one clear. Premultiplied, the third becomes 200 *
    // 128 / 255, about 100, then 50 and 25, while the white of the clear pixel must vanish.
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 200, 100, 50, 128, 255, 255, 255, 0};
    Decoded d(fixtures::encodeTiff(2, 2, rgba));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(d.image->isPremultipliedAlpha());
    const Bytes pixels = d.pixels();
    ASSERT_EQ(pixels.size(), 16u);
    // Opaque pixels are unchanged by premultiplication, so they are compared exactly.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 8), Bytes(rgba.begin(), rgba.begin() + 8));
    // The library premultiplies unassociated alpha with its own rounding.
    EXPECT_NEAR(pixels[8], 100, 1);
    EXPECT_NEAR(pixels[9], 50, 1);
    EXPECT_NEAR(pixels[10], 25, 1);
    EXPECT_EQ(pixels[11], 128);
    EXPECT_EQ(Bytes(pixels.begin() + 12, pixels.end()), (Bytes{0, 0, 0, 0}));
}

// The library premultiplies colour by unassociated alpha; grey with alpha
// keeps its samples as stored, 16-bit ones too (their high byte), and is
// flagged premultiplied only when the file says so: nothing is
// premultiplied twice or never, and no alpha is lost.
TEST(ImageTiff, AlphaIsKeptAndFlaggedAsTheFileHasIt) {
    // Pairs of grey and alpha, four pixels. In the white-is-zero case only the grey is inverted:
    // 200 becomes 55 while its alpha stays 100.
    const Bytes greyAlpha = {200, 100, 50, 255, 255, 0, 30, 1};
    // Little-endian 16-bit grey and alpha: 0x1234 clear, white opaque,
    // 0x80FF half, and 0x00FF with the least alpha that shows.
    const Bytes greyAlpha16 = {0x34, 0x12, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0, 0, 1};
    // Premultiplied by alpha 100, the first pixel becomes 200 * 100 / 255 = 78, then 63 and 47. At
    // alpha 1 the 90s round down to 0, yet the alpha itself must survive.
    const Bytes rgbAlpha = {200, 160, 120, 100, 50, 60, 70, 255, 255, 255, 255, 0, 90, 90, 90, 1};
    // The grey cases with associated and unassociated alpha expect identical pixels and differ
    // only in the flag. This catches a decoder that multiplies grey by alpha as well as one that
    // sets the flag regardless of the file.
    const struct Case {
        const char* name;
        fixtures::TiffSpec spec;
        bool premultiplied;
        Bytes pixels;  // as premultiplied or straight as the flag says
    } cases[] = {
        {"grey, unassociated alpha",
         {2, 2, 2, 8, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, SAMPLEFORMAT_UINT, greyAlpha},
         false,
         {200, 200, 200, 100, 50, 50, 50, 255, 255, 255, 255, 0, 30, 30, 30, 1}},
        {"white-is-zero grey, unassociated alpha",
         {2, 2, 2, 8, PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_UNASSALPHA, SAMPLEFORMAT_UINT, greyAlpha},
         false,
         {55, 55, 55, 100, 205, 205, 205, 255, 0, 0, 0, 0, 225, 225, 225, 1}},
        {"grey, associated alpha",
         {2, 2, 2, 8, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, SAMPLEFORMAT_UINT, greyAlpha},
         true,
         {200, 200, 200, 100, 50, 50, 50, 255, 255, 255, 255, 0, 30, 30, 30, 1}},
        {"16-bit grey, unassociated alpha",
         {2, 2, 2, 16, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, SAMPLEFORMAT_UINT, greyAlpha16},
         false,
         {0x12, 0x12, 0x12, 0, 255, 255, 255, 255, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 1}},
        {"16-bit grey, associated alpha",
         {2, 2, 2, 16, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, SAMPLEFORMAT_UINT, greyAlpha16},
         true,
         {0x12, 0x12, 0x12, 0, 255, 255, 255, 255, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 1}},
        {"grey, unassociated alpha, rows stored bottom first",
         {2, 2, 2, 8, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, SAMPLEFORMAT_UINT, greyAlpha, 0, 1,
          ORIENTATION_BOTLEFT},
         false,
         {255, 255, 255, 0, 30, 30, 30, 1, 200, 200, 200, 100, 50, 50, 50, 255}},
        {"colour, unassociated alpha",
         {2, 2, 4, 8, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, SAMPLEFORMAT_UINT, rgbAlpha},
         true,
         {78, 63, 47, 100, 50, 60, 70, 255, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d(fixtures::encodeTiffSamples(c.spec));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->isPremultipliedAlpha(), c.premultiplied);
        const Bytes pixels = d.pixels();
        // The sizes must agree before the loop indexes both arrays with one counter.
        ASSERT_EQ(pixels.size(), c.pixels.size());
        // The library's own rounding of a premultiplied channel.
        for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], c.pixels[i], 1) << i;
    }
}

TEST(ImageTiff, ByteOrdersAndCompressions) {
    Bytes rgba(8 * 4 * 4);
    // Every fourth byte is alpha at 255, so premultiplying changes nothing and the decoded pixels
    // can be compared with the source exactly, whatever the compression or byte order.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<unsigned char>(i * 5);
    struct Case {
        const char* name;
        bool bigEndian;
        int compression;
    } cases[] = {{"big-endian", true, 1}, {"lzw", false, 5}, {"deflate", false, 8}, {"big-endian lzw", true, 5}};
    for (const Case& c : cases) {
        const Bytes file = fixtures::encodeTiff(8, 4, rgba, c.bigEndian, c.compression);
        Decoded d(file);
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.image->getFileType(), Image::Format::TIFF) << c.name;
        EXPECT_EQ(d.pixels(), rgba) << c.name;
    }
}

// Tiles hold the same picture as strips, uncompressed as well as packed:
// each layout in 16 × 16 tiles over a picture of 20 × 18, so that the edge
// tiles stand past the picture, reads as its one-strip copy reads.
TEST(ImageTiff, TiledPicturesReadAsTheirStrippedCopies) {
    // 20 x 18 takes two tiles across and two down. The right-hand tiles hold only 4 picture
    // columns of their 16 and the lower ones only 2 rows, so the rest of each must be left out.
    constexpr int kWidth = 20;
    constexpr int kHeight = 18;
    const struct Layout {
        const char* name;
        int samples;
        int bits;
        int photometric;
        int extraSample;
    } layouts[] = {{"rgb", 3, 8, PHOTOMETRIC_RGB, -1},
                   {"rgba", 4, 8, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA},
                   {"grey", 1, 8, PHOTOMETRIC_MINISBLACK, -1},
                   {"16-bit grey", 1, 16, PHOTOMETRIC_MINISBLACK, -1},
                   {"grey and alpha", 2, 8, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA},
                   {"16-bit grey and alpha", 2, 16, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA},
                   {"white-is-zero grey and alpha", 2, 8, PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_ASSOCALPHA}};
    for (const Layout& layout : layouts) {
        // Bytes, not samples: 20 * 18 * 3 for rgb and twice as many per sample at 16 bits. The
        // depths here are 8 and 16, so the division leaves no remainder.
        Bytes samples(kWidth * kHeight * layout.samples * layout.bits / 8);
        // i * 37 alone would repeat every 256 bytes; adding i / 7 shifts the pattern slowly, so
        // rows or tiles put in the wrong place are unlikely to match.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 37 + i / 7);
        fixtures::TiffSpec spec{
            kWidth, kHeight, layout.samples, layout.bits, layout.photometric, layout.extraSample, SAMPLEFORMAT_UINT,
            samples};
        // Decoded before tileSide is set, so the strip and tile versions come from one spec. This
        // one result is the reference for all three compressions.
        const Decoded stripped(fixtures::encodeTiffSamples(spec));
        ASSERT_TRUE(stripped.ok) << layout.name;
        spec.tileSide = 16;
        for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            SCOPED_TRACE(std::string(layout.name) + ", compression " + std::to_string(compression));
            spec.compression = compression;
            render_test::LogRecorder logs;
            const Decoded tiled(fixtures::encodeTiffSamples(spec));
            ASSERT_TRUE(tiled.ok);
            EXPECT_EQ(tiled.pixels(), stripped.pixels());
            EXPECT_EQ(tiled.image->isPremultipliedAlpha(), stripped.image->isPremultipliedAlpha());
            // The message is only evaluated when the check fails, so front() is not called on an
            // empty list. A log line here would mean that an intact tiled file was taken for a
            // damaged one.
            EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
        }
    }
}

// When not even the first strip can be read, the picture is all damage:
// it decodes to its size, transparent, with the log line.
TEST(ImageTiff, AnUnreadableFirstStripLeavesTheImageTransparent) {
    render_test::LogRecorder logs;
    Decoded half(fixtures::handTiff(4, 4, 8));
    // The decode reports success although no pixel could be read; the zeroed pixels and the log
    // line are what show the damage.
    ASSERT_TRUE(half.ok);
    EXPECT_EQ(half.pixels(), Bytes(4 * 4 * 4, 0));
    EXPECT_TRUE(logs.contains("TIFF of 4 x 4 pixels has damaged data"));
}

// The CMYK samples the library itself decodes from a JPEG.
Bytes libraryCmyk(const Bytes& jpeg) {
    // Runs libjpeg directly, to give a reference that does not pass through Image. The standard
    // error handler ends the process on a fatal error, so this is only fit for JPEGs known to be
    // valid.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Must come after jpeg_read_header, which sets the default output space, and before
    // jpeg_start_decompress, which fixes it for the decode.
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    Bytes cmyk(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each call writes one row in place and advances output_scanline, which is both the loop's
        // counter and the row's index. All rows must be read before jpeg_finish_decompress, which
        // treats missing ones as an error.
        JSAMPROW row = &cmyk[static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return cmyk;
}

// The library gives CMYK and no RGB: the pixels come out as the inverted
// CMYK these files hold reads, each channel times black, rounded to the
// nearest level, on every pixel of a picture of many levels.
TEST(ImageJpeg, CmykIsReadAsRgbRounded) {
    constexpr int kSide = 32;
    Bytes samples(kSide * kSide * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 53 + i / 11);
    const Bytes jpeg = fixtures::encodeJpeg(kSide, kSide, 4, samples, 90);
    Decoded d(jpeg);
    ASSERT_TRUE(d.ok) << d.image->getRefusal();
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGB888);
    // The reference is what the library reads from the same file, not the samples that went in.
    // The loss from JPEG compression is then the same on both sides, and the conversion can be
    // checked to the exact level.
    const Bytes cmyk = libraryCmyk(jpeg);
    const Bytes rgb = d.pixels();
    ASSERT_EQ(rgb.size(), cmyk.size() / 4 * 3);
    // Counts mismatches over 32 * 32 * 3 = 3072 channels and checks them once, so a wrong formula
    // gives one failure instead of thousands.
    int wrong = 0;
    for (std::size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
        const int k = cmyk[pixel * 4 + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // The stored values are inverted, so a plain product gives the light that remains: a
            // channel of 200 with black at 100 is 20000 / 255 = 78.4, expected as 78. Truncating
            // instead of rounding would fail wherever the fraction is a half or more.
            const int expected = static_cast<int>(std::lround(cmyk[pixel * 4 + channel] * k / 255.0));
            wrong += rgb[pixel * 3 + channel] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A JPEG of samples the library was not built for is refused for what it
// is, not as damage: a baseline file's frame header made to say 12 bits.
TEST(ImageJpeg, TwelveBitSamplesAreNamed) {
    Bytes jpeg = fixtures::encodeJpeg(8, 8, 1, Bytes(64, 128));
    const auto frame = std::search(jpeg.begin(), jpeg.end(), kStartOfFrame.begin(), kStartOfFrame.end());
    // Checked before the write below, which would otherwise go past the end of the buffer.
    ASSERT_NE(frame, jpeg.end());
    frame[4] = 12;  // after the marker and the segment's length
    Decoded d(jpeg);
    EXPECT_FALSE(d.ok);
    // The whole sentence is compared, so a change to the engine's wording has to be made here too.
    EXPECT_EQ(d.image->getRefusal(), "JPEG of 12-bit samples, which this engine does not read (it reads 8-bit ones)");
}

TEST(ImageWebp, LosslessDecodesExactly) {
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
    Decoded d(fixtures::encodeWebp(2, 2, rgba));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
    // Unlike the PNG and colour TIFF results, these pixels stay straight: the green pixel at alpha
    // 128 keeps its 255.
    EXPECT_FALSE(d.image->isPremultipliedAlpha());
    Bytes expected = rgba;
    expected[8] = expected[9] = expected[10] = 0;  // the encoder may drop colour under zero alpha
    // Colour bytes 8 to 10 belong to the clear pixel and are blanked on both sides. Its alpha,
    // byte 11, is still compared.
    Bytes pixels = d.pixels();
    pixels[8] = pixels[9] = pixels[10] = 0;
    EXPECT_EQ(pixels, expected);
}

TEST(ImageWebp, LossyWithAndWithoutAlpha) {
    // At alpha 100 a premultiplied 180 would be about 71, far outside the tolerance of 6, so the
    // second round also shows that lossy colours are left straight. The opaque round still expects
    // four channels.
    for (unsigned char alpha : {255, 100}) {
        const Bytes rgba = fixtures::repeat({60, 120, 180, alpha}, 16 * 16);
        Decoded d(fixtures::encodeWebp(16, 16, rgba, false, 95));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
        const Bytes pixels = d.pixels();
        ASSERT_EQ(pixels.size(), rgba.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], rgba[i], 6) << i;
    }
}

// An animation shows its first frame where it lies on the canvas; the rest
// of the canvas is transparent.
TEST(ImageWebp, AnimatedShowsItsFirstFrameOnTheCanvas) {
    const Bytes red = fixtures::repeat({255, 0, 0, 255}, 4);
    const Bytes green = fixtures::repeat({0, 255, 0, 255}, 16);
    // The first frame is a 2 x 2 red square at column 2, row 2; the second covers the whole canvas
    // in green. A decoder that showed a later frame, or ignored the offset, would give visibly
    // different pixels.
    Decoded d(fixtures::animatedWebp(4, 4, {{2, 2, 2, 2, red}, {0, 0, 4, 4, green}}));
    ASSERT_TRUE(d.ok) << d.image->getRefusal();
    EXPECT_EQ(d.image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(d.image->getWidth(), 4);
    EXPECT_EQ(d.image->getHeight(), 4);
    EXPECT_FALSE(d.image->isPremultipliedAlpha());
    // Starts out fully transparent and then gets four red pixels. The first lies at (2 * 4 + 2) *
    // 4 = byte 40.
    Bytes expected(4 * 4 * 4, 0);
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 4; ++x) std::memcpy(&expected[(y * 4 + x) * 4], red.data(), 4);
    }
    EXPECT_EQ(d.pixels(), expected);
}

// ---------------------------------------------------------------------------
// Raw pixels and premultiplication

TEST(ImageRaw, CopiesWidthTimesHeightPixels) {
    // The source is longer than needed: 2 x 2 pixels of four bytes use 16 of its 100. Only those
    // may be taken, and the surplus is no error.
    Bytes source(100, 0xFF);
    for (int i = 0; i < 100; ++i) source[i] = static_cast<unsigned char>(i);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(source.data(), 100, 2, 2, 8, true));
    EXPECT_EQ(image->getDataLen(), 16);
    EXPECT_EQ(Bytes(image->getData(), image->getData() + 16), Bytes(source.begin(), source.begin() + 16));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(image->getFilePath(), "");

    // The source must hold the pixels it claims; sides must be positive.
    EXPECT_FALSE(image->initWithRawData(source.data(), 15, 2, 2, 8));
    EXPECT_FALSE(image->initWithRawData(source.data(), 100, 0, 2, 8));
    EXPECT_FALSE(image->initWithRawData(source.data(), 100, 2, -1, 8));
    // In 32-bit arithmetic the product of these sides wraps to 1, and times four bytes it is 4,
    // which a 100-byte source would seem to satisfy. The size must be worked out without wrapping.
    EXPECT_FALSE(image->initWithRawData(source.data(), 100, 0x7FFFFFFF, 0x7FFFFFFF, 8));
    EXPECT_FALSE(image->initWithRawData(nullptr, 100, 2, 2, 8));
    image->release();
}

TEST(ImageRaw, PremultiplyRoundsThroughAlphaPlusOne) {
    // Expected is c * (a + 1) / 256, rounded down. At alpha 128, 255 gives 128, 100 gives 50 and 3
    // gives 1. The added one keeps opaque colours whole, 255 * 256 / 256 = 255, and at alpha 0
    // every channel still falls to 0.
    const Bytes source = {255, 255, 255, 255, 255, 128, 7, 0, 255, 100, 3, 128, 0, 0, 0, 0};
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(source.data(), 16, 4, 1, 8));
    image->premultiplyAlpha();
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(Bytes(image->getData(), image->getData() + 16),
              (Bytes{255, 255, 255, 255, 0, 0, 0, 0, 128, 50, 1, 128, 0, 0, 0, 0}));
    image->release();
}

// ---------------------------------------------------------------------------
// gzip and CCZ

TEST(ImageZip, PackedPngDecodesAsPng) {
    const Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2));
    // The reported file type must be that of the contents, not of the wrapping, so unpacking has
    // to happen before the format is settled.
    for (const Bytes& packed : {fixtures::gzip(png), fixtures::ccz(png), fixtures::ccz(png, 2)}) {
        Decoded d(packed);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(d.pixels(), kRgba2x2);
    }
}

TEST(ImageZip, CczHeaderRules) {
    const Bytes data(100, 7);
    // The claimed length is an upper limit, not a promise: 150 for 100 bytes succeeds and returns
    // the real 100, while 50 fails. The huge claim must be refused although the stream itself is
    // intact.
    struct Case {
        const char* name;
        Bytes buffer;
        ssize_t expected;
    } cases[] = {
        {"version 0", fixtures::ccz(data, 0), 100},
        {"version 2", fixtures::ccz(data, 2), 100},
        {"version 3", fixtures::ccz(data, 3), -1},
        {"compression type 1", fixtures::ccz(data, 0, 1), -1},
        {"claimed length larger than the stream: the real length", fixtures::ccz(data, 0, 0, 150), 100},
        {"claimed length smaller than the stream", fixtures::ccz(data, 0, 0, 50), -1},
        {"claimed length zero", fixtures::ccz(data, 0, 0, 0), -1},
        {"claimed length beyond any deflate ratio", fixtures::ccz(data, 0, 0, 0x7FFFFFF0), -1},
        {"bad signature", at(fixtures::ccz(data), 0, "CCZ?"), -1},
    };
    for (const Case& c : cases) {
        // A non-null starting value shows that a failed call really writes null and does not just
        // leave the pointer alone.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const ssize_t n = ZipUtils::inflateCCZBuffer(c.buffer.data(), static_cast<ssize_t>(c.buffer.size()), &out);
        EXPECT_EQ(n, c.expected) << c.name;
        if (n > 0) {
            EXPECT_EQ(Bytes(out, out + n), data) << c.name;
        } else {
            EXPECT_EQ(out, nullptr) << c.name;
        }
        // The caller owns the unpacked buffer and frees it with std::free. After a failure the
        // pointer is null, for which free does nothing.
        std::free(out);
    }
}

TEST(ImageZip, MaskedCczNeedsTheKeyAndLeavesTheCallersBytesAlone) {
    const Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2));
    // Long enough to reach the sparsely masked words past the first 512.
    Bytes big(20000);
    // Generated noise hardly compresses, so the packed file stays long enough to reach the sparse
    // part of the masking. The fixed seed makes each run use the same bytes.
    std::uint32_t seed = 12345;
    for (unsigned char& byte : big) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    const Bytes maskedPng = fixtures::maskCcz(fixtures::ccz(png), kImageKey);
    const Bytes maskedBig = fixtures::maskCcz(fixtures::ccz(big), kImageKey);
    // Makes sure that the packed data really goes past the 512 words: 600 words of four bytes
    // after the first 12 bytes.
    ASSERT_GT(maskedBig.size(), 12u + 4 * 600);

    // The key is shared by all ZipUtils calls, so one set earlier must not leak into the check
    // that a masked file fails without it.
    ZipUtils::clearCCZKey();
    EXPECT_FALSE(Decoded(maskedPng).ok);

    ZipUtils::setCCZKey(kImageKey[0], kImageKey[1], kImageKey[2], kImageKey[3]);
    // A copy taken before decoding. Unmasking changes words, so it must work on a buffer of its
    // own, and the comparison after the decode shows whether it did.
    const Bytes before = maskedPng;
    Decoded d(maskedPng);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels(), kRgba2x2);
    EXPECT_EQ(maskedPng, before);

    unsigned char* out = nullptr;
    const ssize_t n = ZipUtils::inflateCCZBuffer(maskedBig.data(), static_cast<ssize_t>(maskedBig.size()), &out);
    ASSERT_EQ(n, static_cast<ssize_t>(big.size()));
    EXPECT_EQ(Bytes(out, out + n), big);
    std::free(out);

    // A masked file must be version 0; another key fails.
    Bytes version1 = maskedPng;
    // The correct key is still set here, so the changed version is the only reason for this file
    // to fail.
    version1[7] = 1;
    EXPECT_FALSE(Decoded(version1).ok);
    ZipUtils::setCCZKey(1, 2, 3, 4);
    EXPECT_FALSE(Decoded(maskedPng).ok);
    ZipUtils::clearCCZKey();
}

TEST(ImageZip, MaskedCczDecodesFromManyThreads) {
    const Bytes png = fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2));
    const Bytes masked = fixtures::maskCcz(fixtures::ccz(png), kImageKey);
    // Set before the first thread starts and cleared after the last one is joined, so the threads
    // only ever read the key while they decode.
    ZipUtils::setCCZKey(kImageKey[0], kImageKey[1], kImageKey[2], kImageKey[3]);
    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The lambda refers to masked and decoded by reference; both outlive the threads because
        // the join comes before the end of the test.
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                Decoded d(masked);
                // Successes are counted instead of asserted inside the threads. The counter is
                // atomic because eight threads raise it, and 8 * 20 decodes must give 160.
                if (d.ok && d.pixels() == kRgba2x2) ++decoded;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(decoded.load(), 160);
    ZipUtils::clearCCZKey();
}

TEST(ImageZip, GzipGrowsPastItsFirstBufferAndRefusesBrokenStreams) {
    Bytes big(1 << 20);
    // A pattern that repeats every 13 bytes packs to a small fraction of its megabyte, so an
    // output buffer sized from the input must grow, and its contents must survive the growing.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i % 13);
    const Bytes packed = fixtures::gzip(big);
    unsigned char* out = nullptr;
    ssize_t n = ZipUtils::inflateMemory(packed.data(), static_cast<ssize_t>(packed.size()), &out);
    ASSERT_EQ(n, static_cast<ssize_t>(big.size()));
    EXPECT_EQ(Bytes(out, out + n), big);
    std::free(out);

    const Bytes zlib = fixtures::zlibStream(big);
    // A hint of one byte is far too small for a megabyte. It may only set the starting size and
    // must not limit the result.
    n = ZipUtils::inflateMemoryWithHint(zlib.data(), static_cast<ssize_t>(zlib.size()), &out, 1);
    EXPECT_EQ(n, static_cast<ssize_t>(big.size()));
    std::free(out);

    // Cut short, at several places: never an endless loop, always 0 and null.
    for (std::size_t cut : {packed.size() - 1, packed.size() - 8, packed.size() / 2, std::size_t{10}, std::size_t{2}}) {
        // The pointer is reset for each cut, so every failure has to write null anew. The first
        // two cuts fall in gzip's 8-byte trailer, where all the data is there but its checksum or
        // length is not; 10 bytes are the fixed header alone, and 2 just the signature.
        out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::inflateMemory(packed.data(), static_cast<ssize_t>(cut), &out), 0) << cut;
        EXPECT_EQ(out, nullptr);
    }
    Bytes corrupt = packed;
    // Damage in the middle of the stream. Even if it still inflates, gzip's checksum no longer
    // matches. Failure is 0 here, whereas inflateCCZBuffer returns -1.
    corrupt[packed.size() / 2] ^= 0x55;
    corrupt[packed.size() / 2 + 1] ^= 0xAA;
    EXPECT_EQ(ZipUtils::inflateMemory(corrupt.data(), static_cast<ssize_t>(corrupt.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(ImageZip, BufferTests) {
    // The two signature bytes are enough for the test to say yes; nothing after them is looked at,
    // and one byte is too few.
    const unsigned char gz[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    // For CCZ the whole 16-byte header must be present, so 15 bytes are refused although the
    // signature is there.
    Bytes header = at(Bytes(16, 0), 0, "CCZp");
    EXPECT_TRUE(ZipUtils::isCCZBuffer(header.data(), 16));
    EXPECT_FALSE(ZipUtils::isCCZBuffer(header.data(), 15));
    // at() changes a copy, so header keeps its signature. The temporary lives until the end of the
    // statement, which keeps the pointer from data() valid during the call.
    EXPECT_FALSE(ZipUtils::isCCZBuffer(at(header, 3, "?").data(), 16));
}

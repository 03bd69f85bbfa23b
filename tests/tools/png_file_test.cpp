// The one PNG encoder: the screenshots' files and the tests' image fixtures,
// read back through libpng's own reader.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ImageFixtures.h"
#include "tools/screenshot/PngFile.h"

namespace {

using fixtures::Bytes;
using fixtures::pngSpec;

// The image as 8-bit RGBA, or empty when libpng cannot read it.
Bytes readBackRgba(const Bytes& png, int* width, int* height) {
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A failed read leaves width and height as the caller set them, so the zeros in the tests then
    // fail the size checks as well.
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    // The format is chosen between the two calls: the first has filled in the size, and the
    // buffer's size and the conversion made by the second both follow from the format.
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    // A stride of 0 means rows packed without padding. No background or colour map is needed, as
    // RGBA keeps its alpha and is not a palette format.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return rgba;
}

TEST(PngFile, EncodesEveryColourTypeToWhatLibpngReadsBack) {
    // All eight bytes differ, so swapped channels or pixels would show.
    const Bytes rgba2 = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char* name;
        fixtures::PngSpec spec;
        Bytes rgba;
    } cases[] = {
        {"rgba", pngSpec(2, 1, PNG_COLOR_TYPE_RGBA, 8, rgba2), rgba2},
        {"rgb", pngSpec(1, 1, PNG_COLOR_TYPE_RGB, 8, {9, 8, 7}), {9, 8, 7, 255}},
        {"1-bit grey",
         pngSpec(4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}),
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey with alpha", pngSpec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 0}), {200, 200, 200, 0}},
        {"2-bit palette with transparency",
         pngSpec(2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x40}, {10, 20, 30, 200, 100, 40}, {255, 0}),
         {200, 100, 40, 0, 10, 20, 30, 255}},
        {"interlaced", pngSpec(1, 2, PNG_COLOR_TYPE_RGBA, 8, rgba2, {}, {}, true), rgba2},
    };
    // The packed samples are read from the high bits down. 0xA0 is 1010 in its first four bits, so
    // white, black, white, black. 0x40 is 01 00 in two-bit steps, so palette entry 1 with alpha 0,
    // then entry 0 with alpha 255.
    for (const auto& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(readBackRgba(fixtures::encodePng(c.spec), &width, &height), c.rgba) << c.name;
        EXPECT_EQ(width, c.spec.width) << c.name;
        EXPECT_EQ(height, c.spec.height) << c.name;
    }
}

TEST(PngFile, RefusesWithAReasonRatherThanAborting) {
    const Bytes four = {1, 2, 3, 4};
    const struct {
        // Too few and too many samples are both refused: 2 x 1 RGBA needs eight bytes and gets
        // four, 1 x 1 RGB needs three and gets four.
        fixtures::PngSpec spec;
        const char* reason;
    } cases[] = {
        {pngSpec(2, 1, PNG_COLOR_TYPE_RGBA, 8, four), "samples"},
        {pngSpec(1, 1, PNG_COLOR_TYPE_RGB, 8, four), "samples"},
        {pngSpec(0, 1, PNG_COLOR_TYPE_GRAY, 8, four), "samples"},
        // The pairings libpng itself refuses come back as its message.
        {pngSpec(2, 1, PNG_COLOR_TYPE_PALETTE, 16, four, {0, 0, 0}), "IHDR"},
        {pngSpec(4, 1, PNG_COLOR_TYPE_PALETTE, 8, four), "palette"},
    };
    for (const auto& c : cases) {
        // Caught by hand because the message is checked too; an exception of another type escapes
        // and fails the test.
        try {
            fixtures::encodePng(c.spec);
            ADD_FAILURE() << "encoded: " << c.reason;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(PngFile, TheScreenshotFileHoldsTheEncodersBytes) {
    const Bytes rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    // The process id keeps test runs going on at the same time out of each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("png_file_test_" + std::to_string(::getpid()) + ".png")).string();
    std::string error;
    ASSERT_TRUE(screenshot::writePng(path, 2, 1, rgba, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the refused write below, so that a file found at the end could only have come
    // from that write.
    std::filesystem::remove(path);

    EXPECT_EQ(file, fixtures::encodePng(pngSpec(2, 1, PNG_COLOR_TYPE_RGBA, 8, rgba)));
    int width = 0, height = 0;
    EXPECT_EQ(readBackRgba(file, &width, &height), rgba);

    // Three RGBA pixels need twelve bytes and there are eight.
    EXPECT_FALSE(screenshot::writePng(path, 3, 1, rgba, &error));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

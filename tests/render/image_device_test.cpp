// Image loading by path, and the device answers that decide whether
// compressed data stays compressed.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/Configuration.h"
#include "engine/render/Image.h"
#include "render/ImageTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"

using namespace engine;
using fixtures::Bytes;
using image_test::Decoded;
using image_test::kRgba2x2;

namespace {

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    // mkdtemp writes the unique name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    explicit TempFile(const Bytes& bytes) {
        char folder[] = "/tmp/image_test_XXXXXX";
        _folder = mkdtemp(folder);
        _path = _folder + "/picture.png";
        FILE* f = std::fopen(_path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~TempFile() {
        // rmdir removes empty folders only, so the file has to go first.
        std::remove(_path.c_str());
        rmdir(_folder.c_str());
    }
    const std::string& path() const { return _path; }

private:
    std::string _folder;
    std::string _path;
};

}  // namespace

TEST(ImageFile, LoadsByPathAndRemembersIt) {
    TempFile file(fixtures::encodePng(fixtures::pngSpec(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba2x2)));
    for (bool threadSafe : {false, true}) {
        // A new Image for each loader, so the path and pixels left by the first cannot satisfy the
        // checks on the second.
        Image* image = new Image();
        const bool ok =
            threadSafe ? image->initWithImageFileThreadSafe(file.path()) : image->initWithImageFile(file.path());
        ASSERT_TRUE(ok);
        EXPECT_EQ(image->getFilePath(), file.path());
        EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), kRgba2x2);
        image->release();
    }
    // The folder holds nothing but picture.png, so the longer name cannot exist. One Image takes
    // both failing loads and must still be releasable.
    Image* missing = new Image();
    EXPECT_FALSE(missing->initWithImageFile(file.path() + ".absent"));
    EXPECT_FALSE(missing->initWithImageFileThreadSafe(file.path() + ".absent"));
    missing->release();
}

TEST(ImageDevice, BeforeAnyGpuInformationNothingStaysCompressed) {
    // Drops whatever an earlier test gathered about the GPU; the call at the end does the same for
    // the tests that follow.
    Configuration::destroyInstance();
    const ImageFormatSupport& support = Image::getFormatSupport();
    EXPECT_FALSE(support.canKeepFormat(PixelFormat::PVRTC4));
    EXPECT_FALSE(support.canKeepFormat(PixelFormat::BGRA8888));
    EXPECT_TRUE(support.canKeepFormat(PixelFormat::RGBA8888));
    EXPECT_FALSE(support.supportsNPOT());
    // Without non-power-of-two support a 3-pixel legacy PVR is refused.
    EXPECT_FALSE(Decoded(fixtures::pvr2(3, 1, 0x12, 12, Bytes(12))).ok);
    // Four pixels of 4 bytes are 16 bytes and 4 is a power of two, so the same pixel type now
    // loads.
    EXPECT_TRUE(Decoded(fixtures::pvr2(4, 1, 0x12, 16, Bytes(16))).ok);
    Configuration::destroyInstance();
}

TEST(ImageDevice, S3tcOnASupportingGpuIsStillDecodedWhileTheTextureCannotTakeIt) {
    testing_support::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    // Reads the answers from the current GL context, so it has to come after HeadlessGL is up.
    Configuration::getInstance()->gatherGPUInfo();
    EXPECT_TRUE(Configuration::getInstance()->supportsS3TC());
    EXPECT_TRUE(Image::getFormatSupport().supportsNPOT());
    // The GPU offers S3TC, yet the format may not be kept, so the loader has to take the software
    // path checked below.
    EXPECT_FALSE(Image::getFormatSupport().canKeepFormat(PixelFormat::S3TC_DXT1));

    Bytes block(8);
    // 0xF800 is red 31 in 5-6-5 form, widened by a shift to 31 × 8 = 248. Both endpoints are equal
    // and the index bits are zero, so the block is one opaque colour.
    fixtures::putLE16(block, 0, 0xF800);
    fixtures::putLE16(block, 2, 0xF800);
    Decoded d(fixtures::dds(4, 4, 1, "DXT1", block));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(Bytes(d.image->getData(), d.image->getData() + 4), (Bytes{248, 0, 0, 255}));
    Configuration::destroyInstance();
}

// Pixel-format conversions and texture uploads, read back through a
// framebuffer on the headless GL context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/render/GL.h"
#include "engine/render/GLProcAddress.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "render/ImageTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"

using namespace engine;
using fixtures::Bytes;
using PF = Texture2D::PixelFormat;

namespace {

// Returns a copy of the converted bytes, so a case can compare them by value. The format the
// converter answers with goes to answered, when a caller asks for it. The copy is made before the
// buffer is freed.
Bytes convert(const Bytes& in, PF from, PF to, PF* answered = nullptr) {
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    const PF format =
        Texture2D::convertDataToFormat(in.data(), static_cast<ssize_t>(in.size()), from, to, &out, &outLen);
    if (answered) *answered = format;
    Bytes result(out, out + outLen);
    // A pair without a conversion hands the input pointer back, and those bytes belong to the
    // caller's vector. Only a different pointer is a malloc buffer that this helper has to free.
    if (out != in.data()) std::free(out);
    return result;
}

// A packed 16-bit texel, low byte first: le16(0xF80F) gives {0x0F, 0xF8}. GL reads such texels in
// the machine's own order, so the uploads below match on a little-endian host. Values must fit in
// 16 bits, as higher bits are cut off.
Bytes le16(unsigned v) { return {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)}; }

// A context whose GL limits the configuration has read.
class TextureGL : public ::testing::Test {
protected:
    void SetUp() override {
        // gatherGPUInfo reads its limits from GL, so it must not run without a working context.
        ASSERT_TRUE(gl.ok());
        Configuration::getInstance()->gatherGPUInfo();
        // The default alpha format is static and outlives a test. Setting it both here and in
        // TearDown keeps a test that changes it, or leaves early through an ASSERT, from affecting
        // its neighbours.
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    }
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(PF::AUTO); }

    // The texture's level 0 as RGBA bytes, read through a framebuffer.
    static Bytes readBack(const Texture2D* texture) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
        Bytes pixels;
        // A texture that cannot be attached, such as one with name 0, leaves the result empty, so
        // the comparison in the test fails instead of looking at unread bytes.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // Four bytes per texel whatever the texture's own format is: GL expands the texel
            // while reading and fills a missing alpha with 255.
            pixels.resize(static_cast<std::size_t>(texture->getPixelsWide() * texture->getPixelsHigh() * 4));
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, texture->getPixelsWide(), texture->getPixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return pixels;
    }

    // Unpack alignment is context state that stays as the last upload set it, so this has to be
    // asked right after the upload under test.
    static GLint unpackAlignment() {
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        return alignment;
    }

    // Built before SetUp and destroyed after TearDown, so the context is there for the whole test
    // body, including the release of its textures.
    testing_support::HeadlessGL gl{16, 16};
};

}  // namespace

TEST(PixelFormatTable, ListsTheThirteenUploadableFormats) {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    EXPECT_EQ(table.size(), 13u);
    EXPECT_EQ(table.count(PF::ETC), 0u);
    EXPECT_EQ(table.count(PF::S3TC_DXT1), 0u);
    EXPECT_EQ(table.at(PF::BGRA8888).internalFormat, 0x80E1u);
    EXPECT_EQ(table.at(PF::RGB565).type, static_cast<unsigned>(GL_UNSIGNED_SHORT_5_6_5));
    EXPECT_TRUE(table.at(PF::AI88).alpha);
    // The alpha flag is false for A8 although its one byte is alpha, so it does not answer whether
    // a format stores alpha at all.
    EXPECT_FALSE(table.at(PF::A8).alpha);
    EXPECT_TRUE(table.at(PF::PVRTC2A).compressed);
    EXPECT_EQ(table.at(PF::PVRTC2A).bpp, 2);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::RGB888), 24);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::NONE), 0);
    // ETC has no entry in the table, and the lookup answers 0 bits for it, where at() on the map
    // would throw.
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::ETC), 0);
}

TEST(PixelFormatConversion, EveryListedPairPerPixel) {
    // Packing to 16 bits keeps the top bits of each channel: 128 becomes 16 in five bits, 32 in
    // six and 8 in four. A source without alpha gets full alpha, so I8 0x80 becomes 0x888F. RGB5A1
    // keeps only the top alpha bit, which makes 127 clear and 255 set. Dropping to a format
    // without alpha discards it and leaves the colour unscaled, as AI88 {9, 40} to RGB888 shows.
    struct Case {
        PF from, to;
        Bytes in, out;
    } cases[] = {
        {PF::I8, PF::RGBA8888, {200}, {200, 200, 200, 255}},
        {PF::I8, PF::RGB888, {200}, {200, 200, 200}},
        {PF::I8, PF::RGB565, {0xFF}, le16(0xFFFF)},
        {PF::I8, PF::AI88, {7}, {7, 255}},
        {PF::I8, PF::RGBA4444, {0x80}, le16(0x888F)},
        {PF::I8, PF::RGB5A1, {0xFF}, le16(0xFFFF)},
        {PF::AI88, PF::RGBA8888, {9, 40}, {9, 9, 9, 40}},
        {PF::AI88, PF::RGB888, {9, 40}, {9, 9, 9}},
        {PF::AI88, PF::RGB565, {0x80, 0}, le16((16u << 11) | (32u << 5) | 16u)},
        {PF::AI88, PF::A8, {9, 40}, {40}},
        {PF::AI88, PF::I8, {9, 40}, {9}},
        {PF::AI88, PF::RGBA4444, {0xF0, 0x70}, le16(0xFFF7)},
        {PF::AI88, PF::RGB5A1, {0xFF, 0x7F}, le16(0xFFFE)},
        {PF::RGB888, PF::RGBA8888, {1, 2, 3}, {1, 2, 3, 255}},
        {PF::RGB888, PF::RGB565, {255, 128, 0}, le16((31u << 11) | (32u << 5))},
        {PF::RGB888, PF::I8, {255, 255, 255, 0, 0, 0, 1, 1, 1}, {255, 0, 1}},
        {PF::RGB888, PF::AI88, {10, 10, 10}, {10, 255}},
        {PF::RGB888, PF::RGBA4444, {255, 128, 0}, le16(0xF80F)},
        {PF::RGB888, PF::RGB5A1, {255, 128, 0}, le16((31u << 11) | (16u << 6) | 1u)},
        {PF::RGBA8888, PF::RGB888, {1, 2, 3, 4}, {1, 2, 3}},
        {PF::RGBA8888, PF::RGB565, {255, 128, 0, 255}, le16((31u << 11) | (32u << 5))},
        {PF::RGBA8888, PF::A8, {1, 2, 3, 4}, {4}},
        // (0·299 + 255·587 + 0·114 + 500) / 1000 = 150: rounded, not truncated.
        {PF::RGBA8888, PF::I8, {0, 255, 0, 9}, {150}},
        {PF::RGBA8888, PF::AI88, {0, 255, 0, 9}, {150, 9}},
        {PF::RGBA8888, PF::RGBA4444, {255, 128, 0, 255}, le16(0xF80F)},
        {PF::RGBA8888, PF::RGB5A1, {255, 128, 0, 255}, le16((31u << 11) | (16u << 6) | 1u)},
        {PF::RGBA8888, PF::RGB5A1, {255, 128, 0, 127}, le16((31u << 11) | (16u << 6))},
    };
    for (const Case& c : cases) {
        PF answered = PF::NONE;
        EXPECT_EQ(convert(c.in, c.from, c.to, &answered), c.out)
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        // The answered format is what a caller would upload with, so right bytes under the wrong
        // format would still be an error.
        EXPECT_EQ(answered, c.to);
    }
}

// The converter reports the source format when it has no conversion for a pair, so a caller must
// go on with the returned format and not with the one it asked for. Asking for the same format or
// for AUTO takes this path too.
TEST(PixelFormatConversion, UnlistedPairsKeepTheDataAndTheSourceFormat) {
    const Bytes rgba = {1, 2, 3, 4};
    struct Case {
        PF from, to;
    } cases[] = {{PF::RGBA8888, PF::RGBA8888}, {PF::RGBA8888, PF::AUTO}, {PF::RGBA8888, PF::BGRA8888},
                 {PF::RGB565, PF::RGBA8888},   {PF::I8, PF::A8},         {PF::RGB888, PF::A8}};
    // The same four bytes serve every source format, even RGB888 where they are no whole number of
    // texels, because they are passed on untouched.
    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(rgba.data(), 4, c.from, c.to, &out, &outLen), c.from);
        // The same pointer, not just equal bytes: nothing was allocated, so there is nothing to
        // free.
        EXPECT_EQ(out, rgba.data());
        EXPECT_EQ(outLen, 4);
    }
}

// The alignment is the largest of 8, 4, 2 and 1 that divides the row's bytes. Here 2 texels of 4
// bytes give 8, 3 of 3 bytes give 9 and so 1, and 1 of 2 bytes gives 2. A larger alignment would
// make GL skip padding between rows that the tightly packed data does not have.
TEST_F(TextureGL, UploadsReadBackWithTheRowAlignmentTheirWidthAllows) {
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(rgba.data(), 16, PF::RGBA8888, 2, 2, Size()));
    EXPECT_EQ(unpackAlignment(), 8);
    EXPECT_EQ(readBack(texture), rgba);
    // The content size was passed as an empty Size(), and the texture reports its full pixel size.
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(2, 2));
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1);

    const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // The same object is initialised again with another size and format, so the new upload has to
    // replace the name, the size and the format of the earlier one.
    ASSERT_TRUE(texture->initWithData(rgb.data(), 9, PF::RGB888, 3, 1, Size()));
    EXPECT_EQ(unpackAlignment(), 1);
    EXPECT_EQ(readBack(texture), (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));

    const Bytes white565 = le16(0xFFFF);
    ASSERT_TRUE(texture->initWithData(white565.data(), 2, PF::RGB565, 1, 1, Size()));
    EXPECT_EQ(unpackAlignment(), 2);
    EXPECT_EQ(readBack(texture), (Bytes{255, 255, 255, 255}));

    // Sub-rectangle updates use the texture's own format.
    const Bytes red565 = le16(0xF800);
    // 0xF800 sets only the five red bits, which read back as 255. The call names no format: the
    // bytes have to be in the one the texture was initialised with.
    EXPECT_TRUE(texture->updateWithData(red565.data(), 0, 0, 1, 1));
    EXPECT_EQ(readBack(texture), (Bytes{255, 0, 0, 255}));
    texture->release();
}

// The length is checked against width, height and format, here 2 × 2 × 4 = 16 bytes, because GL
// itself takes only a pointer and cannot know where the data ends.
TEST_F(TextureGL, ShortDataIsRefusedBeforeGLReadsPastIt) {
    const Bytes rgba(15, 0);  // one byte short of 2 × 2 RGBA8888
    Texture2D* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithData(rgba.data(), 15, PF::RGBA8888, 2, 2, Size()));
    // A refusal leaves no GL texture behind, and name 0 is how the tests recognise that.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->initWithData(rgba.data(), 15, PF::ETC, 2, 2, Size()));
    // With no successful init there is no storage to update, so this is refused although one
    // texel's worth of data is there.
    EXPECT_FALSE(texture->updateWithData(rgba.data(), 0, 0, 1, 1));
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
    texture->release();
}

TEST_F(TextureGL, MipmapLevelsHalveAndFilteringFollowsTheAntialiasFlag) {
    // A full chain for 4 x 4 RGBA: 4 × 4 × 4 = 64 bytes, 2 × 2 × 4 = 16 and 1 × 1 × 4 = 4. The
    // infos only point into these vectors, which must therefore stay alive through both inits.
    Bytes levels[] = {Bytes(64, 200), Bytes(16, 100), Bytes(4, 50)};
    Texture2D::MipmapInfo infos[3];
    for (int i = 0; i < 3; ++i) {
        infos[i].address = levels[i].data();
        infos[i].len = static_cast<int>(levels[i].size());
    }
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithMipmaps(infos, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    // Mipmapped uploads use alignment 1 whatever the width, while initWithData would pick 8 for
    // the 16-byte rows of the first level.
    EXPECT_EQ(unpackAlignment(), 1);
    GLint minFilter = 0;
    // This asks about whichever texture is bound, so it relies on the init, and on
    // setAliasTexParameters further down, leaving theirs bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);

    texture->setAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
    // A second call changes nothing, not even the bound texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    // With texture 0 bound, a call that set the parameters again would first have to bind the
    // texture, and the query below would see its name.
    texture->setAliasTexParameters();
    // Starts at -1 so that a query that wrote nothing cannot pass for texture 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    // A level shorter than its size is refused.
    infos[2].len = 3;
    // Only the last level is short, 3 bytes where 1 x 1 RGBA needs 4, so checking the first level
    // alone would not be enough.
    EXPECT_FALSE(texture->initWithMipmaps(infos, 3, PF::RGBA8888, 4, 4));
    texture->release();
}

TEST_F(TextureGL, ImagesConvertToTheDefaultAlphaFormat) {
    const Bytes rgb = {10, 20, 30, 40, 50, 60};
    image_test::Decoded png(fixtures::encodePng(fixtures::pngSpec(2, 1, 2, 8, rgb)));
    ASSERT_TRUE(png.ok);
    // The image has no alpha, which shows below that the default format applies to such images as
    // well.
    ASSERT_EQ(png.image->getRenderFormat(), PF::RGB888);

    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(png.image));
    // The fixture left the default at AUTO, which keeps the image's own format.
    EXPECT_EQ(texture->getPixelFormat(), PF::RGB888);

    // The default is read at each initWithImage, so the same image now uploads as RGBA8888.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    ASSERT_TRUE(texture->initWithImage(png.image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(readBack(texture), (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));

    // A format given in the call wins over the default, which is still RGBA8888 here.
    ASSERT_TRUE(texture->initWithImage(png.image, PF::RGBA4444));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    // Four bits per channel keep value / 16, and reading back multiplies that by 17: 10 gives 0,
    // 20 and 30 give 17, 40 gives 34, 50 and 60 give 51.
    EXPECT_EQ(readBack(texture), (Bytes{0, 17, 17, 255, 34, 51, 51, 255}));
    texture->release();
}

TEST_F(TextureGL, ImageUploadsReportTheirRealResult) {
    // Known only because SetUp gathered the GPU limits. The assertion guards the size arithmetic
    // below against a limit that was not read.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    Image* wide = new Image();
    const Bytes row(static_cast<std::size_t>(maxSize + 1) * 4, 255);
    // The image itself has no such limit and accepts a row one texel too wide, so the refusal has
    // to come from the texture.
    ASSERT_TRUE(wide->initWithRawData(row.data(), static_cast<ssize_t>(row.size()), maxSize + 1, 1, 8));
    Texture2D* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(wide));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->initWithImage(nullptr));
    wide->release();

    // Compressed data the device cannot take: the upload fails, and so
    // does the image's initialisation.
    image_test::FakeFormatSupport keepPvrtc({PF::PVRTC4A});
    // 8 x 8 texels at 4 bits each are 32 bytes. The faked support is in place before decoding, and
    // the render format checked below proves that compressed data, not a decoded copy, reaches the
    // upload.
    image_test::Decoded pvrtc(fixtures::pvr3(0, 3, 8, 8, 1, {}, Bytes(32, 1)));
    ASSERT_TRUE(pvrtc.ok);
    ASSERT_EQ(pvrtc.image->getRenderFormat(), PF::PVRTC4A);
    EXPECT_FALSE(texture->initWithImage(pvrtc.image));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

TEST_F(TextureGL, PremultipliedAlphaFollowsTheImage) {
    const Bytes rgba = {255, 255, 255, 128};
    Image* image = new Image();
    // The last argument declares the colours premultiplied. The texture must take the flag over,
    // since the pixel values alone do not tell.
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 4, 1, 1, 8, true));
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    image->release();
    texture->release();
}

// Mipmapped and compressed images take the same premultiplied answer as a
// plain one, however their levels go up.
TEST_F(TextureGL, PremultipliedAlphaFollowsMipmappedAndCompressedImages) {
    image_test::FakeFormatSupport keepPvrtc({PF::PVRTC4A});
    const std::uint64_t rgba8888 = fixtures::pvr3Channels("rgba", {8, 8, 8, 8});
    // Both levels back to back, 64 + 16 = 80 bytes, the same 80 that the legacy files below are
    // built with.
    const Bytes twoLevels(4 * 4 * 4 + 2 * 2 * 4, 0x80);
    struct Case {
        const char* name;
        Bytes file;
        // In the first three cases the setting is the opposite of what is expected, so they pass
        // only if the file's own flag wins. The legacy files follow the setting.
        bool pvrImagesPremultiplied;
        bool premultiplied;
    } cases[] = {
        {"two levels, premultiplied", fixtures::pvr3(2, rgba8888, 4, 4, 2, {}, twoLevels), false, true},
        {"two levels, straight", fixtures::pvr3(0, rgba8888, 4, 4, 2, {}, twoLevels), true, false},
        {"compressed, premultiplied", fixtures::pvr3(2, 3, 8, 8, 1, {}, Bytes(32, 1)), false, true},
        {"legacy, two levels, as the setting says", fixtures::pvr2(4, 4, 0x12, 80, twoLevels), true, true},
        {"legacy, two levels, setting off", fixtures::pvr2(4, 4, 0x12, 80, twoLevels), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image_test::Decoded decoded(c.file);
        ASSERT_TRUE(decoded.ok);
        // Set after the file was decoded, to a value that differs from the one during decoding in
        // both legacy cases. The answer must therefore not be fixed while decoding.
        Texture2D::setPVRImagesHavePremultipliedAlpha(c.pvrImagesPremultiplied);
        Texture2D* texture = new Texture2D();
        // The compressed one cannot go up on this device; its answer is
        // the image's all the same.
        const bool uploaded = texture->initWithImage(decoded.image);
        EXPECT_EQ(uploaded, !decoded.image->isCompressed());
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        texture->release();
    }
    // The fixture resets only the default alpha format, so this static setting is put back here.
    Texture2D::setPVRImagesHavePremultipliedAlpha(false);
}

// A texture hides what lies under it only when every texel it was given
// has full alpha; one short texel, an alpha-only format or a later partial
// update makes it see-through. It is clear (draws nothing) only when every
// texel is transparent black, in a format that has alpha.
TEST_F(TextureGL, OpaqueOrClearOnlyWhenEveryTexelSaysSo) {
    // Two packed 16-bit texels, enough for the 2 x 1 textures below.
    auto words = [](unsigned first, unsigned second) {
        Bytes bytes = le16(first);
        const Bytes more = le16(second);
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    // A8 is never opaque, even at 255, while AI88 can be. In RGBA4444 alpha is the lowest four
    // bits, so 0xFFFE has alpha 14 of 15. In RGB5A1 it is the lowest bit: 0x0001 is opaque black
    // and 0xFFFE is white with no alpha, so that pair is neither opaque nor clear. Colour left
    // under alpha 0 also rules out clear, since some blend modes would still add it.
    const struct {
        const char* what;
        PF format;
        Bytes texels;  // 2 x 1
        bool opaque;
        bool clear;
    } cases[] = {
        {"RGBA8888 all 255", PF::RGBA8888, {1, 2, 3, 255, 4, 5, 6, 255}, true, false},
        {"RGBA8888 one 254", PF::RGBA8888, {1, 2, 3, 255, 4, 5, 6, 254}, false, false},
        {"RGBA8888 all zero", PF::RGBA8888, {0, 0, 0, 0, 0, 0, 0, 0}, false, true},
        {"RGBA8888 alpha 0, one colour left", PF::RGBA8888, {0, 0, 0, 0, 0, 0, 9, 0}, false, false},
        {"RGB888 has no alpha", PF::RGB888, {1, 2, 3, 4, 5, 6}, true, false},
        {"RGB888 black is still opaque", PF::RGB888, {0, 0, 0, 0, 0, 0}, true, false},
        {"A8 is all alpha", PF::A8, {255, 255}, false, false},
        {"A8 all zero", PF::A8, {0, 0}, false, true},
        {"AI88", PF::AI88, {7, 255, 8, 255}, true, false},
        {"AI88 one clear", PF::AI88, {7, 255, 8, 0}, false, false},
        {"RGBA4444 full", PF::RGBA4444, words(0x123F, 0xFFFF), true, false},
        {"RGBA4444 one at 14", PF::RGBA4444, words(0x123F, 0xFFFE), false, false},
        {"RGBA4444 all zero", PF::RGBA4444, words(0, 0), false, true},
        {"RGB5A1 one clear", PF::RGB5A1, words(0x0001, 0xFFFE), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D texture;
        ASSERT_TRUE(
            texture.initWithData(c.texels.data(), static_cast<ssize_t>(c.texels.size()), c.format, 2, 1, Size()));
        EXPECT_EQ(texture.isOpaque(), c.opaque);
        EXPECT_EQ(texture.isClear(), c.clear);
    }
    Texture2D updated;
    const Bytes opaque = {1, 2, 3, 255, 4, 5, 6, 255};
    ASSERT_TRUE(updated.initWithData(opaque.data(), 8, PF::RGBA8888, 2, 1, Size()));
    // The update writes a texel that is just as opaque as before, and the answer still drops to
    // false: a partial update gives up the claim without looking at the data.
    ASSERT_TRUE(updated.updateWithData(opaque.data(), 0, 0, 1, 1));
    EXPECT_FALSE(updated.isOpaque());
    const Bytes clear(8, 0);
    // A full init works both answers out afresh, whatever earlier updates did to them.
    ASSERT_TRUE(updated.initWithData(clear.data(), 8, PF::RGBA8888, 2, 1, Size()));
    ASSERT_TRUE(updated.updateWithData(clear.data(), 0, 0, 1, 1));
    EXPECT_FALSE(updated.isClear());
}

TEST_F(TextureGL, AClearPictureIsStoredAsOneTexelUntilUpdated) {
    // The size GL stores, which the texture's own size no longer says.
    using GetLevelParameter = void (*)(GLenum, GLint, GLenum, GLint*);
    const auto getLevelParameter =
        reinterpret_cast<GetLevelParameter>(platform::getGLProcAddress("glGetTexLevelParameteriv"));
    // The function is looked up at run time, and calling a null pointer would crash the whole test
    // program.
    ASSERT_NE(getLevelParameter, nullptr);
    // Binds the texture and leaves it bound. The sizes start at 0, so a failed query matches none
    // of the expected pairs.
    auto stored = [&](const Texture2D* texture) {
        constexpr GLenum kTextureWidth = 0x1000;
        constexpr GLenum kTextureHeight = 0x1001;
        GLint width = 0;
        GLint height = 0;
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        getLevelParameter(GL_TEXTURE_2D, 0, kTextureWidth, &width);
        getLevelParameter(GL_TEXTURE_2D, 0, kTextureHeight, &height);
        return std::make_pair(width, height);
    };
    // The image is released as soon as the upload is done, and the caller has to release the
    // returned texture. EXPECT is used because ASSERT cannot return from a function that yields a
    // value.
    auto upload = [](const Bytes& rgba, int width, int height) {
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8));
        Texture2D* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        return texture;
    };

    // 127 zero bytes and a final 1: only a check that runs to the very last byte can tell this
    // picture from a clear one.
    Bytes almost(8 * 4 * 4, 0);
    almost.back() = 1;  // the last texel's alpha
    Texture2D* whole = upload(almost, 8, 4);
    EXPECT_FALSE(whole->isStoredAsOneTexel());
    EXPECT_EQ(stored(whole), std::make_pair(8, 4));
    whole->release();

    Texture2D* clear = upload(Bytes(8 * 4 * 4, 0), 8, 4);
    EXPECT_TRUE(clear->isClear());
    EXPECT_TRUE(clear->isStoredAsOneTexel());
    EXPECT_EQ(stored(clear), std::make_pair(1, 1));
    // Sprites and touches see the picture's size.
    EXPECT_EQ(clear->getPixelsWide(), 8);
    EXPECT_EQ(clear->getPixelsHigh(), 4);
    EXPECT_EQ(clear->getContentSizeInPixels(), Size(8, 4));

    // An update lands where it says in a clear texture of the full size.
    const Bytes red = {255, 0, 0, 255};
    // One stored texel has no place for (2, 1), so the full 8 x 4 storage has to be made, filled
    // with zeros, before the update goes in.
    ASSERT_TRUE(clear->updateWithData(red.data(), 2, 1, 1, 1));
    EXPECT_FALSE(clear->isStoredAsOneTexel());
    EXPECT_EQ(stored(clear), std::make_pair(8, 4));
    Bytes expected(8 * 4 * 4, 0);
    // Row 1 starts after 8 texels and the update is 2 further on: (1 × 8 + 2) × 4 = byte 40. Rows
    // read back in the order they were uploaded, so nothing is flipped.
    std::copy(red.begin(), red.end(), expected.begin() + (1 * 8 + 2) * 4);
    EXPECT_EQ(readBack(clear), expected);
    clear->release();
}

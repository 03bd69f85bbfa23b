// TrueType fonts: shared font bytes, glyph bitmaps (plain, outlined,
// distance field), kerning, the end of the library, and the unpacking of
// rasterised rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "engine/core/StringUtils.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/GlyphRows.h"

using namespace engine;
using font_test::kDejaVu;

namespace {

// Exercises FontFreeType on installed DejaVu faces, and unpackGlyphRows on small hand-made
// buffers. Most tests create a font, draw characters through the render helper, which copies each
// bitmap, and compare sizes, offsets and advances in pixels. Fonts are reference counted: a test
// ends by releasing its font, or the atlas that has taken the font over. The font bytes and the
// FreeType library are reached through static calls and shared between fonts, so the order of
// create, release and shutdown is part of what is checked.
class FontFreeTypeTest : public font_test::TextStage {};

// A fixed-width face, needed for the kerning case in which no pair is adjusted. Like kDejaVu it
// must be installed at this path, or create gives null and the test stops.
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The results of one renderGlyph call, with the pixels copied so that two glyphs can be compared
// side by side. The origin of rect is relative to the pen and the baseline, with y growing
// downwards.
struct Glyph {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0, xAdvance = 0;
    Rect rect;
    bool hasBitmap = false;
};

// The value of bytesPerPixel must match the font: 1 for plain and distance field fonts, 2 for
// outlined ones. Too large a value would read past the bitmap, since width and height count pixels
// and not bytes.
Glyph render(FontFreeType* font, char16_t character, int bytesPerPixel = 1) {
    Glyph glyph;
    const unsigned char* bitmap = font->renderGlyph(character, glyph.width, glyph.height, glyph.rect, glyph.xAdvance);
    glyph.hasBitmap = bitmap != nullptr;
    // Without a bitmap the vector stays empty, so callers assert hasBitmap before they index or
    // search the pixels.
    if (bitmap) glyph.pixels.assign(bitmap, bitmap + glyph.width * glyph.height * bytesPerPixel);
    return glyph;
}

// Counts the non-zero bytes of one channel in interleaved pixels: stride 2 with channel 1 looks at
// bytes 1, 3, 5 and so on.
int covered(const std::vector<unsigned char>& pixels, int stride, int channel) {
    int count = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < pixels.size(); i += static_cast<std::size_t>(stride)) {
        count += pixels[i] > 0;
    }
    return count;
}

}  // namespace

TEST_F(FontFreeTypeTest, SizesOfOneFileShareItsBytes) {
    FontFreeType* small = FontFreeType::create(kDejaVu, 12, GlyphSet::DYNAMIC, nullptr);
    FontFreeType* large = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // Both sizes count as users of a single entry, which is keyed by the path.
    EXPECT_EQ(FontFreeType::getFontDataUsers(kDejaVu), 2);
    EXPECT_GT(large->getMaxHeight(), small->getMaxHeight());
    EXPECT_EQ(large->getMaxHeight(), 28);
    EXPECT_EQ(large->getAscender(), 23);
    // The first release must leave the bytes in place for the larger font; only the last user
    // brings the count to 0.
    small->release();
    EXPECT_EQ(FontFreeType::getFontDataUsers(kDejaVu), 1);
    large->release();
    EXPECT_EQ(FontFreeType::getFontDataUsers(kDejaVu), 0);
}

TEST_F(FontFreeTypeTest, FilesThatAreNotFontsGiveNoFont) {
    const std::string junk = writeFile("junk.ttf", std::string("not a font at all"));
    const std::string empty = writeFile("empty.ttf", std::string());
    // Three ways to fail: a file that cannot be opened, bytes that FreeType rejects, and a file
    // with no bytes.
    for (const std::string& path : {dir + "/missing.ttf", junk, empty}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(FontFreeType::create(path, 12, GlyphSet::DYNAMIC, nullptr), nullptr);
        // A failed create must give back its claim on the bytes, or the count would stay at 1 with
        // no font left to release it.
        EXPECT_EQ(FontFreeType::getFontDataUsers(path), 0);
    }
}

TEST_F(FontFreeTypeTest, PlainGlyphsAreCoverageFromThePenAndBaseline) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);

    const Glyph a = render(font, u'A');
    ASSERT_TRUE(a.hasBitmap);
    EXPECT_EQ(a.rect.size, Size(static_cast<float>(a.width), static_cast<float>(a.height)));
    EXPECT_LT(a.rect.origin.y, 0);  // above the baseline
    // The top of the A lies about 17 pixels above the baseline; the tolerance of 1 leaves room for
    // differences in rasterising.
    EXPECT_NEAR(a.rect.origin.y, -17, 1);
    EXPECT_EQ(a.xAdvance, 16);
    EXPECT_EQ(*std::max_element(a.pixels.begin(), a.pixels.end()), 255);

    // A blank glyph still moves the pen, so a null bitmap alone does not mean that the character
    // is missing.
    const Glyph space = render(font, u' ');
    EXPECT_FALSE(space.hasBitmap);
    EXPECT_GT(space.xAdvance, 0);

    // A private-use character without a glyph in this face: unlike the space it has no advance
    // either, and its rectangle is empty.
    const Glyph missing = render(font, u'\uE000');
    EXPECT_FALSE(missing.hasBitmap);
    EXPECT_EQ(missing.xAdvance, 0);
    EXPECT_EQ(missing.rect.size, Size(0, 0));
    font->release();
}

TEST_F(FontFreeTypeTest, OutlinesStrokeByTheScaledWidthAndWidenTheAdvance) {
    // Set before the fonts are created, so that the outline of 2 asked for below becomes 2 * 2 = 4
    // pixels.
    director->setContentScaleFactor(2);
    FontFreeType* plain = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr);
    FontFreeType* outlined = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr, false, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_FLOAT_EQ(outlined->getOutlineWidth(), 4);
    // The radius is in FreeType's 26.6 fixed point, 64 units to the pixel: 4 * 64 = 256.
    EXPECT_EQ(outlined->getStrokerRadius(), 256);
    EXPECT_EQ(plain->getStrokerRadius(), 0);

    const Glyph a = render(plain, u'O');
    const Glyph o = render(outlined, u'O', 2);
    ASSERT_TRUE(a.hasBitmap);
    ASSERT_TRUE(o.hasBitmap);
    // The outline adds its 4 pixels on both the left and the right, so the advance grows by 8.
    EXPECT_EQ(o.xAdvance, a.xAdvance + 8);
    // The stroke reaches about the outline width beyond the glyph on each side.
    EXPECT_NEAR(o.width, a.width + 8, 2);
    EXPECT_NEAR(o.height, a.height + 8, 2);
    EXPECT_EQ(o.rect.size, Size(static_cast<float>(o.width), static_cast<float>(o.height)));
    // Byte 0 is the outline, byte 1 the glyph, centred in the same cell.
    EXPECT_GT(covered(o.pixels, 2, 0), covered(o.pixels, 2, 1));
    // Equal counts show that the glyph channel holds the same raster as the plain font, only moved
    // into a larger cell.
    EXPECT_EQ(covered(o.pixels, 2, 1), covered(a.pixels, 1, 0));
    // Byte index of the middle pixel. In a 26 x 26 cell it would be (13 * 26 + 13) * 2 = 702, and
    // the glyph byte follows at 703.
    const int centre = (o.height / 2 * o.width + o.width / 2) * 2;
    EXPECT_EQ(o.pixels[static_cast<std::size_t>(centre) + 1], 0);  // the hole of the O
    // A space stays blank, with the widened advance.
    const Glyph space = render(outlined, u' ', 2);
    EXPECT_FALSE(space.hasBitmap);
    EXPECT_EQ(space.xAdvance, render(plain, u' ').xAdvance + 8);
    plain->release();
    outlined->release();
}

TEST_F(FontFreeTypeTest, DistanceMapsAddTheSpreadAroundTheGlyph) {
    // A 10 x 12 block whose left column is half covered: that column is
    // the anti-aliased edge.
    std::vector<unsigned char> block(10 * 12, 255);
    for (int y = 0; y < 12; ++y) block[static_cast<std::size_t>(y) * 10] = 128;
    const std::vector<unsigned char> map = FontFreeType::buildDistanceMap(block.data(), 10, 12);
    // The spread is 3 pixels on each side: 10 + 6 = 16 wide and 12 + 6 = 18 high.
    ASSERT_EQ(map.size(), 16u * 18u);
    auto at = [&map](int x, int y) { return static_cast<int>(map[static_cast<std::size_t>(y) * 16 + x]); };
    const int row = 3 + 6;            // the middle row of the glyph
    // A value of 128 marks the edge and each pixel of distance is worth 16: two pixels inside
    // gives 128 + 32 = 160, three outside gives 128 - 48 = 80.
    EXPECT_NEAR(at(3, row), 128, 4);  // on the edge
    EXPECT_NEAR(at(4, row), 144, 4);  // a pixel inside
    EXPECT_NEAR(at(5, row), 160, 4);
    EXPECT_NEAR(at(2, row), 112, 4);  // a pixel outside
    EXPECT_NEAR(at(1, row), 96, 4);
    EXPECT_NEAR(at(0, row), 80, 4);
    // The spread surrounds the glyph on every side.
    for (int x = 0; x < 16; ++x) {
        EXPECT_LT(at(x, 0), 128) << x;
        EXPECT_LT(at(x, 17), 128) << x;
    }
    // Glyph rows 0 to 11 land on map rows 3 to 14, so row 15 is the first one below the glyph.
    EXPECT_GT(at(8, 3), 128);   // glyph's top row
    EXPECT_GT(at(8, 14), 128);  // glyph's bottom row
    EXPECT_LT(at(8, 15), 128);
    // A side of zero gives an empty map, not one made of the spread alone.
    EXPECT_TRUE(FontFreeType::buildDistanceMap(block.data(), 0, 12).empty());
}

TEST_F(FontFreeTypeTest, DistanceFieldGlyphsFillPaddedCells) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr, true);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isDistanceFieldEnabled());
    // From here on the test must not release the font itself; releasing the atlas at the end does
    // it, so every use of font has to come before that.
    FontAtlas* atlas = font->makeAtlas();  // the atlas now owns the font
    ASSERT_NE(atlas, nullptr);
    // The glyph set is DYNAMIC, so the letter has to be prepared before findLetter can give its
    // cell.
    ASSERT_TRUE(atlas->prepareLetters(u"I"));
    LetterDefinition letter;
    ASSERT_TRUE(atlas->findLetter(u'I', letter));

    Glyph glyph = render(font, u'I');
    ASSERT_TRUE(glyph.hasBitmap);
    // renderGlyph reports the bare glyph; the padding of 3 on each side appears only in the atlas
    // letter and in what blitGlyph writes.
    EXPECT_FLOAT_EQ(letter.width, glyph.rect.size.width + 6);
    EXPECT_FLOAT_EQ(letter.height, glyph.rect.size.height + 6);
    // The cell starts half the padding before the glyph on both axes.
    EXPECT_FLOAT_EQ(letter.offsetX, glyph.rect.origin.x - 3);
    // Letter offsets run down from the top of the line, so the ascender turns the
    // baseline-relative origin into that measure before the padding is taken off.
    EXPECT_FLOAT_EQ(letter.offsetY, static_cast<float>(font->getAscender()) + glyph.rect.origin.y - 3);

    // The map written into a page: (w + 6) x (h + 6), inside above 128.
    std::vector<unsigned char> page(FontAtlas::PAGE_WIDTH * FontAtlas::PAGE_HEIGHT, 0);
    // The position is the corner of the padded cell, so the glyph itself starts at (13, 23).
    font->blitGlyph(page.data(), 10, 20, glyph.pixels.data(), glyph.width, glyph.height);
    auto pageAt = [&page](int x, int y) { return static_cast<int>(page[static_cast<std::size_t>(y) * 512 + x]); };
    EXPECT_GT(pageAt(10 + 3 + glyph.width / 2, 20 + 3 + glyph.height / 2), 128);
    EXPECT_GT(pageAt(10, 20), 0);  // the spread is written too
    // The first column and the first row beyond the cell must stay untouched, or neighbouring
    // letters in a page would be damaged.
    EXPECT_EQ(pageAt(10 + glyph.width + 6, 20), 0);
    EXPECT_EQ(pageAt(10, 20 + glyph.height + 6), 0);
    atlas->release();
}

TEST_F(FontFreeTypeTest, KerningSitsAtTheSecondLetterOfEachPair) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    const int av = font->getKerningForPair(u'A', u'V');
    EXPECT_LT(av, 0);
    int count = 0;
    // Entry i holds the adjustment between letters i - 1 and i, which leaves the first at 0. The
    // caller owns the array and frees it with delete[].
    int* amounts = font->getKerningAmounts(u"AVA", count);
    ASSERT_NE(amounts, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(amounts[0], 0);
    EXPECT_EQ(amounts[1], av);
    EXPECT_EQ(amounts[2], font->getKerningForPair(u'V', u'A'));
    delete[] amounts;
    EXPECT_EQ(font->getKerningForPair(u'A', u'\uE000'), 0);
    // Empty text gives null, so there is nothing to free here.
    EXPECT_EQ(font->getKerningAmounts(u"", count), nullptr);
    font->release();

    FontFreeType* mono = FontFreeType::create(kDejaVuMono, 24, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(mono, nullptr);
    // A face without kerning still gives an array, four zeros for four letters, and not null.
    amounts = mono->getKerningAmounts(u"AVAV", count);
    ASSERT_NE(amounts, nullptr);
    EXPECT_EQ(std::vector<int>(amounts, amounts + count), std::vector<int>(4, 0));
    delete[] amounts;
    mono->release();
}

TEST_F(FontFreeTypeTest, FontsOutlivingTheLibraryRenderNothingAndEndCleanly) {
    // An outlined font is used so that its stroker, too, has to cope with the library ending
    // first.
    FontFreeType* font = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr, false, 1);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(FontFreeType::isFreeTypeInitialized());
    FontFreeType::shutdownFreeType();
    EXPECT_FALSE(FontFreeType::isFreeTypeInitialized());
    EXPECT_FALSE(render(font, u'A').hasBitmap);
    EXPECT_EQ(font->getMaxHeight(), 0);
    // The release comes after the shutdown on purpose: it must not reach into the library that has
    // ended.
    font->release();

    // The next font starts the library again.
    FontFreeType* again = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(render(again, u'A').hasBitmap);
    again->release();
}

TEST_F(FontFreeTypeTest, GlyphSetTexts) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 12, GlyphSet::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getGlyphSetText(), nullptr);
    // The custom text counts only for GlyphSet::CUSTOM; NEHE keeps its own 95 characters, with the
    // space last at index 94.
    font->setGlyphSet(GlyphSet::NEHE, "ignored");
    EXPECT_EQ(std::string(font->getGlyphSetText()).size(), 95u);
    EXPECT_EQ(font->getGlyphSetText()[94], ' ');
    font->setGlyphSet(GlyphSet::ASCII);
    std::u16string ascii;
    // The ASCII set also holds characters beyond ASCII, such as U+00AD, so letters are counted in
    // UTF-16 and not in UTF-8 bytes.
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(font->getGlyphSetText(), ascii));
    EXPECT_EQ(ascii.size(), 189u);
    EXPECT_EQ(ascii.substr(0, 3), u"\"!#");
    EXPECT_NE(ascii.find(u'\u00AD'), std::u16string::npos);
    EXPECT_EQ(ascii.back(), u' ');
    font->setGlyphSet(GlyphSet::CUSTOM, "xyz");
    EXPECT_STREQ(font->getGlyphSetText(), "xyz");
    font->setGlyphSet(GlyphSet::CUSTOM);
    EXPECT_EQ(font->getGlyphSetText(), nullptr);
    font->release();
}

TEST(GlyphRowsTest, RowsAreFoundThroughThePitch) {
    using engine::GlyphPixelMode;
    // Two rows of five one-bit pixels, 10100 and 01011, as grey.
    const std::vector<unsigned char> strikeGrey = {255, 0, 255, 0, 0, 0, 255, 0, 255, 255};
    const struct {
        const char* name;
        std::vector<unsigned char> buffer;
        // The pitch is the byte distance from one row to the next. When negative, the buffer
        // begins with the bottom row: with -2 and two rows, the top row is read from byte 2.
        int width, rows, pitch;
        GlyphPixelMode mode;
        // Grey values are stretched to 0..255: with 4 levels a step is 255 / 3 = 85. One-bit rows
        // are read from the highest bit, so 0b10100000 at width 5 gives 10100.
        int levels;
        std::vector<unsigned char> expected;
    } cases[] = {
        {"padded rows", {1, 2, 9, 9, 3, 4, 9, 9}, 2, 2, 4, GlyphPixelMode::GRAY, 256, {1, 2, 3, 4}},
        {"bottom row first", {3, 4, 1, 2}, 2, 2, -2, GlyphPixelMode::GRAY, 256, {1, 2, 3, 4}},
        {"1-bit strike", {0b10100000, 0, 0b01011000, 0}, 5, 2, 2, GlyphPixelMode::MONO, 2, strikeGrey},
        {"1-bit, nine wide", {0xff, 0x80}, 9, 1, 2, GlyphPixelMode::MONO, 2, std::vector<unsigned char>(9, 255)},
        {"four grey levels", {0, 1, 2, 3}, 4, 1, 4, GlyphPixelMode::GRAY, 4, {0, 85, 170, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out;
        ASSERT_TRUE(unpackGlyphRows(c.buffer.data(), c.width, c.rows, c.pitch, c.mode, c.levels, out));
        EXPECT_EQ(out, c.expected);
    }
    // Starts with content, so that the emptiness checked below shows that a failed call clears the
    // output.
    std::vector<unsigned char> out = {7};
    const unsigned char row[2] = {1, 2};
    EXPECT_FALSE(unpackGlyphRows(row, 3, 1, 2, GlyphPixelMode::GRAY, 256, out));  // pitch shorter than a row
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(unpackGlyphRows(nullptr, 1, 1, 1, GlyphPixelMode::GRAY, 256, out));
    // A null buffer is accepted only when there are no pixels to read from it.
    EXPECT_TRUE(unpackGlyphRows(nullptr, 0, 0, 0, GlyphPixelMode::GRAY, 256, out));
}

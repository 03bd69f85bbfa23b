// Glyph atlases: packing TrueType glyphs row by row into 512 x 512 pages,
// the pixels that reach each page (drawn and read back), refusal of lines
// and glyphs larger than a page, clipped blits, and the shared atlas cache
// with its keys and user counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontFixtures.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFreeType.h"
#include "render/render_fixtures.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using font_test::kDejaVu;

namespace {

// Makes the view exactly one atlas page in size, so that a page drawn at the origin puts one texel
// on each pixel and cell coordinates can be used directly on the frame read back.
class FontAtlasTest : public font_test::TextStage {
protected:
    FontAtlasTest() {
        viewWidth = FontAtlas::PAGE_WIDTH;
        viewHeight = FontAtlas::PAGE_HEIGHT;
    }

    // A TrueType atlas owned by the test (not through the cache).
    FontAtlas* trueTypeAtlas(int size, bool distanceField = false, int outline = 0) {
        // The caller must release() the atlas. A font that cannot be made fails the test and gives
        // null, which callers check before use.
        FontFreeType* font = FontFreeType::create(kDejaVu, size, GlyphSet::DYNAMIC, nullptr, distanceField, outline);
        EXPECT_NE(font, nullptr);
        return font ? font->makeAtlas() : nullptr;
    }

    // The page drawn 1:1 over white: ink shows dark.
    testing_support::Pixels drawPage(Texture2D* page, const std::string& png) {
        Scene* scene = Scene::create();
        // Added before the sprite, so it lies beneath it.
        scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
        Sprite* sprite = Sprite::createWithTexture(page);
        sprite->setAnchorPoint(Vec2(0, 0));
        scene->addChild(sprite);
        // Only the first page drawn in a test starts the director; later ones replace the scene
        // already running.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        // The new scene has to be drawn before its pixels can be read.
        stepper.step(2);
        testing_support::Pixels frame = testing_support::readPixels(0, 0, viewWidth, viewHeight);
        testing_support::writePng(png, frame);
        return frame;
    }
};

// Looks at the top 8 bits of the packed pixel alone. Bare white gives 255 there and full ink gives
// a value near 0, so a pixel counts as inked from about half coverage.
bool inked(const testing_support::Pixels& frame, int x, int y) { return (frame.at(x, y) >> 24) < 128; }

// Result i belongs to text[i]. A letter that is not found fails the test but still takes a place,
// so the indexes stay aligned.
std::vector<LetterDefinition> lettersOf(const FontAtlas* atlas, const std::u16string& text) {
    std::vector<LetterDefinition> letters;
    for (char16_t c : text) {
        LetterDefinition d;
        EXPECT_TRUE(atlas->findLetter(c, d)) << static_cast<int>(c);
        letters.push_back(d);
    }
    return letters;
}

}  // namespace

TEST_F(FontAtlasTest, GlyphsFillRowsThenTheNextPage) {
    FontAtlas* atlas = trueTypeAtlas(100);
    ASSERT_NE(atlas, nullptr);
    // Nearest-texel sampling keeps ink from bleeding over cell edges, which the stray-ink count
    // below would report.
    atlas->setAliasTexParameters();
    const float line = atlas->getLineHeight();
    ASSERT_FLOAT_EQ(line, 116);  // rows at 0, 116, 232, 348; a fifth would pass 512
    ASSERT_EQ(atlas->getPageCount(), 1);

    const std::u16string text = u"ABCDEFGHIJKLM NOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    ASSERT_TRUE(atlas->prepareLetters(text));
    ASSERT_EQ(atlas->getPageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        Texture2D* texture = atlas->getPageTexture(page);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), 512);
        EXPECT_EQ(texture->getPixelsHigh(), 512);
        EXPECT_EQ(texture->getPixelFormat(), PixelFormat::A8);
    }

    // Replay the packing: each cell follows the last one with a pixel
    // between, or starts a row one line lower, or starts the next page.
    const std::vector<LetterDefinition> letters = lettersOf(atlas, text);
    // The pen and row the atlas should have reached before each letter; they are advanced by the
    // same rules and compared with the cell it stored.
    float penX = 0, rowTop = 0;
    int page = 0, rows = 1, firstOnPage1 = -1;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const LetterDefinition& d = letters[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(d.valid);
        if (text[i] == u' ') {
            EXPECT_EQ(d.width, 0);
            EXPECT_GT(d.xAdvance, 0);
            EXPECT_EQ(d.textureIndex, 0);
            // A blank glyph has no cell, yet the pen still moves by the one-pixel gap.
            penX += 1;
            continue;
        }
        // A cell that ends exactly at 512 still fits.
        if (penX + d.width > 512) {
            rowTop += line;
            penX = 0;
            ++rows;
            // With 116-pixel lines the row after 348 would start at 464 and end at 580, so it
            // opens page 1 at row 0. A row ending exactly at 512 also moves on.
            if (rowTop + line >= 512) {
                rowTop = 0;
                ++page;
                firstOnPage1 = static_cast<int>(i);
            }
        }
        EXPECT_EQ(d.textureIndex, page);
        EXPECT_FLOAT_EQ(d.u, penX);
        EXPECT_FLOAT_EQ(d.v, rowTop);
        EXPECT_LE(d.u + d.width, 512);
        EXPECT_LE(d.v + d.height, 512);
        penX += d.width + 1;
    }
    EXPECT_EQ(page, 1);
    // Counts rows over both pages: four fill page 0 and the fifth is the first on page 1.
    EXPECT_GE(rows, 5);
    ASSERT_GT(firstOnPage1, 0);
    EXPECT_EQ(letters[static_cast<std::size_t>(firstOnPage1)].u, 0);
    EXPECT_EQ(letters[static_cast<std::size_t>(firstOnPage1)].v, 0);

    // Every cell holds ink on its own page, and no ink lies outside cells.
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const testing_support::Pixels frame =
            drawPage(atlas->getPageTexture(p), "font_atlas_page" + std::to_string(p) + ".png");
        // Marks the pixels owned by some letter of this page; ink elsewhere is counted as stray
        // afterwards. Frame rows run from the top, as v does.
        std::vector<bool> inCell(512 * 512, false);
        for (const LetterDefinition& d : letters) {
            if (d.textureIndex != p || d.width == 0) continue;
            int ink = 0;
            for (int y = static_cast<int>(d.v); y < static_cast<int>(d.v + d.height); ++y) {
                for (int x = static_cast<int>(d.u); x < static_cast<int>(d.u + d.width); ++x) {
                    inCell[static_cast<std::size_t>(y) * 512 + x] = true;
                    ink += inked(frame, x, y);
                }
            }
            EXPECT_GT(ink, 0) << "letter " << static_cast<int>(d.character);
        }
        int stray = 0;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) stray += inked(frame, x, y) && !inCell[static_cast<std::size_t>(y) * 512 + x];
        }
        EXPECT_EQ(stray, 0);
    }

    // Preparing the same text again adds nothing.
    const std::size_t defined = atlas->getLetterDefinitions().size();
    EXPECT_TRUE(atlas->prepareLetters(text));
    EXPECT_EQ(atlas->getLetterDefinitions().size(), defined);
    EXPECT_EQ(atlas->getPageCount(), 2);
    EXPECT_TRUE(atlas->prepareLetters(u""));
    atlas->release();
}

TEST_F(FontAtlasTest, UnknownCharactersAndBlankGlyphs) {
    FontAtlas* atlas = trueTypeAtlas(24);
    ASSERT_NE(atlas, nullptr);
    LetterDefinition d;
    // Set to true first, so the check below proves that a failed lookup clears it.
    d.valid = true;
    EXPECT_FALSE(atlas->findLetter(u'Q', d));
    EXPECT_FALSE(d.valid);

    ASSERT_TRUE(atlas->prepareLetters(u"A \uE000B"));
    ASSERT_TRUE(atlas->findLetter(u' ', d));
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.textureIndex, 0);
    ASSERT_TRUE(atlas->findLetter(u'\uE000', d));  // not in the font: defined, but invalid
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.xAdvance, 0);
    LetterDefinition a, b;
    ASSERT_TRUE(atlas->findLetter(u'A', a));
    ASSERT_TRUE(atlas->findLetter(u'B', b));
    EXPECT_FLOAT_EQ(b.u, a.u + a.width + 1 + 1 + 1);  // the space and the missing glyph move one pixel each
    // If the cell ends at 23, that is height + offsetY = 23, the margin is 28 - 23 = 5. Each pixel
    // it ends higher adds one, and each pixel lower takes one away.
    EXPECT_EQ(a.bottomMargin, static_cast<int>(static_cast<float>(28 - 23) - (a.height + a.offsetY - 23)));
    atlas->release();
}

TEST_F(FontAtlasTest, LinesAndGlyphsLargerThanAPageAreRefused) {
    // Must exist before the call whose message it is to catch.
    render_test::LogRecorder logs;
    FontAtlas* tall = trueTypeAtlas(600);
    ASSERT_NE(tall, nullptr);
    EXPECT_GT(tall->getLineHeight(), 512);
    // An oversized line refuses the whole text: no letter is defined, and the page count stays at
    // the one page the atlas began with.
    EXPECT_FALSE(tall->prepareLetters(u"AB"));
    EXPECT_TRUE(tall->getLetterDefinitions().empty());
    EXPECT_EQ(tall->getPageCount(), 1);
    EXPECT_TRUE(logs.contains("does not fit"));
    tall->release();

    FontAtlas* page = trueTypeAtlas(440);  // a line exactly one page tall
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->getLineHeight(), 512);
    // A line of 512 is accepted because only taller ones are refused. The next row would start at
    // 512, so a letter that does not fit beside the last one needs a new page.
    EXPECT_TRUE(page->prepareLetters(u"WM"));
    LetterDefinition w, m;
    ASSERT_TRUE(page->findLetter(u'W', w));
    ASSERT_TRUE(page->findLetter(u'M', m));
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(m.textureIndex, 1);  // no room beside the W: a page of its own
    page->release();

    // The per-ten-thousand sign is 651 pixels wide at this size.
    FontAtlas* wide = trueTypeAtlas(400);
    ASSERT_NE(wide, nullptr);
    EXPECT_LT(wide->getLineHeight(), 512);
    // One glyph too wide for a page does not fail the call: it is defined as invalid and the
    // letters after it are still packed.
    EXPECT_TRUE(wide->prepareLetters(u"\u2031A"));
    LetterDefinition sign, a;
    ASSERT_TRUE(wide->findLetter(u'\u2031', sign));
    EXPECT_FALSE(sign.valid);
    ASSERT_TRUE(wide->findLetter(u'A', a));
    EXPECT_TRUE(a.valid);
    // The refused glyph left the pen at 0, unlike a character the font lacks, which moves it one
    // pixel.
    EXPECT_EQ(a.u, 0);
    EXPECT_EQ(wide->getPageCount(), 1);
    wide->release();
}

TEST_F(FontAtlasTest, BlitsAreClippedToThePage) {
    for (int outline : {0, 1}) {
        SCOPED_TRACE(outline);
        // Outlined glyphs carry two bytes per pixel, so every index into the page and the glyph is
        // scaled by this.
        const int bpp = outline > 0 ? 2 : 1;
        FontFreeType* font = FontFreeType::create(kDejaVu, 24, GlyphSet::DYNAMIC, nullptr, false, outline);
        ASSERT_NE(font, nullptr);
        int width = 0, height = 0, advance = 0;
        Rect rect;
        const unsigned char* bitmap = font->renderGlyph(u'W', width, height, rect, advance);
        ASSERT_NE(bitmap, nullptr);
        // A copy, so the comparisons do not depend on what the font does with its own buffer.
        const std::vector<unsigned char> glyph(bitmap, bitmap + width * height * bpp);
        // Exactly one page, so that any write beyond it is caught.
        std::vector<unsigned char> page(static_cast<std::size_t>(512 * 512 * bpp), 0);
        // Hangs over the bottom-right corner: a glyph 24 wide starts at 500 and shows 12 columns.
        font->blitGlyph(page.data(), 512 - width / 2, 512 - height / 2, glyph.data(), width, height);
        // Hangs over the top-left corner. Division rounds toward zero, so a width of 25 gives -12,
        // which matches the dx of 12 used below.
        font->blitGlyph(page.data(), -width / 2, -height / 2, glyph.data(), width, height);
        // Wholly right of the page, and the next one wholly above it, so neither has a visible
        // pixel.
        font->blitGlyph(page.data(), 600, 0, glyph.data(), width, height);
        font->blitGlyph(page.data(), 0, -100, glyph.data(), width, height);
        // The visible quarter of the bottom-right blit is the glyph's top-left.
        const int x0 = 512 - width / 2, y0 = 512 - height / 2;
        for (int y = y0; y < 512; ++y) {
            for (int x = x0; x < 512; ++x) {
                for (int b = 0; b < bpp; ++b) {
                    // An assertion rather than an expectation, so that a wrong blit stops at the
                    // first byte instead of reporting each one.
                    ASSERT_EQ(page[(static_cast<std::size_t>(y) * 512 + x) * bpp + b],
                              glyph[(static_cast<std::size_t>(y - y0) * width + (x - x0)) * bpp + b]);
                }
            }
        }
        // The top-left one shows the glyph's bottom-right quarter.
        const int dx = width / 2, dy = height / 2;
        // Page pixel (0, 0) shows glyph pixel (dx, dy), as the blit began that far outside the
        // page. Only its first byte is compared.
        EXPECT_EQ(page[0], glyph[(static_cast<std::size_t>(dy) * width + dx) * bpp]);
        font->release();
    }
}

TEST_F(FontAtlasTest, OutlinedAtlasesHaveTwoBytesPerPixel) {
    FontAtlas* atlas = trueTypeAtlas(24, false, 2);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getPageTexture(0)->getPixelFormat(), PixelFormat::AI88);
    ASSERT_TRUE(atlas->prepareLetters(u"Hi"));
    LetterDefinition h;
    ASSERT_TRUE(atlas->findLetter(u'H', h));
    EXPECT_TRUE(h.valid);
    // The cast drops a fraction, so equality means the offset is a whole number of pixels.
    EXPECT_EQ(h.offsetX, static_cast<float>(static_cast<int>(h.offsetX)));
    atlas->release();
}

// Needs no fixture, since building a key touches neither a font nor the director. The "df" mark
// stands directly before the size.
TEST(FontAtlasCacheKeys, KeysNameFileGlyphSetFieldAndSize) {
    const struct {
        const char* file;
        int size;
        GlyphSet set;
        bool distanceField;
        const char* key;
    } cases[] = {
        {"fonts/a.ttf", 24, GlyphSet::DYNAMIC, true, "fonts/a.ttf_DYNAMIC_df24"},
        {"fonts/a.ttf", 24, GlyphSet::DYNAMIC, false, "fonts/a.ttf_DYNAMIC_24"},
        {"b.fnt", 0, GlyphSet::CUSTOM, false, "b.fnt_CUSTOM_0"},
        {"c", 7, GlyphSet::NEHE, false, "c_NEHE_7"},
        {"d", 10, GlyphSet::ASCII, true, "d_ASCII_df10"},
    };
    for (const auto& c : cases) EXPECT_EQ(FontAtlasCache::makeKey(c.file, c.size, c.set, c.distanceField), c.key);
}

TEST_F(FontAtlasTest, LabelsOfOneFontAndSizeShareOneAtlas) {
    const std::size_t before = FontAtlasCache::size();
    const TTFConfig config(kDejaVu, 18);
    // Keys of TrueType atlases also end in the outline width, which makeKey() does not add.
    const std::string key = std::string(kDejaVu) + "_DYNAMIC_18_outline_0";
    FontAtlas* first = FontAtlasCache::acquireTrueType(config);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FontAtlasCache::peek(key), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    FontAtlas* second = FontAtlasCache::acquireTrueType(config);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Counts the fonts using the file's data, not the atlas's users: two acquisitions made one
    // font.
    EXPECT_EQ(FontFreeType::getFontDataUsers(kDejaVu), 1);

    // Each release gives back one acquisition. The entry stays until the last, here the second,
    // which also frees the font data.
    EXPECT_TRUE(FontAtlasCache::releaseAtlas(first));
    EXPECT_EQ(FontAtlasCache::peek(key), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseAtlas(second));
    EXPECT_EQ(FontAtlasCache::peek(key), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), before);
    EXPECT_EQ(FontFreeType::getFontDataUsers(kDejaVu), 0);  // the atlas took its font along

    // Atlases the cache does not hold are left alone.
    EXPECT_FALSE(FontAtlasCache::releaseAtlas(nullptr));
    FontAtlas* own = trueTypeAtlas(12);
    ASSERT_NE(own, nullptr);
    // The count of 1 checked next shows that the refused call took nothing, so the test must still
    // release the atlas itself.
    EXPECT_FALSE(FontAtlasCache::releaseAtlas(own));
    EXPECT_EQ(own->getReferenceCount(), 1u);
    own->release();

    // A font that cannot be made stores nothing.
    EXPECT_EQ(FontAtlasCache::acquireTrueType(TTFConfig(dir + "/missing.ttf", 18)), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), before);
}

// Plain distance-field requests all map to one size whatever size is asked for, while an outline
// turns the field off and restores the requested size.
TEST_F(FontAtlasTest, DistanceFieldRequestsUseOneSizeForAllLabels) {
    director->setContentScaleFactor(2);
    const std::string file = kDejaVu;
    FontAtlas* field = FontAtlasCache::acquireTrueType(TTFConfig(file, 40, GlyphSet::DYNAMIC, nullptr, true, 0));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FontAtlasCache::peek(file + "_DYNAMIC_df25_outline_0"), field);
    // At 100 pixels the line was 116, so 50 pixels give 58.
    EXPECT_FLOAT_EQ(field->getLineHeight(), 58);  // 25 points at scale 2
    // Another size shares it.
    FontAtlas* other = FontAtlasCache::acquireTrueType(TTFConfig(file, 12, GlyphSet::DYNAMIC, nullptr, true, 0));
    EXPECT_EQ(other, field);

    FontAtlas* outlined = FontAtlasCache::acquireTrueType(TTFConfig(file, 40, GlyphSet::DYNAMIC, nullptr, true, 1));
    ASSERT_NE(outlined, nullptr);
    // No "df" in the key, and the requested 40 instead of 25: the outline took precedence over the
    // field.
    EXPECT_EQ(FontAtlasCache::peek(file + "_DYNAMIC_40_outline_1"), outlined);
    auto* font = dynamic_cast<FontFreeType*>(outlined->getFont());
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->isDistanceFieldEnabled());

    // A glyph set other than dynamic is rendered at once, under the same
    // kind of key.
    FontAtlas* nehe = FontAtlasCache::acquireTrueType(TTFConfig(file, 16, GlyphSet::NEHE));
    ASSERT_NE(nehe, nullptr);
    // The key says DYNAMIC although NEHE was asked for, so the glyph set does not tell these
    // entries apart.
    EXPECT_EQ(FontAtlasCache::peek(file + "_DYNAMIC_16_outline_0"), nehe);
    EXPECT_EQ(nehe->getLetterDefinitions().size(), 95u);

    // field and other are the same atlas, listed twice because it was acquired twice.
    for (FontAtlas* atlas : {field, other, outlined, nehe}) EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
}

TEST_F(FontAtlasTest, BitmapFontAtlasesAreSharedPerImageOffset) {
    // The descriptor names page.png, so the image is written beside it before the atlas is
    // requested.
    writePage();
    const std::string path = writeFile("shared.fnt", font_test::textDescriptor(font_test::sampleFont()));
    FontAtlas* first = FontAtlasCache::acquireBitmapFont(path, Vec2(0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FontAtlasCache::peek(path + "_CUSTOM_0_offset_0_0"), first);
    // This call also adds a user, which is why first is released twice at the end.
    EXPECT_EQ(FontAtlasCache::acquireBitmapFont(path, Vec2(0, 0)), first);

    // Another offset is another atlas, with its own cells.
    FontAtlas* shifted = FontAtlasCache::acquireBitmapFont(path, Vec2(8, 8.5f));
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, first);
    // The offset enters the key in its shortest form: 8 without decimals, 8.5 with one.
    EXPECT_EQ(FontAtlasCache::peek(path + "_CUSTOM_0_offset_8_8.5"), shifted);
    LetterDefinition plain;
    LetterDefinition moved;
    ASSERT_TRUE(first->findLetter(u'A', plain));
    ASSERT_TRUE(shifted->findLetter(u'A', moved));
    EXPECT_FLOAT_EQ(plain.u, 2);
    // The sample's 'A' has its cell at x = 2, and the image offset is added to that.
    EXPECT_FLOAT_EQ(moved.u, 2 + 8);

    for (FontAtlas* atlas : {first, first, shifted}) EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
    EXPECT_EQ(FontAtlasCache::peek(path + "_CUSTOM_0_offset_0_0"), nullptr);
    EXPECT_EQ(FontAtlasCache::acquireBitmapFont(dir + "/missing.fnt"), nullptr);
}

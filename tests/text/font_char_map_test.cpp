// Character maps: the character-map font and its property-list form, the
// cache keys of its three forms, and the label atlas (its quads and a drawn
// frame read back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontFixtures.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontCharMap.h"
#include "engine/text/LabelAtlas.h"
#include "render/render_fixtures.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using font_test::kDigitCellHeight;
using font_test::kDigitCellWidth;

namespace {

// Builds its inputs on disk and in memory, then checks what the engine makes of them: a digit
// strip image, property lists that refer to it, and blank textures of a chosen size. The font
// tests go from a property list or texture to a FontCharMap, then to a FontAtlas whose letter
// cells are compared with hand-worked positions. The cache tests ask FontAtlasCache for the same
// grids and count entries and references. The label tests look at quads first and at drawn pixels
// last. Images have to be written before a property list that names them is loaded.
class CharMapTest : public font_test::TextStage {
protected:
    // The strip is ten cells in one row, so a digit's value is also its column.
    std::string writeDigits() {
        return writePng("digits.png", kDigitCellWidth * 10, kDigitCellHeight, font_test::digitMapRgba());
    }
    // The body goes inside the dict element as raw markup, so a test can leave out keys or give
    // useless values without another helper.
    std::string writePlist(const std::string& name, const std::string& body) {
        return writeFile(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
                                   "</dict>\n</plist>\n");
    }
    static std::string entry(const std::string& key, int value) {
        return "<key>" + key + "</key><integer>" + std::to_string(value) + "</integer>\n";
    }
    // Names digits.png without writing it, so a test that expects a font calls writeDigits() too.
    // The character '0' is promoted to int and lands in the file as 48.
    std::string digitsPlist(const std::string& name, int itemWidth, int itemHeight) {
        return writePlist(name, "<key>textureFilename</key><string>digits.png</string>\n" +
                                    entry("itemWidth", itemWidth) + entry("itemHeight", itemHeight) +
                                    entry("firstChar", '0'));
    }
    // A cell grid texture that is not drawn: only its size matters.
    Texture2D* gridTexture(int width, int height) {
        // Four bytes for each pixel, all zero; a 40 x 10 grid takes 1600 bytes.
        return render_test::makeTexture(width, height,
                                        font_test::Bytes(static_cast<std::size_t>(width * height * 4), 0), false);
    }
};

}  // namespace

TEST_F(CharMapTest, PropertyListMapsCellsRowByRow) {
    writeDigits();
    FontCharMap* font = FontCharMap::create(digitsPlist("digits.plist", 8, 12));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getItemWidth(), 8);
    EXPECT_EQ(font->getItemHeight(), 12);
    EXPECT_EQ(font->getStartChar(), '0');
    FontAtlas* atlas = font->makeAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 12);
    // The atlas shares the font's own texture as page 0 instead of building a page of its own.
    EXPECT_EQ(atlas->getPageTexture(0), font->getTexture());
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 10u);
    for (int digit = 0; digit < 10; ++digit) {
        LetterDefinition d;
        ASSERT_TRUE(atlas->findLetter(static_cast<char16_t>('0' + digit), d));
        EXPECT_TRUE(d.valid);
        // Cells are 8 wide in a single row, so '3' starts at u = 24 and v stays 0 for all ten.
        EXPECT_FLOAT_EQ(d.u, static_cast<float>(digit * 8));
        EXPECT_FLOAT_EQ(d.v, 0);
        EXPECT_FLOAT_EQ(d.width, 8);
        EXPECT_FLOAT_EQ(d.height, 12);
        EXPECT_EQ(d.xAdvance, 8);
    }
    int count = 0;
    // The array comes from new[] and belongs to the caller. It holds one amount per character, all
    // zero here because this font has no kerning.
    int* kerning = font->getKerningAmounts(u"123", count);
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(std::vector<int>(kerning, kerning + count), std::vector<int>(3, 0));
    delete[] kerning;
    // False because there is nothing left to prepare: makeAtlas() has already defined all the
    // cells.
    EXPECT_FALSE(atlas->prepareLetters(u"12"));
    // makeAtlas() hands its reference to the caller, so each atlas made here is released by hand.
    atlas->release();

    // Rows: a 4 x 2 grid of 10 x 5 cells counts on along the second row.
    FontCharMap* grid = FontCharMap::create(gridTexture(40, 10), 10, 5, 'a');
    ASSERT_NE(grid, nullptr);
    atlas = grid->makeAtlas();
    LetterDefinition f;
    // 'f' is five after 'a'. With 40 / 10 = 4 columns that is column 5 % 4 = 1 and row 5 / 4 = 1,
    // hence u = 10 and v = 5.
    ASSERT_TRUE(atlas->findLetter(u'f', f));
    EXPECT_FLOAT_EQ(f.u, 10);
    EXPECT_FLOAT_EQ(f.v, 5);
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 8u);
    atlas->release();
}

TEST_F(CharMapTest, PropertyListCellsAreInPoints) {
    // The scale has to be set before the font is created, because the property list's sizes are
    // divided by it at that point: 16 x 24 becomes 8 x 12.
    director->setContentScaleFactor(2);
    writeDigits();
    FontCharMap* font = FontCharMap::create(digitsPlist("scaled.plist", 16, 24));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getItemWidth(), 8);
    EXPECT_EQ(font->getItemHeight(), 12);
    FontAtlas* atlas = font->makeAtlas();
    ASSERT_NE(atlas, nullptr);
    // Columns are still counted from the texture's pixel width.
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 10u);
    LetterDefinition nine;
    ASSERT_TRUE(atlas->findLetter(u'9', nine));
    // Column 9 of 8-wide cells gives 9 * 8 = 72, while the advance is scaled back up to 8 * 2 =
    // 16.
    EXPECT_FLOAT_EQ(nine.u, 72);
    EXPECT_EQ(nine.xAdvance, 16);
    atlas->release();
}

TEST_F(CharMapTest, CellsWithoutSizeAreRefused) {
    // Taken before any request, so the check further down shows that refusals add nothing to the
    // cache, whatever it held at the start.
    const std::size_t before = FontAtlasCache::size();
    const std::string image = writeDigits();
    // Sizes are valid here, so the absent texture name is the sole reason for refusal.
    const std::string noTexture = writePlist("none.plist", entry("itemWidth", 8) + entry("itemHeight", 12));
    const struct {
        const char* name;
        std::string plist;
    } plists[] = {
        {"zero width", digitsPlist("zero.plist", 0, 12)},
        {"zero height", digitsPlist("flat.plist", 8, 0)},
        {"negative width", digitsPlist("negative.plist", -8, 12)},
        {"no sizes", writePlist("nosize.plist", "<key>textureFilename</key><string>digits.png</string>\n")},
        {"no texture", noTexture},
        {"not a property list", writeFile("junk.plist", std::string("\x01\x02junk"))},
        {"missing", dir + "/missing.plist"},
    };
    render_test::LogRecorder logs;
    for (const auto& p : plists) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(FontCharMap::create(p.plist), nullptr);
        // The cache has to pass the refusal on as null rather than keep an entry for a font that
        // was not made.
        EXPECT_EQ(FontAtlasCache::acquireCharMap(p.plist), nullptr);
    }
    Texture2D* texture = director->getTextureCache()->addImage(image);
    ASSERT_NE(texture, nullptr);
    // The texture and image forms take their sizes as arguments, not from a property list, so they
    // need the same checks again.
    EXPECT_EQ(FontCharMap::create(texture, 0, 12, '0'), nullptr);
    EXPECT_EQ(FontCharMap::create(texture, 8, -1, '0'), nullptr);
    EXPECT_EQ(FontCharMap::create(image, 0, 12, '0'), nullptr);
    EXPECT_EQ(FontCharMap::create(nullptr, 8, 12, '0'), nullptr);
    EXPECT_EQ(FontAtlasCache::acquireCharMap(texture, 0, 12, '0'), nullptr);
    EXPECT_EQ(FontAtlasCache::acquireCharMap(image, 0, 12, '0'), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), before);
    EXPECT_TRUE(logs.contains("not usable"));

    // A cell of one pixel on scale 2 is no cell at all.
    director->setContentScaleFactor(2);
    // The width becomes 1 / 2 = 0 in whole numbers. The height of 24 still gives 12, so the width
    // alone causes the refusal.
    EXPECT_EQ(FontCharMap::create(digitsPlist("tiny.plist", 1, 24)), nullptr);
}

TEST_F(CharMapTest, CacheKeysOfTheThreeForms) {
    const std::size_t before = FontAtlasCache::size();
    const std::string image = writeDigits();
    const std::string plist = digitsPlist("keys.plist", 8, 12);
    Texture2D* texture = director->getTextureCache()->addImage(image);
    ASSERT_NE(texture, nullptr);

    FontAtlas* fromImage = FontAtlasCache::acquireCharMap(image, 8, 12, '0');
    ASSERT_NE(fromImage, nullptr);
    // The key is the image path, cell width, cell height and the first character as a number ('0'
    // is 48), then the fixed ending.
    EXPECT_EQ(FontAtlasCache::peek(image + "_8_12_48_CUSTOM_0"), fromImage);
    EXPECT_EQ(FontAtlasCache::acquireCharMap(image, 8, 12, '0'), fromImage);
    // Two acquires give two references; the peek in between added none.
    EXPECT_EQ(fromImage->getReferenceCount(), 2u);
    // The cell size and the first character make other grids.
    FontAtlas* wideCells = FontAtlasCache::acquireCharMap(image, 16, 12, '0');
    ASSERT_NE(wideCells, nullptr);
    EXPECT_NE(wideCells, fromImage);
    // With 16-wide cells '1' is still column 1 but starts at 16 rather than 8, which shows the
    // grid was really built anew.
    EXPECT_FLOAT_EQ(wideCells->getLetterDefinitions().at(u'1').u, 16);
    FontAtlas* letters = FontAtlasCache::acquireCharMap(image, 8, 12, 'a');
    ASSERT_NE(letters, nullptr);
    EXPECT_NE(letters, fromImage);
    LetterDefinition cell;
    EXPECT_TRUE(letters->findLetter(u'a', cell));
    // This grid covers '0' to '9', codes 48 to 57, so 'a' at 97 lies outside it.
    EXPECT_FALSE(fromImage->findLetter(u'a', cell));

    FontAtlas* fromTexture = FontAtlasCache::acquireCharMap(texture, 8, 12, '0');
    ASSERT_NE(fromTexture, nullptr);
    // A texture passed in directly is keyed by its GL name, so it gets an entry apart from the one
    // for the image path, even though both come from the same file.
    const std::string textureKey = "name:" + std::to_string(texture->getName()) + "_8_12_48_CUSTOM_0";
    EXPECT_EQ(FontAtlasCache::peek(textureKey), fromTexture);
    FontAtlas* otherStart = FontAtlasCache::acquireCharMap(texture, 8, 12, '1');
    EXPECT_NE(otherStart, fromTexture);

    FontAtlas* fromPlist = FontAtlasCache::acquireCharMap(plist);
    ASSERT_NE(fromPlist, nullptr);
    EXPECT_EQ(FontAtlasCache::peek(plist + "_CUSTOM_0"), fromPlist);
    // Six different keys were added; the repeated request for fromImage made no seventh.
    EXPECT_EQ(FontAtlasCache::size(), before + 6);

    // fromImage is listed twice because it was acquired twice. One release too few would leave its
    // entry behind and fail the size check below.
    for (FontAtlas* atlas : {fromImage, fromImage, wideCells, letters, fromTexture, otherStart, fromPlist}) {
        EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
    }
    EXPECT_EQ(FontAtlasCache::size(), before);
}

TEST_F(CharMapTest, LabelAtlasQuadsFollowTheText) {
    Texture2D* texture = gridTexture(120, 12);  // ten 12-pixel cells
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("10", texture, 12, 12, '0'));
    EXPECT_EQ(label->getString(), "10");
    EXPECT_EQ(label->getContentSize(), Size(24, 12));
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    TextureAtlas* quads = label->getTextureAtlas();
    ASSERT_EQ(quads->getTotalQuads(), 2);
    // This pointer is read again after the next setString(), which needs no more quads than there
    // are now. After the text grows the quads are fetched anew.
    const Quad* q = quads->getQuads();
    // Cell 1 starts at pixel 12 of 120, which is 0.1.
    EXPECT_FLOAT_EQ(q[0].tl.texCoord.u, 0.1f);  // '1' is cell 1
    EXPECT_FLOAT_EQ(q[0].tr.texCoord.u, 0.2f);
    EXPECT_FLOAT_EQ(q[1].tl.texCoord.u, 0.0f);  // '0' is cell 0
    EXPECT_FLOAT_EQ(q[0].tl.texCoord.v, 0.0f);
    EXPECT_FLOAT_EQ(q[0].bl.texCoord.v, 1.0f);
    EXPECT_FLOAT_EQ(q[0].bl.position.x, 0);
    EXPECT_FLOAT_EQ(q[1].bl.position.x, 12);
    EXPECT_FLOAT_EQ(q[1].tr.position.x, 24);
    EXPECT_FLOAT_EQ(q[1].tr.position.y, 12);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '10'>");

    // A character below the first cell wraps around as a byte: '-' is cell
    // 253, row 25 of a ten-cell row.
    label->setString("-");
    // The texture is one cell high, so row 25 starts at 25 * 12 / 12 = 25, far outside the 0 to 1
    // range. The column is 253 % 10 = 3, hence u = 0.3.
    EXPECT_FLOAT_EQ(q[0].tl.texCoord.v, 25.0f);
    EXPECT_FLOAT_EQ(q[0].tl.texCoord.u, 0.3f);

    // Longer text grows the atlas; shorter text draws only its own length.
    label->setString("0123456789");
    quads = label->getTextureAtlas();
    EXPECT_GE(quads->getCapacity(), 10);
    EXPECT_EQ(quads->getTotalQuads(), 10);
    EXPECT_FLOAT_EQ(quads->getQuads()[9].tl.texCoord.u, 0.9f);
    label->setString("7");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    // The atlas keeps its ten quads; the label's own draw count is what limits the drawing to one.
    EXPECT_EQ(quads->getTotalQuads(), 10);
    EXPECT_EQ(label->getContentSize(), Size(12, 12));
    label->setString("");
    EXPECT_EQ(label->getQuadsToDraw(), 0);

    // Colours reach every vertex, not premultiplied.
    label->setString("42");
    // With premultiplying left on, opacity 100 would scale the red of 10 down to about 4.
    label->setOpacityModifyRGB(false);
    label->setColor(Color3B(10, 20, 30));
    label->setOpacity(100);
    // Just the two quads of "42" are looked at; the atlas still holds more from the longer text.
    for (int i = 0; i < 2; ++i) {
        const Quad& quad = quads->getQuads()[i];
        for (const QuadVertex* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_EQ(v->color.r, 10);
            EXPECT_EQ(v->color.g, 20);
            EXPECT_EQ(v->color.b, 30);
            EXPECT_EQ(v->color.a, 100);
        }
    }
}

TEST_F(CharMapTest, LabelAtlasDrawsItsDigitsInTheirBoxes) {
    Texture2D* texture = director->getTextureCache()->addImage(writeDigits());
    ASSERT_NE(texture, nullptr);
    // Nearest-texel sampling keeps hard edges when the label is scaled up. Blending between
    // neighbours would give greys that match neither expected colour.
    texture->setAliasTexParameters();
    LabelAtlas* label = LabelAtlas::create();
    const std::string text = "31415";
    ASSERT_TRUE(label->initWithString(text, texture, kDigitCellWidth, kDigitCellHeight, '0'));
    constexpr int kScale = 3;
    constexpr int kLeft = 4;
    constexpr int kBottom = 14;
    label->setScale(kScale);
    label->setPosition(kLeft, kBottom);

    Scene* scene = Scene::create();
    scene->addChild(label);
    director->runWithScene(scene);
    stepper.step(2);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, viewWidth, viewHeight);
    testing_support::writePng("label_atlas_frame.png", frame);

    // Each texel of each character cell covers kScale x kScale pixels; its
    // centre is white where the digit's shape is, black elsewhere.
    const int top = viewHeight - (kBottom + kDigitCellHeight * kScale);
    int mismatches = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int digit = text[i] - '0';
        for (int y = 0; y < kDigitCellHeight; ++y) {
            for (int x = 0; x < kDigitCellWidth; ++x) {
                // Samples the middle of each enlarged texel. For the second character's first
                // column this is 4 + (1 * 8 + 0) * 3 + 1 = 29.
                const int px = kLeft + (static_cast<int>(i) * kDigitCellWidth + x) * kScale + kScale / 2;
                const int py = top + y * kScale + kScale / 2;
                // Colours are packed as RGBA with alpha in the lowest byte, so the second value is
                // opaque black.
                const std::uint32_t expected = font_test::digitPixel(digit, x, y) ? 0xFFFFFFFFu : 0x000000FFu;
                const std::uint32_t actual = frame.at(px, py);
                if (!render_test::near(actual, expected)) {
                    ++mismatches;
                    ADD_FAILURE() << "digit " << digit << " texel " << x << "," << y << ": "
                                  << render_test::hex(actual);
                }
                // Stops after the eleventh mismatch, so a badly wrong frame does not flood the
                // output. The checks below are skipped as well, but the test has failed by then.
                if (mismatches > 10) return;
            }
        }
    }
    // Nothing drawn outside the label.
    EXPECT_EQ(frame.at(kLeft + static_cast<int>(text.size()) * kDigitCellWidth * kScale + 2, top + 5), 0x000000FFu);
    EXPECT_EQ(frame.at(kLeft + 5, top - 2), 0x000000FFu);
}

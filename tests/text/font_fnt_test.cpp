// Bitmap fonts: both descriptor forms, the cached configurations, the atlas
// they make (points, image offset), kerning, and hostile descriptors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FontFixtures.h"
#include "engine/core/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFNT.h"
#include "engine/text/Label.h"
#include "render/render_fixtures.h"
#include "support/HeadlessGL.h"

using namespace engine;
using font_test::Bytes;
using font_test::FntChar;
using font_test::FntFont;

namespace {

// Feeds generated descriptors through the bitmap font code and compares what comes out at several
// depths. The parse() helpers stop at the BMFontConfiguration and need no file. Other tests write
// a descriptor and a page image, then go on through FontFNT to a FontAtlas, a Label or a drawn
// frame. Text and binary descriptors are mostly produced from one FntFont, so both forms can be
// held to the same expectations. Configurations are cached by path, so a test that wants a fresh
// parse uses a new file name or purges the cache.
class FontFNTTest : public font_test::TextStage {};

// No file has to exist at the path; it serves to resolve the page image's name. Data that starts
// with "BMF" is read as binary, and other data as text.
BMFontConfiguration* parse(const Bytes& bytes, const std::string& path = "/fonts/x.fnt") {
    return BMFontConfiguration::createWithData(bytes.data(), bytes.size(), path);
}

// Goes through a byte vector with an explicit size, so a NUL inside the text reaches the parser
// instead of ending the input.
BMFontConfiguration* parse(const std::string& text, const std::string& path = "/fonts/x.fnt") {
    return parse(Bytes(text.begin(), text.end()), path);
}

// An ASSERT that fails here leaves this helper and not the calling test, so the caller's
// SCOPED_TRACE is what tells which form was wrong.
void expectSampleFont(const BMFontConfiguration* config, const std::string& image) {
    ASSERT_NE(config, nullptr);
    const FntFont font = font_test::sampleFont();
    EXPECT_EQ(config->getLineHeight(), 16);
    // Four different paddings, so that two sides read in the wrong order would show.
    EXPECT_EQ(config->getPadding().top, 1);
    EXPECT_EQ(config->getPadding().right, 2);
    EXPECT_EQ(config->getPadding().bottom, 3);
    EXPECT_EQ(config->getPadding().left, 4);
    EXPECT_EQ(config->getImageFile(), image);

    const std::vector<BMFontCharacter> chars = config->getCharacters();
    // Checked before the loop because chars[i] and font.chars[i] are walked with one index.
    ASSERT_EQ(chars.size(), font.chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(i);
        const FntChar& c = font.chars[i];
        EXPECT_EQ(chars[i].id, c.id);
        EXPECT_EQ(chars[i].rect, Rect(c.x, c.y, c.width, c.height));
        EXPECT_EQ(chars[i].xOffset, c.xOffset);
        EXPECT_EQ(chars[i].yOffset, c.yOffset);
        EXPECT_EQ(chars[i].xAdvance, c.xAdvance);
    }
    ASSERT_NE(config->getCharacterIds(), nullptr);
    EXPECT_EQ(*config->getCharacterIds(), (std::set<std::uint32_t>{32, 65, 86}));
    // A pair's key holds the first character in the upper 16 bits and the second in the lower 16.
    // 'A' then 'V' is 65 * 65536 + 86 = 4259926, and the reverse order is a different key with its
    // own amount.
    const std::vector<std::pair<std::uint32_t, int>> kerning = {{(65u << 16) | 86u, -2}, {(86u << 16) | 65u, -1}};
    EXPECT_EQ(config->getKerningPairs(), kerning);
}

}  // namespace

TEST_F(FontFNTTest, TextAndBinaryDescriptorsOfOneFontGiveTheSameFont) {
    // One source for both files, so a difference between the results can only come from how a form
    // is written or read.
    const FntFont font = font_test::sampleFont();
    const std::string text = writeFile("text.fnt", font_test::textDescriptor(font));
    const std::string binary = writeFile("binary.fnt", font_test::binaryDescriptor(font));
    // The expected path is needed, not the image: reading a configuration does not load the page.
    const std::string image = dir + "/page.png";

    BMFontConfiguration* fromText = BMFontConfiguration::create(text);
    BMFontConfiguration* fromBinary = BMFontConfiguration::create(binary);
    {
        SCOPED_TRACE("text");
        expectSampleFont(fromText, image);
    }
    {
        SCOPED_TRACE("binary");
        expectSampleFont(fromBinary, image);
    }
}

TEST_F(FontFNTTest, PageImageIsFoundBesideTheDescriptor) {
    BMFontConfiguration* config = parse(std::string("page id=0 file=\"abc.png\"\n"), "fonts/x.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getImageFile(), FileUtils::getInstance()->fullPathFromRelativeFile("abc.png", "fonts/x.fnt"));
    EXPECT_NE(config->getImageFile().find("fonts/abc.png"), std::string::npos);

    // Several pages: each by its id in both forms (a binary pages block
    // names them in order); the image file is page 0's. A page id given
    // twice keeps its later name.
    const std::map<int, std::string> pages = {{0, "/f/a.png"}, {1, "/f/b.png"}};
    // Page 1 comes before page 0 and is then named again, so neither the first line nor the last
    // one may decide the image file; page 0's id does.
    config = parse(std::string("page id=1 file=\"c.png\"\npage id=0 file=\"a.png\"\npage id=1 file=\"b.png\"\n"),
                   "/f/x.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getPageFiles(), pages);
    EXPECT_EQ(config->getImageFile(), "/f/a.png");
    Bytes binary = {'B', 'M', 'F', 3};
    // Block type 3 holds names that each end in a NUL. They carry no ids: "a.png" is page 0 and
    // "b.png" page 1 by position.
    font_test::appendBlock(binary, 3, Bytes{'a', '.', 'p', 'n', 'g', 0, 'b', '.', 'p', 'n', 'g', 0});
    config = parse(binary, "/f/x.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getPageFiles(), pages);
    EXPECT_EQ(config->getImageFile(), "/f/a.png");
}

// A font of two pages whose glyphs share one rectangle: only the page tells
// them apart. Page 0 is red, page 1 green; 'A' lies on page 0, 'B' on 1.
TEST_F(FontFNTTest, EachGlyphIsDrawnFromItsOwnPageInBothForms) {
    FntFont font;
    font.page = "red.png";
    font.morePages = {"grn.png"};
    // The fields are id, x, y, width, height, the two offsets, the advance and the page. Apart
    // from the id, the two glyphs differ in the page alone.
    font.chars = {{65, 0, 0, 8, 8, 0, 0, 10, 0}, {66, 0, 0, 8, 8, 0, 0, 10, 1}};
    // Fills a 16 x 16 opaque image with one colour, so that any point inside a glyph shows which
    // page it was taken from.
    auto solid = [](unsigned char r, unsigned char g) {
        Bytes rgba;
        for (int i = 0; i < 16 * 16; ++i) rgba.insert(rgba.end(), {r, g, 0, 255});
        return rgba;
    };
    const std::string red = writePng("red.png", 16, 16, solid(255, 0));
    const std::string green = writePng("grn.png", 16, 16, solid(0, 255));
    const std::map<int, std::string> pages = {{0, red}, {1, green}};

    const struct {
        const char* name;
        std::string path;
    } forms[] = {{"text", writeFile("two.fnt", font_test::textDescriptor(font))},
                 {"binary", writeFile("two-binary.fnt", font_test::binaryDescriptor(font))}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        BMFontConfiguration* config = BMFontConfiguration::getCached(form.path);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getPageFiles(), pages);
        ASSERT_NE(config->findCharacter(66), nullptr);
        // Both page numbers are checked before any atlas is made, which separates a parsing
        // mistake from a wrong texture index later.
        EXPECT_EQ(config->findCharacter(65)->page, 0);
        EXPECT_EQ(config->findCharacter(66)->page, 1);

        FontFNT* fnt = FontFNT::create(form.path);
        ASSERT_NE(fnt, nullptr);
        FontAtlas* atlas = fnt->makeAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getPageCount(), 2);
        TextureCache* textures = director->getTextureCache();
        // Compares with the texture cache's entry for the full path, so page order and image are
        // checked together.
        EXPECT_EQ(atlas->getPageTexture(0), textures->getTextureForKey(red));
        EXPECT_EQ(atlas->getPageTexture(1), textures->getTextureForKey(green));
        LetterDefinition b;
        ASSERT_TRUE(atlas->findLetter(u'B', b));
        EXPECT_EQ(b.textureIndex, 1);
        atlas->release();
    }

    // Drawn, the text form's label at y 10 and the binary form's at y 36:
    // the line is 16 high, so the cells cover y 18..26 and 44..52 of the
    // frame, 'A' x 10..18 and 'B' x 20..28.
    Scene* scene = Scene::create();
    for (int i = 0; i < 2; ++i) {
        Label* label = Label::createWithBMFont(forms[i].path, "AB");
        ASSERT_NE(label, nullptr);
        // Puts the label's origin at its lower left corner, which the pixel positions worked out
        // above rely on.
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(10, 10 + 26 * i);
        scene->addChild(label);
    }
    director->runWithScene(scene);
    stepper.step(2);  // the first tick after starting draws nothing
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, viewWidth, viewHeight);
    // Turns a y counted from the bottom, as labels are placed, into the frame's row counted from
    // the top.
    auto at = [&](int x, int y) { return frame.at(x, frame.height - 1 - y); };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(forms[i].name);
        // The points are the middles of the two glyphs: x 14 in 10..18, x 24 in 20..28, and y 22
        // in 18..26. A 'B' drawn from page 0 would be red as well.
        EXPECT_EQ(at(14, 22 + 26 * i), 0xFF0000FFu);
        EXPECT_EQ(at(24, 22 + 26 * i), 0x00FF00FFu);
    }
}

TEST_F(FontFNTTest, PagesThatDoNotAddUpAreRefusedOrLeftOutWithALine) {
    writePage();
    render_test::LogRecorder logs;
    // Page ids with a gap: no font.
    const std::string gap = writeFile("gap.fnt", std::string("common lineHeight=16\n"
                                                             "page id=0 file=\"page.png\"\n"
                                                             "page id=2 file=\"page.png\"\n"
                                                             "char id=65 x=0 y=0 width=4 height=4 xoffset=0 "
                                                             "yoffset=0 xadvance=5 page=0 chnl=15\n"));
    EXPECT_EQ(FontFNT::create(gap), nullptr);
    EXPECT_TRUE(logs.contains(gap)) << "the refusal names the file";

    // A glyph on a page the descriptor does not name is left out; the
    // others stay.
    FntFont font = font_test::sampleFont();
    // The second sample character is 'V', as the lookups below show; the descriptor names no page
    // 3.
    font.chars[1].page = 3;
    FontFNT* fnt = FontFNT::create(writeFile("stray.fnt", font_test::textDescriptor(font)));
    ASSERT_NE(fnt, nullptr);
    // Drops what creating the font may have logged, so the count below belongs to makeAtlas(), the
    // step that leaves the glyph out.
    logs.lines.clear();
    FontAtlas* atlas = fnt->makeAtlas();
    ASSERT_NE(atlas, nullptr);
    LetterDefinition letter;
    EXPECT_TRUE(atlas->findLetter(u'A', letter));
    EXPECT_FALSE(atlas->findLetter(u'V', letter));
    EXPECT_EQ(logs.lines.size(), 1u);
    EXPECT_TRUE(logs.contains("stray.fnt"));
    atlas->release();
}

// Only the text form with spaces and the binary form are read: an XML
// descriptor, or one whose fields are separated by tabs, is refused with one
// line that names the file and says what it is.
TEST_F(FontFNTTest, OtherDescriptorFormsAreRefusedWithOneLine) {
    writePage();
    std::string tabbed = font_test::textDescriptor(font_test::sampleFont());
    // Changing every space keeps the content the same, so the separator is the one thing the
    // parser can object to.
    for (char& c : tabbed) {
        if (c == ' ') c = '\t';
    }
    // The XML case begins with a UTF-8 byte order mark, so it has to be recognised even though its
    // first byte is not '<'.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"xml.fnt",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<font>\n"
         "  <info face=\"Sample\" size=\"16\"/>\n"
         "  <common lineHeight=\"16\" pages=\"1\"/>\n"
         "  <pages><page id=\"0\" file=\"page.png\"/></pages>\n"
         "  <chars count=\"1\"><char id=\"65\" x=\"0\" y=\"0\" "
         "width=\"4\" height=\"4\" xoffset=\"0\" yoffset=\"0\" "
         "xadvance=\"5\" page=\"0\" chnl=\"15\"/></chars>\n"
         "</font>\n",
         "XML"},
        {"tabs.fnt", tabbed, "separated by tabs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(c.name, c.text);
        // A new recorder for each case, so that the count of one line is not mixed up with the
        // case before.
        render_test::LogRecorder logs;
        EXPECT_EQ(Label::createWithBMFont(path, "A"), nullptr);
        ASSERT_EQ(logs.lines.size(), 1u);
        EXPECT_NE(logs.lines[0].find(path), std::string::npos) << logs.lines[0];
        EXPECT_NE(logs.lines[0].find(c.says), std::string::npos) << logs.lines[0];
    }
}

// Labels address text by UTF-16 unit, so a character above U+FFFF can never
// be drawn; cut to 16 bits, U+10041 would take the place of 'A' and its pair
// with U+10056 that of 'A'-'V'. Each is skipped, with one warning.
TEST_F(FontFNTTest, CharactersAboveU16AreSkippedAndReplaceNothing) {
    writePage();
    const FntFont plain = font_test::sampleFont();
    FntFont wide = plain;
    // The low 16 bits of 0x10041 are 0x41, which is 'A'. The advance of 3 differs from the real 9,
    // so a replaced 'A' would be noticed.
    wide.chars.push_back({0x10041, 20, 20, 4, 4, 0, 0, 3});
    wide.kernings.push_back({0x10041, 0x10056, -7});
    // Here just the second character is too large. Packed without a check, 65 << 16 combined with
    // 0x10056 is 0x410056, exactly the key of 'A'-'V', because that extra bit is already set in
    // 0x410000.
    wide.kernings.push_back({65, 0x10056, -5});
    const std::string plainPath = writeFile("plain.fnt", font_test::textDescriptor(plain));
    // Made from the same font without the wide entries; its size is what the labels below have to
    // match.
    Label* reference = Label::createWithBMFont(plainPath, "AV");
    ASSERT_NE(reference, nullptr);

    // The id 4294967361 is 2^32 + 65, so cutting it to 32 bits would give 'A'. It raises the text
    // form's count to two skipped characters, against one for the binary form.
    const struct {
        const char* name;
        std::string path;
        std::size_t characters;
    } forms[] = {
        // Only the text form holds an id past 32 bits, which must not wrap
        // to 'A' either.
        {"text",
         writeFile("wide.fnt", font_test::textDescriptor(wide) +
                                   "char id=4294967361 x=20 y=20 width=4 height=4 xoffset=0 yoffset=0 xadvance=4\n"),
         2},
        {"binary", writeFile("wide-binary.fnt", font_test::binaryDescriptor(wide)), 1}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        render_test::LogRecorder logs;
        // The first request for this path, so the file is parsed here, while the recorder is
        // listening.
        BMFontConfiguration* config = BMFontConfiguration::getCached(form.path);
        ASSERT_NE(config, nullptr);
        ASSERT_EQ(logs.lines.size(), 1u);
        EXPECT_NE(logs.lines[0].find(form.path), std::string::npos) << logs.lines[0];
        EXPECT_NE(logs.lines[0].find(std::to_string(form.characters) + " characters and 2 kerning pairs"),
                  std::string::npos)
            << logs.lines[0];
        EXPECT_EQ(*config->getCharacterIds(), (std::set<std::uint32_t>{32, 65, 86}));
        ASSERT_NE(config->findCharacter(65), nullptr);
        // 9 is the sample font's own advance for 'A'; 3 or 4 would mean that one of the wide
        // entries had taken its place.
        EXPECT_EQ(config->findCharacter(65)->xAdvance, 9);
        const std::vector<std::pair<std::uint32_t, int>> kerning = {{(65u << 16) | 86u, -2}, {(86u << 16) | 65u, -1}};
        EXPECT_EQ(config->getKerningPairs(), kerning);

        Label* label = Label::createWithBMFont(form.path, "AV");
        ASSERT_NE(label, nullptr);
        // The width depends on both the advances and the 'A'-'V' kerning, so a replaced glyph or
        // pair would change it.
        EXPECT_EQ(label->getContentSize(), reference->getContentSize());
    }
}

TEST_F(FontFNTTest, BinaryRecordsAreCountedByWholeRecords) {
    const struct {
        std::size_t kerningBytes;
        // A record takes 10 bytes, so the expected count is the size divided by 10 and rounded
        // down: 25 bytes hold two pairs and 9 hold none.
        std::size_t pairs;
    } cases[] = {{30, 3}, {10, 1}, {9, 0}, {25, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kerningBytes);
        Bytes records;
        for (std::uint32_t i = 0; records.size() < c.kerningBytes; ++i) {
            // Four bytes for the first character, four for the second and two for the amount,
            // lowest byte first; 0xfe 0xff is -2. The first character changes with i, because
            // equal pairs would be merged and spoil the count.
            records.insert(records.end(), {static_cast<unsigned char>(65 + i), 0, 0, 0, 86, 0, 0, 0, 0xfe, 0xff});
        }
        // The loop above adds whole records, so for 25 bytes it builds 30 and this cuts the last
        // one in half.
        records.resize(c.kerningBytes);
        Bytes data = {'B', 'M', 'F', 3};
        // The block's size is that of the cut data, so the block itself is well formed and only
        // its last record is incomplete.
        font_test::appendBlock(data, 5, records);
        BMFontConfiguration* config = parse(data);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getKerningCount(), c.pairs);
        if (c.pairs > 0) {
            EXPECT_EQ(config->getKerningAmount((65u << 16) | 86u), -2);
        }
    }
    // 20-byte character records: 39 bytes hold one.
    Bytes chars = font_test::charsBlock({{65, 1, 2, 3, 4, 5, 6, 7}, {66, 1, 2, 3, 4, 5, 6, 7}});
    // Two records make 40 bytes. Losing a single byte has to drop the second character entirely.
    chars.resize(39);
    Bytes data = {'B', 'M', 'F', 3};
    font_test::appendBlock(data, 4, chars);
    BMFontConfiguration* config = parse(data);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCharacterCount(), 1u);
}

TEST_F(FontFNTTest, RepeatedIdsAndPairsKeepOneEntry) {
    BMFontConfiguration* config =
        parse(std::string("char id=65 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=3\n"
                          "char id=66 x=2 y=2 width=2 height=2 xoffset=0 yoffset=0 xadvance=4\n"
                          "char id=65 x=9 y=9 width=9 height=9 xoffset=0 yoffset=0 xadvance=5\n"
                          "kerning first=65 second=66 amount=1\n"
                          "kerning first=65 second=66 amount=7\n"));
    ASSERT_NE(config, nullptr);
    const std::vector<BMFontCharacter> chars = config->getCharacters();
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].id, 65u);  // first appearance keeps its place
    // The values come from the later line for 65 while the position comes from the earlier one, so
    // chars[0] advances by 5 and not 3. Kerning follows the same rule: the later amount of 7 wins.
    EXPECT_EQ(chars[0].xAdvance, 5);
    EXPECT_EQ(config->getKerningCount(), 1u);
    EXPECT_EQ(config->getKerningAmount((65u << 16) | 66u), 7);
}

TEST_F(FontFNTTest, AtlasIsInPointsWithTheImageOffset) {
    director->setContentScaleFactor(2);
    FntFont font;
    font.lineHeight = 20;
    // Here x = 10, y = 20, an 8 x 8 cell, offsets -3 and 5, and an advance of 11.
    font.chars = {{65, 10, 20, 8, 8, -3, 5, 11}};
    writePage();
    const std::string path = writeFile("scaled.fnt", font_test::textDescriptor(font));

    FontFNT* fnt = FontFNT::create(path, Vec2(4, 6));
    ASSERT_NE(fnt, nullptr);
    // The image offset is given in pixels and kept in points: (4, 6) / 2 = (2, 3).
    EXPECT_EQ(fnt->getImageOffset(), Vec2(2, 3));
    FontAtlas* atlas = fnt->makeAtlas();
    ASSERT_NE(atlas, nullptr);
    // The line height is not divided by the scale; like the glyph offsets and the advance below,
    // it keeps the descriptor's value.
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 20);
    ASSERT_NE(atlas->getPageTexture(0), nullptr);
    EXPECT_EQ(atlas->getPageTexture(0)->getPixelsWide(), 32);
    EXPECT_EQ(atlas->getFont(), fnt);

    LetterDefinition a;
    ASSERT_TRUE(atlas->findLetter(u'A', a));
    EXPECT_TRUE(a.valid);
    // Cell position in points plus image offset: 10 / 2 + 2 = 7 across and 20 / 2 + 3 = 13 down.
    EXPECT_FLOAT_EQ(a.u, 7);
    EXPECT_FLOAT_EQ(a.v, 13);
    EXPECT_FLOAT_EQ(a.width, 4);
    EXPECT_FLOAT_EQ(a.height, 4);
    EXPECT_FLOAT_EQ(a.offsetX, -3);  // pixels
    EXPECT_FLOAT_EQ(a.offsetY, 5);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(a.textureIndex, 0);
    EXPECT_FALSE(atlas->prepareLetters(u"AB"));  // nothing is rendered for bitmap fonts
    EXPECT_FALSE(atlas->findLetter(u'B', a));
    // The same variable held a valid 'A' before, so this shows that a failed lookup marks the
    // result as not valid instead of leaving the old one in place.
    EXPECT_FALSE(a.valid);
    atlas->release();
}

TEST_F(FontFNTTest, KerningSitsAtTheFirstLetterOfEachPair) {
    writePage();
    FontFNT* fnt = FontFNT::create(writeFile("k.fnt", font_test::textDescriptor(font_test::sampleFont())));
    ASSERT_NE(fnt, nullptr);
    // Entry i is the amount between characters i and i + 1, so the last entry is 0 for want of a
    // next character. In "A V" the space separates the letters, and neither of the two pairs it
    // forms has an amount.
    const struct {
        std::u16string text;
        std::vector<int> amounts;
    } cases[] = {{u"AV", {-2, 0}}, {u"VA", {-1, 0}}, {u"AVA", {-2, -1, 0}}, {u"A V", {0, 0, 0}}, {u"A", {0}}};
    for (const auto& c : cases) {
        int count = -1;
        int* amounts = fnt->getKerningAmounts(c.text, count);
        ASSERT_NE(amounts, nullptr);
        EXPECT_EQ(std::vector<int>(amounts, amounts + count), c.amounts);
        delete[] amounts;
    }
    // Starts at -1 so the check shows that the call itself sets the count to 0. An empty text
    // gives null, so there is no array to delete.
    int count = -1;
    EXPECT_EQ(fnt->getKerningAmounts(u"", count), nullptr);
    EXPECT_EQ(count, 0);

    // No kerning table at all.
    FntFont plain = font_test::sampleFont();
    plain.kernings.clear();
    FontFNT* noKerning = FontFNT::create(writeFile("plain.fnt", font_test::textDescriptor(plain)));
    ASSERT_NE(noKerning, nullptr);
    // Without kerning entries the lookup has to answer 0 rather than depend on a table being
    // there.
    EXPECT_EQ(noKerning->getKerningForPair(u'A', u'V'), 0);
}

TEST_F(FontFNTTest, ConfigurationsAreParsedOncePerPath) {
    const std::string path = writeFile("once.fnt", font_test::textDescriptor(font_test::sampleFont()));
    BMFontConfiguration* first = BMFontConfiguration::getCached(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2u);  // the cache's and the autorelease pool's

    FntFont changed = font_test::sampleFont();
    changed.lineHeight = 40;
    // Same path, different line height: as long as the cached configuration is used, the change on
    // disk must not show.
    writeFile("once.fnt", font_test::textDescriptor(changed));
    EXPECT_EQ(BMFontConfiguration::getCached(path), first);
    EXPECT_EQ(BMFontConfiguration::getCached(path)->getLineHeight(), 16);

    // A font keeps its configuration beyond a purge; a later request
    // parses the file again.
    writePage();
    FontFNT* fnt = FontFNT::create(path);
    ASSERT_NE(fnt, nullptr);
    // Holds the font for the rest of the test; the release() at the end balances it.
    fnt->retain();
    // Drops the cache's hold on the configuration. The font still answers with 16, from its own
    // reference to the old one.
    FontFNT::purgeCachedData();
    EXPECT_EQ(fnt->getConfiguration()->getLineHeight(), 16);
    BMFontConfiguration* reparsed = BMFontConfiguration::getCached(path);
    ASSERT_NE(reparsed, nullptr);
    // 40 is the value written over the file earlier, so this one was read from disk and not taken
    // from the cache.
    EXPECT_EQ(reparsed->getLineHeight(), 40);
    fnt->release();
}

TEST_F(FontFNTTest, UnusableDescriptorsOrPagesGiveNoFont) {
    writePage();
    EXPECT_EQ(FontFNT::create(dir + "/missing.fnt"), nullptr);
    EXPECT_EQ(FontFNT::create(writeFile("empty.fnt", std::string())), nullptr);

    // Parses, but an atlas without characters (or without a line height) is refused.
    FntFont noChars = font_test::sampleFont();
    noChars.chars.clear();
    FontFNT* fnt = FontFNT::create(writeFile("nochars.fnt", font_test::textDescriptor(noChars)));
    // The descriptor is accepted at this stage; the refusal comes from makeAtlas(), so callers
    // have to check both results.
    ASSERT_NE(fnt, nullptr);
    EXPECT_EQ(fnt->makeAtlas(), nullptr);
    FntFont flat = font_test::sampleFont();
    flat.lineHeight = 0;
    fnt = FontFNT::create(writeFile("flat.fnt", font_test::textDescriptor(flat)));
    ASSERT_NE(fnt, nullptr);
    EXPECT_EQ(fnt->makeAtlas(), nullptr);

    // The page image is missing: no font, but the configuration stays cached.
    FntFont lost = font_test::sampleFont();
    lost.page = "lost.png";
    const std::string lostPath = writeFile("lost.fnt", font_test::textDescriptor(lost));
    // The font needs its page texture at creation, so it fails here and not in makeAtlas().
    EXPECT_EQ(FontFNT::create(lostPath), nullptr);
    EXPECT_NE(BMFontConfiguration::getCached(lostPath), nullptr);
    EXPECT_EQ(FontAtlasCache::acquireBitmapFont(lostPath), nullptr);
    // The key is the path, the fixed part and the image offset, 0 and 0 by default. A failed
    // request must leave nothing under it.
    EXPECT_EQ(FontAtlasCache::peek(lostPath + "_CUSTOM_0_offset_0_0"), nullptr);
}

TEST_F(FontFNTTest, TextLinesWithMissingKeysOrQuotesAreIgnored) {
    // Follows several of the broken lines below, to show that a rejected line does not stop the
    // reading of the next one.
    const std::string good = "char id=66 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n";
    // The NUL case passes a length of 30, because building the string from a plain literal would
    // end at the first NUL. The length stops just before the final line feed, so that case also
    // ends without one.
    const struct {
        const char* name;
        std::string text;
        std::size_t chars;
        int lineHeight;
        bool image;
        std::size_t kernings;
    } cases[] = {
        {"char without xadvance", "char id=65 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6\n" + good, 1, 0, false, 0},
        {"char with an empty value", "char id= x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n" + good, 1, 0,
         false, 0},
        {"char with a word for a number", "char id=65 x=one y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7\n", 0,
         0, false, 0},
        {"bare char", "char\n" + good, 1, 0, false, 0},
        {"common without line height", "common lineHeight base=3\ncommon lineHeight\n", 0, 0, false, 0},
        {"page without quotes", "page id=0 file=page.png\n", 0, 0, false, 0},
        {"page with one quote", "page id=0 file=\"page.png\n", 0, 0, false, 0},
        {"kerning without amount", "kerning first=65 second=66\nkerning first=65 second=66 amount=x\n", 0, 0, false, 0},
        {"info with short padding", "info face=\"x\" padding=1,2\n", 0, 0, false, 0},
        {"carriage returns", "common lineHeight=12\r\n" + std::string("kerning first=1 second=2 amount=3\r\n"), 0, 12,
         false, 1},
        {"last line without a line feed", "common lineHeight=9", 0, 9, false, 0},
        {"unknown lines", "hello\n\n\nchars count=4\nkernings count=2\n", 0, 0, false, 0},
        {"nul bytes", std::string("common lineHeight=5\0\nchar\0id=1\n", 30), 0, 5, false, 0},
    };
    // Declared outside the loop: the messages of all cases are collected, and the two checks at
    // the end look for them together.
    render_test::LogRecorder logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontConfiguration* config = parse(c.text);
        // A bad text line is skipped with the descriptor still accepted, unlike the damaged binary
        // blocks in the next test.
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getCharacterCount(), c.chars);
        // The id set has to agree with the character list, so a rejected line may not leave its id
        // behind.
        EXPECT_EQ(config->getCharacterIds()->size(), c.chars);
        EXPECT_EQ(config->getLineHeight(), c.lineHeight);
        EXPECT_EQ(!config->getImageFile().empty(), c.image);
        EXPECT_EQ(config->getKerningCount(), c.kernings);
        // Holds for the short padding case too: "1,2" is ignored as a whole, so the top is not set
        // to 1.
        EXPECT_EQ(config->getPadding().top, 0);
    }
    EXPECT_TRUE(logs.contains("ignoring a char line"));
    EXPECT_TRUE(logs.contains("ignoring a page line"));
}

TEST_F(FontFNTTest, DamagedBinaryBlocksRefuseTheDescriptor) {
    const FntFont font = font_test::sampleFont();
    // Builds a descriptor with one block whose stated size matches its data, for blocks that are
    // complete but hold too little.
    auto withBlock = [](unsigned char type, const Bytes& data) {
        Bytes out = {'B', 'M', 'F', 3};
        font_test::appendBlock(out, type, data);
        return out;
    };
    // Writes the size field as given, so it can disagree with the data that follows. A block
    // header is one type byte and a four-byte size.
    auto withHeader = [](unsigned char type, std::uint32_t size, const Bytes& data) {
        Bytes out = {'B', 'M', 'F', 3, type};
        font_test::appendU32(out, size);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    // The 4 GiB case is about overflow: its data starts at offset 9, and 9 + 0xffffffff in 32 bits
    // wraps to 8, which would look like an end inside the data.
    const struct {
        const char* name;
        Bytes data;
    } refused[] = {
        {"magic only", {'B', 'M', 'F'}},
        {"block header cut", {'B', 'M', 'F', 3, 1, 0, 0}},
        {"block longer than the data", withHeader(4, 40, Bytes(20, 0))},
        {"block of 4 GiB", withHeader(2, 0xffffffffu, Bytes(8, 0))},
        {"info block too short for its padding", withBlock(1, Bytes(10, 0))},
        {"common block too short", withBlock(2, Bytes(1, 0))},
        {"page name without its end", withBlock(3, Bytes{'a', '.', 'p', 'n', 'g'})},
        {"empty pages block", withBlock(3, Bytes())},
    };
    render_test::LogRecorder logs;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.data), nullptr);
    }
    EXPECT_TRUE(logs.contains("runs past the end"));

    // Unknown blocks are skipped; a block ending exactly at the end is whole.
    Bytes skipped = withBlock(9, Bytes(7, 0xaa));
    font_test::appendBlock(skipped, 2, font_test::commonBlock(font));
    BMFontConfiguration* config = parse(skipped);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getLineHeight(), 16);
    // An empty characters block is accepted as a font with no characters, while an empty pages
    // block is refused above.
    config = parse(withBlock(4, Bytes()));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCharacterCount(), 0u);
}

TEST_F(FontFNTTest, EveryTruncationIsReadSafely) {
    const FntFont font = font_test::sampleFont();
    const Bytes binary = font_test::binaryDescriptor(font);
    // Block boundaries of the whole descriptor: cutting there leaves whole
    // blocks, anywhere else a damaged one.
    std::vector<std::size_t> boundaries = {4};
    for (std::size_t at = 4; at < binary.size();) {
        // Steps over a block: one type byte, four size bytes with the lowest first, then the data.
        // A block with 15 bytes of data moves the position on by 20.
        at += 5 + (binary[at + 1] | (binary[at + 2] << 8) | (binary[at + 3] << 16) | (binary[at + 4] << 24));
        boundaries.push_back(at);
    }
    for (std::size_t size = 1; size < binary.size(); ++size) {
        SCOPED_TRACE(size);
        // An exact-size copy, so that any read past the cut is caught.
        const Bytes cut(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(size));
        BMFontConfiguration* config = parse(cut);
        const bool whole = std::find(boundaries.begin(), boundaries.end(), size) != boundaries.end();
        // With one or two bytes the magic cannot be recognised. At three bytes it can, but the
        // version is missing, so that cut is expected to be refused.
        if (size < 3) {
            EXPECT_NE(config, nullptr);  // too short for the magic: read as (empty) text
            continue;
        }
        // Checks both directions: a cut at a block boundary has to parse, and any other cut has to
        // be refused.
        EXPECT_EQ(config != nullptr, whole);
    }
    const std::string text = font_test::textDescriptor(font);
    for (std::size_t size = 1; size < text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        BMFontConfiguration* config = parse(cut);
        // Text has no sizes to contradict, so a cut at any point still gives a configuration, with
        // an incomplete last line at worst.
        ASSERT_NE(config, nullptr);
        // Just an upper bound, because whether the line that was cut still counts as a character
        // depends on which of its keys are left.
        EXPECT_LE(config->getCharacterCount(), font.chars.size());
    }
}

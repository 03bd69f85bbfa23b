// Glyph-label layout with a font of boxes whose metrics are known: pen
// positions, boxes that cut lines off, line breaking (Latin words, CJK
// runs, over-long words and glyphs) and horizontal alignment.
#include <gtest/gtest.h>

#include <string>

#include "label_fixture.h"

namespace label_test {
namespace {

// Compares label layouts with positions worked out by hand from a font of boxes: a Latin letter is
// 8 by 16 pixels with an advance of 10, and a line is 20 high. Table rows go through one
// parameterised test that applies the settings, triggers the layout and compares text, counts,
// size and chosen letters. Separate tests cover what a row cannot express, such as a second layout
// of the same label, log output, dirty flags, quads and letter sprites. Layout happens on demand,
// so getContentSize comes before placements are read.
struct Placed {
    // Index into the laid out text, not the source: in "日本語日本\n語" the last character is 6, because
    // the inserted line break counts as 5.
    int index;
    float x;
    // Top edge of the glyph, measured upwards from the label's bottom.
    float y;
};

// Alignment is worked out from the right edge of a line's last glyph, not from its advance. "AB"
// ends at 11 + 8 = 19, so in a box 200 wide it moves right by 181 and 'A' lands at 182. Centred on
// a longest line of 40 it moves by (40 - 19) / 2 = 10.5, to 11.5. Vertical centring of two lines
// in a height of 100 lifts them by (100 - 40) / 2 = 30, from 38 to 68.
struct LayoutCase {
    const char* name;
    std::string text;
    // Zero in these three fields means no limit, and the size then comes from the text.
    unsigned boxWidth = 0;
    unsigned boxHeight = 0;
    unsigned maxLineWidth = 0;
    TextHAlignment h = TextHAlignment::LEFT;
    TextVAlignment v = TextVAlignment::TOP;
    // Expected after layout.
    std::string laidOut;  // the text with inserted line breaks
    // Counts lines cut off by the box as well, but a line feed at the end opens no further line:
    // "AB\n" has one.
    int lines;
    // Counts line feeds, and stops where the box cuts the text off, so it can be smaller than the
    // length of laidOut.
    int letterCount;
    Size size;
    // May be empty, in which case the row checks just the text, counts and size.
    std::vector<Placed> placed;
};

class LabelLayoutTable : public LabelStage, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LabelLayoutTable, PlacesBreaksAndAligns) {
    const LayoutCase& c = GetParam();
    BoxLabel* label = boxLabel(c.text);
    label->setAlignment(c.h, c.v);
    // A row that limits one side passes 0 for the other, which leaves that side to the text. No
    // row combines a box width with a maximum line width.
    if (c.boxWidth != 0 || c.boxHeight != 0) label->setDimensions(c.boxWidth, c.boxHeight);
    if (c.maxLineWidth != 0) label->setMaxLineWidth(c.maxLineWidth);

    const Size size = label->getContentSize();
    EXPECT_EQ(label->utf8Layout(), c.laidOut);
    EXPECT_EQ(label->lineCount(), c.lines);
    EXPECT_EQ(label->getLetterCount(), c.letterCount);
    EXPECT_FLOAT_EQ(size.width, c.size.width);
    EXPECT_FLOAT_EQ(size.height, c.size.height);
    for (const Placed& p : c.placed) {
        SCOPED_TRACE(p.index);
        // Stops before reading a placement beyond the current layout, which could be out of range
        // or left over from an earlier text.
        ASSERT_LT(p.index, label->getLetterCount());
        const LetterPlacement& placement = label->getPlacements()[static_cast<std::size_t>(p.index)];
        EXPECT_FLOAT_EQ(placement.position.x, p.x);
        EXPECT_FLOAT_EQ(placement.position.y, p.y);
    }
}

// Letter i of a Latin line sits at x = 1 + 10 i; a line's top is its pen y,
// letters 2 below it.
const LayoutCase kCases[] = {
    {.name = "two_lines_pen_y_from_the_total_height",
     .text = "AB\nCD",
     .laidOut = "AB\nCD",
     .lines = 2,
     .letterCount = 5,
     .size = Size(20, 40),
     .placed = {{0, 1, 38}, {1, 11, 38}, {3, 1, 18}, {4, 11, 18}}},
    {.name = "box_shorter_than_the_text_keeps_whole_lines_only",
     .text = "A\nB\nC",
     .boxHeight = 30,
     .laidOut = "A\nB\nC",
     .lines = 3,
     .letterCount = 2,  // 'A' and the line feed; the pen would end below the box
     // The width counts the line feed, the last unit looked up, as a unit
     // without a glyph: one pixel more than the letter's advance.
     .size = Size(11, 30),
     .placed = {{0, 1, 28}}},
    {.name = "vertical_centre_in_a_tall_box",
     .text = "A\nB",
     .boxHeight = 100,
     .v = TextVAlignment::CENTER,
     .laidOut = "A\nB",
     .lines = 2,
     .letterCount = 3,
     .size = Size(10, 100),
     .placed = {{0, 1, 68}, {2, 1, 48}}},
    {.name = "vertical_bottom_in_a_tall_box",
     .text = "A\nB",
     .boxHeight = 100,
     .v = TextVAlignment::BOTTOM,
     .laidOut = "A\nB",
     .lines = 2,
     .letterCount = 3,
     .size = Size(10, 100),
     .placed = {{0, 1, 38}, {2, 1, 18}}},
    {.name = "words_break_at_the_space_before_the_word_that_does_not_fit",
     .text = "AAAAA BBBBB",
     .maxLineWidth = 100,
     .laidOut = "AAAAA\nBBBBB",
     .lines = 2,
     .letterCount = 11,
     .size = Size(50, 40),
     .placed = {{0, 1, 38}, {6, 1, 18}, {10, 41, 18}}},
    {.name = "cjk_runs_break_between_characters",
     .text = "日本語日本語",
     .maxLineWidth = 100,
     .laidOut = "日本語日本\n語",
     .lines = 2,
     .letterCount = 7,
     .size = Size(100, 40),
     .placed = {{4, 81, 38}, {6, 1, 18}}},
    {.name = "cjk_then_latin_breaks_between_them",
     .text = "日本語のAB",
     .maxLineWidth = 90,
     .laidOut = "日本語の\nAB",
     .lines = 2,
     .letterCount = 7,
     .size = Size(80, 40),
     .placed = {{5, 1, 18}}},
    {.name = "over_long_word_alone_stays_whole",
     .text = "AAAAAAAAAAAAAA",
     .maxLineWidth = 100,
     .laidOut = "AAAAAAAAAAAAAA",
     .lines = 1,
     .letterCount = 14,
     .size = Size(140, 20),
     .placed = {}},
    {.name = "over_long_word_takes_its_own_line",
     .text = "AB CCCCCCCCCCCC DE",
     .maxLineWidth = 100,
     .laidOut = "AB\nCCCCCCCCCCCC\nDE",
     .lines = 3,
     .letterCount = 18,
     .size = Size(120, 60),
     .placed = {{3, 1, 38}, {16, 1, 18}}},
    {.name = "glyph_wider_than_the_line_gets_a_line_of_its_own",
     .text = "龍",
     .maxLineWidth = 100,
     .laidOut = "龍",
     .lines = 1,
     .letterCount = 1,
     .size = Size(150, 20),
     .placed = {}},
    {.name = "glyph_wider_than_the_line_between_others",
     .text = "日龍日",
     .maxLineWidth = 100,
     .laidOut = "日\n龍\n日",
     .lines = 3,
     .letterCount = 5,
     .size = Size(150, 60),
     .placed = {{0, 1, 58}, {2, 1, 38}, {4, 1, 18}}},
    {.name = "right_alignment_in_a_box_moves_each_line_to_the_edge",
     .text = "AB\nABCD",
     .boxWidth = 200,
     .h = TextHAlignment::RIGHT,
     .laidOut = "AB\nABCD",
     .lines = 2,
     .letterCount = 7,
     .size = Size(200, 40),
     .placed = {{0, 182, 38}, {1, 192, 38}, {3, 162, 18}, {6, 192, 18}}},
    {.name = "centre_alignment_without_a_box_uses_the_longest_line",
     .text = "AB\nABCD",
     .h = TextHAlignment::CENTER,
     .laidOut = "AB\nABCD",
     .lines = 2,
     .letterCount = 7,
     .size = Size(40, 40),
     .placed = {{0, 11.5f, 38}, {3, 1.5f, 18}}},
    {.name = "text_ending_in_a_line_feed_aligns_no_empty_line",
     .text = "AB\n",
     .boxWidth = 100,
     .h = TextHAlignment::RIGHT,
     .laidOut = "AB\n",
     .lines = 1,
     .letterCount = 3,
     .size = Size(100, 20),
     .placed = {{0, 82, 18}}},
    {.name = "alignment_of_a_text_cut_off_by_its_box",
     .text = "AB\nCD\nEF",
     .boxWidth = 100,
     .boxHeight = 30,
     .h = TextHAlignment::RIGHT,
     .laidOut = "AB\nCD\nEF",
     .lines = 3,
     .letterCount = 3,
     .size = Size(100, 30),
     .placed = {{0, 82, 28}, {1, 92, 28}}},
};

// The row names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LabelLayoutTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

using LabelLayoutTest = LabelStage;

TEST_F(LabelLayoutTest, ContentScaleTurnsPixelMetricsIntoPoints) {
    director->setContentScaleFactor(2);
    BoxLabel* label = boxLabel("AB\nCD");
    const Size size = label->getContentSize();
    // Pixels halve: pen y 40 → 20 points, letters 1 pixel right = 0.5.
    EXPECT_FLOAT_EQ(size.height, 20);
    EXPECT_FLOAT_EQ(label->getPlacements()[0].position.x, 0.5f);
    // The glyph's top offset of 2 pixels is 1 point here, hence 20 - 1.
    EXPECT_FLOAT_EQ(label->getPlacements()[0].position.y, 19);
}

TEST_F(LabelLayoutTest, MissingGlyphWarnsTakesNoAdvanceAndLeavesBrokenText) {
    // Must exist before the layout runs, since the warning is written during it.
    render_test::LogRecorder log;
    BoxLabel* label = boxLabel("A?B");
    label->getContentSize();
    EXPECT_TRUE(log.contains("WARNING: can't find letter definition in font file for letter: ?"));
    EXPECT_FALSE(label->getPlacements()[1].definition.valid);
    // 'B' sits where it would directly after 'A', at 1 + 10, although '?' still occupies placement
    // 1.
    EXPECT_FLOAT_EQ(label->getPlacements()[2].position.x, 11);

    // The seven letters of the second word need 70 of the 60 allowed, which forces a break. The
    // text rebuilt for it leaves out '?' along with the space.
    label->setString("AAAA? BBBBBBB");
    label->setMaxLineWidth(60);
    label->getContentSize();
    EXPECT_EQ(label->utf8Layout(), "AAAA\nBBBBBBB");
}

// The warning shows the character itself (one line for a character of two
// UTF-16 units) and its code point, never a byte cut out of it.
TEST_F(LabelLayoutTest, MissingGlyphWarningNamesTheWholeCharacter) {
    render_test::LogRecorder log;
    // The literal is split because a hex escape takes in every hex digit that follows: "\xAB"
    // directly before 'B' would be read as one longer escape.
    BoxLabel* label = boxLabel(
        "A\xE7\x8C\xAB"
        "B\xF0\x9F\x98\x80"
        "\t");  // A, U+732B, B, U+1F600, tab
    label->getContentSize();
    const std::string prefix = "WARNING: can't find letter definition in font file for letter: ";
    std::vector<std::string> warnings;
    for (const std::string& line : log.lines) {
        const std::size_t at = line.find(prefix);
        if (at == std::string::npos) continue;
        // Drops the trailing newline from the message. The prefix is 63 long, so a line ending in
        // "U+0009\n" that starts with it has 70 characters, end is 68, and 69 - 63 = 6 characters
        // remain.
        const std::size_t end = line.find_last_not_of('\n');
        warnings.push_back(line.substr(at + prefix.size(), end + 1 - at - prefix.size()));
    }
    // Comparing the whole list also fixes order and number: the character made of two units warns
    // once, and 'A' and 'B' not at all. The tab has no visible form, so its code point stands
    // alone.
    const std::vector<std::string> expected = {"\xE7\x8C\xAB (U+732B)", "\xF0\x9F\x98\x80 (U+1F600)", "U+0009"};
    EXPECT_EQ(warnings, expected);
}

TEST_F(LabelLayoutTest, ShorterTextAfterALongOneLeavesStaleLettersAlone) {
    BoxLabel* label = boxLabel("AB\nCD\nEF");
    label->getContentSize();
    // Letter 3 is 'C', the first of the second line, which the smaller box is about to cut off.
    const float staleX = label->getPlacements()[3].position.x;

    label->setDimensions(100, 30);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::TOP);
    label->getContentSize();
    ASSERT_EQ(label->getLetterCount(), 3);
    // "AB" ends at 19, half of which is 9.5; the line is centred on 50, the middle of the box.
    EXPECT_FLOAT_EQ(label->getPlacements()[0].position.x, 1 + 50 - 9.5f);
    // The letters past the box were not laid out this time and stay as they were.
    EXPECT_FLOAT_EQ(label->getPlacements()[3].position.x, staleX);
    // 'A' and 'B' remain; the line feed has no quad, and those of the earlier, longer layout are
    // gone.
    EXPECT_EQ(label->getLetterBatches()[0]->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelLayoutTest, LineCountsAndRebuildsOnlyOnChange) {
    BoxLabel* label = boxLabel("A\nB");
    label->getContentSize();
    EXPECT_EQ(label->lineCount(), 2);
    label->setString("A\n");
    label->getContentSize();
    EXPECT_EQ(label->lineCount(), 1);

    // The layout just above cleared the dirty flag, so setting values the label already has must
    // leave it clear. A setter that marks the label regardless would cost a rebuild per call.
    label->setString("A\n");
    EXPECT_FALSE(label->isContentDirty());
    label->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    EXPECT_FALSE(label->isContentDirty());
    label->setDimensions(0, 0);
    EXPECT_FALSE(label->isContentDirty());
}

TEST_F(LabelLayoutTest, EachLetterIsOneQuadInTheBatchOfItsPage) {
    BoxLabel* label = boxLabel("AB C");
    label->getContentSize();
    TextureAtlas* quads = label->getTextureAtlas();
    // The space is a valid glyph without pixels: a quad of no size.
    ASSERT_EQ(quads->getTotalQuads(), 4);
    const Quad& c = quads->getQuads()[3];
    EXPECT_FLOAT_EQ(c.tl.position.x, 31);
    EXPECT_FLOAT_EQ(c.tl.position.y, 18);
    EXPECT_FLOAT_EQ(c.br.position.x, 39);
    EXPECT_FLOAT_EQ(c.br.position.y, 2);
    // Placement and quad index agree here because the space has its own quad and the text has no
    // line feed.
    EXPECT_EQ(label->getPlacements()[3].atlasIndex, 3);
}

TEST_F(LabelLayoutTest, LettersAsSpritesTakeOverTheirQuads) {
    BoxLabel* label = boxLabel("AB\nC");
    EXPECT_EQ(label->getLetter(2), nullptr);  // the line feed
    EXPECT_EQ(label->getLetter(4), nullptr);  // past the text
    EXPECT_EQ(label->getLetter(-1), nullptr);
    // Letter sprites are made on request; asking again must return the same one, not a second
    // sprite for the same quad.
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetter(1), b);
    EXPECT_EQ(b->getTag(), 1);
    EXPECT_EQ(b->getAtlasIndex(), 1);
    // A sprite is positioned by its centre, so half the 8 by 16 glyph is added to the left edge
    // and taken from the top.
    EXPECT_FLOAT_EQ(b->getPosition().x, 11 + 4);
    EXPECT_FLOAT_EQ(b->getPosition().y, 38 - 8);

    // A shorter text drops the sprite of a letter that is gone.
    label->setString("A");
    label->getContentSize();
    // Looked up by tag, because the label has let go of the sprite and the old pointer may no
    // longer be valid.
    EXPECT_EQ(label->getChildByTag(1), nullptr);
}

}  // namespace
}  // namespace label_test

// engine::StringUtils conversions and classes, parseDecimal, nextPowerOfTwo.

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/StringUtils.h"
#include "support/CommaLocale.h"

using engine::nextPowerOfTwo;
using engine::parseDecimal;
namespace su = engine::StringUtils;

namespace {

// Test-side UTF-8 encoder (no validation): the oracle for round trips.
std::string encodeUtf8(std::uint32_t cp) {
    // The lead byte and the length follow from the range: one byte up to 0x7F, two up to 0x7FF,
    // three up to 0xFFFF, four above. A surrogate half would come out as a three-byte form that
    // UTF8ToUTF16 must refuse, so callers have to leave those out.
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For U+00E9 the top bits are 3, giving C3, and the low six are 0x29, giving A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For U+20AC: 0xE0 | 2 is E2, the middle six bits are 0x02 and give 82, the low six are
        // 0x2C and give AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // For U+1F600: the bits above 18 are 0, giving F0; then 0x1F gives 9F, 0x18 gives 98 and 0
        // gives 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Two digits a byte with a space between, so "\xC3\x28" reads "C3 28" in a failure message. An
// empty string stays empty.
std::string hexBytes(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable must be unsigned: where char is signed, a byte such as 0xC3 would be
    // negative and c >> 4 would index before the digits.
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// Four digits for each code unit, highest first, so a surrogate pair shows as its two halves:
// U+1F600 reads "D83D DE00".
std::string hexUnits(const std::u16string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char16_t u : s) {
        if (!out.empty()) out += ' ';
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(u >> shift) & 0xF];
    }
    return out;
}

// ---------------------------------------------------------------------------
// UTF-8 -> UTF-16

struct Utf8Row {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // A std::string and not a char pointer, because some rows carry a NUL inside the text and need
    // its length.
    std::string input;
    bool ok;
    std::u16string expected;  // meaningful when ok
};

// Parameterised test names print the row name, not its bytes.
void PrintTo(const Utf8Row& row, std::ostream* os) { *os << row.name; }

std::vector<Utf8Row> utf8Rows() {
    using namespace std::string_literals;
    return {
        {"empty", "", true, u""},
        {"ascii", "Hello", true, u"Hello"},
        {"lowest_two_byte_U0080", "\xC2\x80", true, u"\u0080"},
        {"highest_two_byte_U07FF", "\xDF\xBF", true, u"\u07FF"},
        {"e_acute", "\xC3\xA9", true, u"\u00E9"},
        {"lowest_three_byte_U0800", "\xE0\xA0\x80", true, u"\u0800"},
        {"euro", "\xE2\x82\xAC", true, u"\u20AC"},
        {"last_before_surrogates_UD7FF", "\xED\x9F\xBF", true, u"\uD7FF"},
        {"first_after_surrogates_UE000", "\xEE\x80\x80", true, u"\uE000"},
        {"highest_bmp_UFFFF", "\xEF\xBF\xBF", true, std::u16string(1, char16_t(0xFFFF))},
        {"lowest_four_byte_U10000", "\xF0\x90\x80\x80", true, u"\xD800\xDC00"},
        {"grinning_face_U1F600", "\xF0\x9F\x98\x80", true, u"\xD83D\xDE00"},
        {"highest_U10FFFF", "\xF4\x8F\xBF\xBF", true, u"\xDBFF\xDFFF"},
        {"utf8_bom_is_kept_as_FEFF",
         "\xEF\xBB\xBF"
         "A",
         true, u"\uFEFFA"},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", true, u"a\u00E9\u20AC\xD83D\xDE00z"},
        {"embedded_nul_cuts", "ab\0cd"s, true, u"ab"},
        {"leading_nul_gives_empty", "\0abc"s, true, u""},
        // Ill-formed: each must fail and leave the output untouched.
        {"invalid_C3_28", "\xC3\x28", false, u""},
        {"lone_continuation_80", "\x80", false, u""},
        {"lone_continuation_BF", "\xBF", false, u""},
        {"overlong_nul_C0_80", "\xC0\x80", false, u""},
        {"overlong_C1_BF", "\xC1\xBF", false, u""},
        {"overlong_three_E0_80_80", "\xE0\x80\x80", false, u""},
        {"overlong_three_E0_9F_BF", "\xE0\x9F\xBF", false, u""},
        {"overlong_four_F0_80_80_80", "\xF0\x80\x80\x80", false, u""},
        {"overlong_four_F0_8F_BF_BF", "\xF0\x8F\xBF\xBF", false, u""},
        {"surrogate_high_half_UD800", "\xED\xA0\x80", false, u""},
        {"surrogate_high_half_UDBFF", "\xED\xAF\xBF", false, u""},
        {"surrogate_low_half_UDC00", "\xED\xB0\x80", false, u""},
        {"surrogate_low_half_UDFFF", "\xED\xBF\xBF", false, u""},
        {"encoded_surrogate_pair_cesu", "\xED\xA0\xBD\xED\xB8\x80", false, u""},
        {"above_U10FFFF_F4_90", "\xF4\x90\x80\x80", false, u""},
        {"lead_F5", "\xF5\x80\x80\x80", false, u""},
        {"lead_F7", "\xF7\xBF\xBF\xBF", false, u""},
        {"five_byte_form", "\xF8\x88\x80\x80\x80", false, u""},
        {"six_byte_form", "\xFC\x84\x80\x80\x80\x80", false, u""},
        {"byte_FE", "\xFE", false, u""},
        {"byte_FF", "\xFF", false, u""},
        {"truncated_two_byte", "\xC3", false, u""},
        {"truncated_three_byte", "\xE2\x82", false, u""},
        {"truncated_four_byte", "\xF0\x9F\x98", false, u""},
        {"truncated_after_valid_text", "abc\xE2\x82", false, u""},
        {"bad_second_byte_of_three", "\xE2\x28\xA1", false, u""},
        {"bad_third_byte_of_three", "\xE2\x82\x28", false, u""},
        {"bad_fourth_byte_of_four", "\xF0\x9F\x98\x28", false, u""},
        {"invalid_in_the_middle", "ok\xC0\xAFok", false, u""},
        {"continuation_after_complete_char", "\xC3\xA9\xA9", false, u""},
    };
}

class Utf8ToUtf16Table : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8ToUtf16Table, ConvertsOrFailsCleanly) {
    const Utf8Row& row = GetParam();
    SCOPED_TRACE(hexBytes(row.input));
    // The output starts out non-empty so that both outcomes show: a failure must keep this text,
    // and a success must replace it, even in the "empty" row, where appending or doing nothing
    // would leave it behind.
    const std::u16string previous = u"previous output";
    std::u16string out = previous;
    const bool ok = su::UTF8ToUTF16(row.input, out);
    EXPECT_EQ(ok, row.ok);
    if (row.ok) {
        // Compared as hex so that a mismatch prints code units, which stay readable for
        // unprintable characters and for halves of a pair.
        EXPECT_EQ(hexUnits(out), hexUnits(row.expected));
    } else {
        EXPECT_EQ(out, previous) << "a failed conversion must leave the output untouched";
    }
}

// The generator takes the test name from the row; without it the tests would be numbered, and
// inserting a row would rename those after it.
INSTANTIATE_TEST_SUITE_P(StringUtils, Utf8ToUtf16Table, ::testing::ValuesIn(utf8Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// UTF-16 -> UTF-8

struct Utf16Row {
    const char* name;
    std::u16string input;
    // Needed beside the expected text: a lone byte order mark converts to an empty string and
    // still succeeds, while an unpaired surrogate also leaves an empty string but fails.
    bool ok;
    std::string expected;  // empty on failure
};

// Parameterised test names print the row name, not its bytes.
void PrintTo(const Utf16Row& row, std::ostream* os) { *os << row.name; }

std::vector<Utf16Row> utf16Rows() {
    using namespace std::string_literals;
    // U+FEFF with its two bytes exchanged. As the first unit it tells the converter to swap every
    // unit after it, so the rows spell their text swapped: 0x4100 stands for 0x0041, "A", and
    // 0x3DD8 0x00DE for the pair D83D DE00.
    const char16_t kSwappedBom = 0xFFFE;
    // The two directions differ on NUL: here a zero unit is kept as a zero byte, while UTF8ToUTF16
    // stops at one. A byte order mark is dropped only in first place; later on, either form is an
    // ordinary character.
    return {
        {"empty", u"", true, ""},
        {"ascii", u"AB", true, "AB"},
        {"bom_then_A", u"\uFEFFA", true, "A"},
        {"swapped_bom_then_A", std::u16string{kSwappedBom, char16_t(0x4100)}, true, "A"},
        {"bom_only", u"\uFEFF", true, ""},
        {"swapped_bom_only", std::u16string(1, kSwappedBom), true, ""},
        {"only_first_bom_is_skipped", u"\uFEFF\uFEFFA", true,
         "\xEF\xBB\xBF"
         "A"},
        {"bom_in_the_middle_is_kept", u"A\uFEFF", true, "A\xEF\xBB\xBF"},
        {"swapped_bom_not_first_is_a_character", std::u16string{u'A', kSwappedBom}, true, "A\xEF\xBF\xBE"},
        {"nul_unit", std::u16string(1, u'\0'), true, "\0"s},
        {"U0080", u"\u0080", true, "\xC2\x80"},
        {"U07FF", u"\u07FF", true, "\xDF\xBF"},
        {"U0800", u"\u0800", true, "\xE0\xA0\x80"},
        {"UD7FF", u"\uD7FF", true, "\xED\x9F\xBF"},
        {"UE000", u"\uE000", true, "\xEE\x80\x80"},
        {"UFFFF", std::u16string(1, char16_t(0xFFFF)), true, "\xEF\xBF\xBF"},
        {"pair_U10000", u"\xD800\xDC00", true, "\xF0\x90\x80\x80"},
        {"pair_U1F600", u"\xD83D\xDE00", true, "\xF0\x9F\x98\x80"},
        {"pair_U10FFFF", u"\xDBFF\xDFFF", true, "\xF4\x8F\xBF\xBF"},
        {"swapped_pair_U1F600", std::u16string{kSwappedBom, char16_t(0x3DD8), char16_t(0x00DE)}, true,
         "\xF0\x9F\x98\x80"},
        {"swapped_text", std::u16string{kSwappedBom, char16_t(0x4100), char16_t(0xAC20)}, true, "A\xE2\x82\xAC"},
        // Unpaired surrogates fail and empty the output.
        {"lone_high_D800", u"\xD800", false, ""},
        {"lone_high_DBFF", u"\xDBFF", false, ""},
        {"lone_low_DC00", u"\xDC00", false, ""},
        {"lone_low_DFFF", u"\xDFFF", false, ""},
        {"high_then_letter",
         u"\xD800"
         u"A",
         false, ""},
        {"two_highs", u"\xD83D\xD83D", false, ""},
        {"low_then_high", u"\xDE00\xD83D", false, ""},
        {"letter_then_low", u"A\xDE00", false, ""},
        {"high_at_end_after_text", u"abc\xD83D", false, ""},
        {"swapped_lone_high", std::u16string{kSwappedBom, char16_t(0x00D8)}, false, ""},
        {"bom_then_lone_low", u"\uFEFF\xDC00", false, ""},
    };
}

class Utf16ToUtf8Table : public ::testing::TestWithParam<Utf16Row> {};

TEST_P(Utf16ToUtf8Table, ConvertsOrFailsCleanly) {
    const Utf16Row& row = GetParam();
    SCOPED_TRACE(hexUnits(row.input));
    // Stale text on purpose: a success has to replace it and a failure has to clear it, the
    // opposite of UTF8ToUTF16, which leaves its output alone when it fails.
    std::string out = "previous output";
    const bool ok = su::UTF16ToUTF8(row.input, out);
    EXPECT_EQ(ok, row.ok);
    // Checked for failing rows too, as their expected text is empty.
    EXPECT_EQ(hexBytes(out), hexBytes(row.expected));
    if (!row.ok) {
        EXPECT_TRUE(out.empty()) << "a failed conversion empties the output";
    }
}

INSTANTIATE_TEST_SUITE_P(StringUtils, Utf16ToUtf8Table, ::testing::ValuesIn(utf16Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringUtilsConversion, EveryScalarValueRoundTrips) {
    // All of U+0001..U+10FFFF except the surrogate halves, in one text.
    std::string utf8;
    std::size_t count = 0;
    // Starts at 1 because a NUL would end the UTF-8 input early. With U+0001 in front, U+FEFF
    // lands in the middle of the text, where the way back keeps it and does not take it for a byte
    // order mark.
    for (std::uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        utf8 += encodeUtf8(cp);
        ++count;
    }
    std::u16string utf16;
    ASSERT_TRUE(su::UTF8ToUTF16(utf8, utf16));
    // 1,112,063 characters, of which 1,048,576 lie above U+FFFF and take two units, make 2,160,639
    // units.
    EXPECT_EQ(utf16.size(), count + (0x10FFFF - 0xFFFF));  // one extra unit above the BMP

    std::uint32_t expected = 1;
    // The body moves i on, by one unit or by two for a pair, while the header steps the expected
    // character.
    for (std::size_t i = 0; i < utf16.size(); ++expected) {
        // Jumps the surrogate gap that the building loop left out; without it the check would fail
        // right after U+D7FF.
        if (expected == 0xD800) expected = 0xE000;
        std::uint32_t cp = utf16[i++];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high half at the very end would make the next line read past the string.
            ASSERT_LT(i, utf16.size());
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i++] - 0xDC00);
        }
        // ASSERT stops at the first mismatch; once the sequence slips, nearly every later
        // character would fail as well.
        ASSERT_EQ(cp, expected);
    }

    std::string back;
    ASSERT_TRUE(su::UTF16ToUTF8(utf16, back));
    // A plain comparison, because EXPECT_EQ would try to print both texts, over four million bytes
    // each.
    EXPECT_TRUE(back == utf8);
}

TEST(StringUtilsConversion, FailedUtf8ConversionAfterASuccessKeepsTheEarlierResult) {
    std::u16string out;
    ASSERT_TRUE(su::UTF8ToUTF16("\xE2\x82\xAC", out));
    // C3 announces one continuation byte and 28 is not one. The euro sign that must survive was
    // written by the call before, not put there by the test.
    EXPECT_FALSE(su::UTF8ToUTF16("\xC3\x28", out));
    EXPECT_EQ(out, u"\u20AC");
}

// ---------------------------------------------------------------------------
// Character classes at their range edges.

struct ClassRow {
    char16_t unit;
    bool expected;
};

TEST(StringUtilsClasses, IsUnicodeSpaceAtEveryEdge) {
    // Each range is probed on both sides of its first and last unit: 0x1FFF is no space, 0x2000
    // and 0x200A are, 0x200B is not.
    const std::vector<ClassRow> rows = {
        {0x0000, false}, {0x0008, false}, {0x0009, true},  {0x000A, true},  {0x000D, true},  {0x000E, false},
        {0x001F, false}, {0x0020, true},  {0x0021, false}, {0x0084, false}, {0x0085, true},  {0x0086, false},
        {0x009F, false}, {0x00A0, true},  {0x00A1, false}, {0x167F, false}, {0x1680, true},  {0x1681, false},
        {0x1FFF, false}, {0x2000, true},  {0x2005, true},  {0x200A, true},  {0x200B, false}, {0x2027, false},
        {0x2028, true},  {0x2029, true},  {0x202A, false}, {0x202E, false}, {0x202F, true},  {0x2030, false},
        {0x205E, false}, {0x205F, true},  {0x2060, false}, {0x2FFF, false}, {0x3000, true},  {0x3001, false},
        {0xFEFF, false}, {0xFFFF, false},
    };
    for (const ClassRow& row : rows) {
        // The cast makes the stream print the unit as a number, which std::hex then shows in
        // hexadecimal.
        EXPECT_EQ(su::isUnicodeSpace(row.unit), row.expected) << "unit " << std::hex << static_cast<unsigned>(row.unit);
    }
    // Exactly 25 units in all: 5 + 1 + 1 + 1 + 1 + 11 + 2 + 1 + 1 + 1.
    int total = 0;
    // The counter is wider than the unit: a char16_t would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (std::uint32_t u = 0; u <= 0xFFFF; ++u) total += su::isUnicodeSpace(char16_t(u)) ? 1 : 0;
    // The exact total catches a stray space far from the edges probed above.
    EXPECT_EQ(total, 25);
}

TEST(StringUtilsClasses, IsCJKUnicodeAtEveryEdge) {
    struct Range {
        std::uint32_t first, last;
    };
    // Several ranges touch, 0x30FF with 0x3100 for one, so the unit next to an edge may belong to
    // another range. The order of the list does not matter.
    const std::vector<Range> ranges = {
        {0x4E00, 0x9FBF}, {0x2E80, 0x2FDF}, {0x2FF0, 0x30FF}, {0x3100, 0x31BF},
        {0x31C0, 0x4DFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
    };
    const auto inAny = [&ranges](std::uint32_t u) {
        for (const Range& r : ranges)
            if (u >= r.first && u <= r.last) return true;
        return false;
    };
    for (const Range& r : ranges) {
        EXPECT_TRUE(su::isCJKUnicode(char16_t(r.first))) << std::hex << r.first;
        EXPECT_TRUE(su::isCJKUnicode(char16_t(r.last))) << std::hex << r.last;
        // The expected answer for a neighbour comes from the whole list and not from a fixed
        // false: 0x3100 - 1 is still CJK, 0x2E80 - 1 is not.
        EXPECT_EQ(su::isCJKUnicode(char16_t(r.first - 1)), inAny(r.first - 1)) << std::hex << r.first - 1;
        EXPECT_EQ(su::isCJKUnicode(char16_t(r.last + 1)), inAny(r.last + 1)) << std::hex << r.last + 1;
    }
    // The literal edges, including the gap between the radicals and the
    // description characters.
    const std::vector<ClassRow> rows = {
        {0x2E7F, false}, {0x2E80, true},  {0x2FDF, true},  {0x2FE0, false}, {0x2FEF, false}, {0x2FF0, true},
        {0x30FF, true},  {0x3100, true},  {0x31BF, true},  {0x31C0, true},  {0x4DFF, true},  {0x4E00, true},
        {0x9FBF, true},  {0x9FC0, false}, {0xABFF, false}, {0xAC00, true},  {0xD7AF, true},  {0xD7B0, false},
        {0xF8FF, false}, {0xF900, true},  {0xFAFF, true},  {0xFB00, false}, {0xFE2F, false}, {0xFE30, true},
        {0xFE4F, true},  {0xFE50, false}, {0x0041, false}, {0x3000, true},  {0xFFFF, false},
    };
    // These answers are written out by hand and do not pass through inAny, so a wrong bound in the
    // range list shows up here.
    for (const ClassRow& row : rows) {
        EXPECT_EQ(su::isCJKUnicode(row.unit), row.expected) << "unit " << std::hex << static_cast<unsigned>(row.unit);
    }
    // The whole BMP against the range list.
    int mismatches = 0;
    // Mismatches are counted and checked once, which keeps a wrong range from printing thousands
    // of failures.
    for (std::uint32_t u = 0; u <= 0xFFFF; ++u) mismatches += su::isCJKUnicode(char16_t(u)) != inAny(u);
    EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------
// Trimming and the last-not-char search.

struct TrimRow {
    const char* name;
    std::vector<char16_t> input;
    std::vector<char16_t> expected;
};

TEST(StringUtilsTrim, TrimUTF16VectorTable) {
    const std::vector<TrimRow> rows = {
        {"spec_example", {u'a', u' ', u'b', 0x3000, 0x0020}, {u'a', u' ', u'b'}},
        {"three_spaces", {u' ', u' ', u' '}, {}},
        {"no_trailing_space", {u'a', u'b'}, {u'a', u'b'}},
        {"empty", {}, {}},
        {"leading_space_stays", {u' ', u'a'}, {u' ', u'a'}},
        {"every_kind_of_space",
         {u'x', 0x0009, 0x000D, 0x0085, 0x00A0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000},
         {u'x'}},
        {"non_space_neighbour_stops", {u'x', 0x200B, u' '}, {u'x', 0x200B}},
        {"line_feed_is_space", {u'a', u'\n'}, {u'a'}},
        {"single_space", {u' '}, {}},
        {"single_letter", {u'q'}, {u'q'}},
    };
    for (const TrimRow& row : rows) {
        // trimUTF16Vector works in place, so each row is copied first. Only the tail may change:
        // a, space, b, 0x3000, space must end as a, space, b with the inner space kept.
        std::vector<char16_t> v = row.input;
        su::trimUTF16Vector(v);
        EXPECT_EQ(v, row.expected) << row.name;
    }
}

TEST(StringUtilsTrim, GetIndexOfLastNotChar16Table) {
    struct Row {
        std::vector<char16_t> units;
        char16_t c;
        // Index of the last unit that differs from c, or -1 when there is none, which holds for an
        // empty vector as well as for one made of c alone.
        int expected;
    };
    // In x, y, space, space the search for a non-space ends at index 1. The skipped unit need not
    // be a space: a, a, b without b also gives 1.
    const std::vector<Row> rows = {
        {{u'x', u'y', u' ', u' '}, u' ', 1},
        {{}, u' ', -1},
        {{u' ', u' '}, u' ', -1},
        {{u'a'}, u' ', 0},
        {{u' '}, u' ', -1},
        {{u'a', u'b', u'c'}, u' ', 2},
        {{u'a', u'a', u'b'}, u'b', 1},
        {{u'b', u'a', u'a'}, u'a', 0},
        {{0x3000, 0x3000}, 0x3000, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(su::getIndexOfLastNotChar16(row.units, row.c), row.expected);
    }
}

// ---------------------------------------------------------------------------
// parseDecimal

struct DecimalRow {
    const char* name;
    // A char pointer so that the table can pass null, which must read as 0.
    const char* text;
    double expected;
};

// Parameterised test names print the row name, not its bytes.
void PrintTo(const DecimalRow& row, std::ostream* os) { *os << row.name; }

std::vector<DecimalRow> decimalRows() {
    const double inf = HUGE_VAL;
    // At most seven decimals are read and the text is cut, not rounded. In "1.23456789e5" the cut
    // after 1.2345678 takes the exponent with it, while "1.5e2" is short enough to keep its own
    // and gives 150.
    return {
        {"null_pointer", nullptr, 0.0},
        {"empty", "", 0.0},
        {"seven_digits_kept", "12.123456789", 12.1234567},
        {"exponent", "1e3", 1000.0},
        {"integer", "42", 42.0},
        {"leading_spaces", "   7.25", 7.25},
        {"leading_tab_and_newline", "\t\n-3.5", -3.5},
        {"plus_sign", "+2.5", 2.5},
        {"minus_sign", "-0.125", -0.125},
        {"trailing_garbage", "1.5abc", 1.5},
        {"not_a_number", "abc", 0.0},
        {"only_sign", "-", 0.0},
        {"only_point", ".", 0.0},
        {"leading_point", ".5", 0.5},
        {"trailing_point", "5.", 5.0},
        {"truncates_not_rounds", "0.12345678", 0.1234567},
        {"exactly_seven_digits", "0.1234567", 0.1234567},
        {"exponent_after_eighth_digit_is_lost", "1.23456789e5", 1.2345678},
        {"short_fraction_keeps_exponent", "1.5e2", 150.0},
        {"second_point_stops", "1.2.3", 1.2},
        {"comma_is_not_a_decimal_point", "1,5", 1.0},
        {"hexadecimal_like_atof", "0x10", 16.0},
        {"infinity", "inf", inf},
        {"negative_infinity", "-Infinity", -inf},
        {"overflow", "1e400", inf},
        {"negative_overflow", "-1e400", -inf},
        {"underflow", "1e-400", 0.0},
        {"negative_zero", "-0", -0.0},
    };
}

class ParseDecimalTable : public ::testing::TestWithParam<DecimalRow> {};

TEST_P(ParseDecimalTable, ReadsLikeAtofInTheCLocale) {
    const DecimalRow& row = GetParam();
    const double got = parseDecimal(row.text);
    // Exact equality is meant: the expected literal has the digits that should remain after the
    // cut, so both sides must be the same double.
    EXPECT_EQ(got, row.expected);
    // 0.0 and -0.0 compare equal, so the sign is checked apart: "-0" must keep its minus, and a
    // bare "-" must give a positive zero.
    EXPECT_EQ(std::signbit(got), std::signbit(row.expected));
}

INSTANTIATE_TEST_SUITE_P(StringUtils, ParseDecimalTable, ::testing::ValuesIn(decimalRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseDecimal, NotANumberText) {
    // Kept out of the table because NaN equals nothing, itself included, so EXPECT_EQ could not
    // pass.
    EXPECT_TRUE(std::isnan(parseDecimal("nan")));
    EXPECT_TRUE(std::isnan(parseDecimal("  NAN(123)")));
}

TEST(ParseDecimal, ReadsAtMost255Characters) {
    // "1" and 299 zeros: only "1" and 254 zeros are read.
    const std::string text = "1" + std::string(299, '0');
    EXPECT_EQ(parseDecimal(text.c_str()), std::strtod(("1" + std::string(254, '0')).c_str(), nullptr));
    // The same value as a literal, 1 followed by 254 zeros, so this check does not lean on strtod
    // with a built string.
    EXPECT_EQ(parseDecimal(text.c_str()), 1e254);

    // A point whose position + 8 passes 255 does not cut; the 255-character
    // limit still does.
    const std::string late = std::string(250, '1') + ".123456789";
    // The point is at index 250 and 250 + 8 is 258, past the limit. The first 255 characters are
    // the 250 ones, the point and "1234".
    EXPECT_EQ(parseDecimal(late.c_str()), std::strtod(late.substr(0, 255).c_str(), nullptr));

    // A point at position 247 cuts at 255 exactly (7 digits remain).
    const std::string edge = std::string(247, '2') + ".987654321";
    // 247 digits, the point and 7 decimals make exactly 255 characters, so both limits fall on the
    // same place.
    EXPECT_EQ(parseDecimal(edge.c_str()), std::strtod((std::string(247, '2') + ".9876543").c_str(), nullptr));

    // An early point cuts long digit runs to 7 decimals.
    const std::string early = std::string(100, '3') + "." + std::string(150, '9');
    // This text has 251 characters, within the length limit, so only the cut after seven decimals
    // applies.
    EXPECT_EQ(parseDecimal(early.c_str()), std::strtod((std::string(100, '3') + ".9999999").c_str(), nullptr));
}

// The process and thread locale never change how numbers read: the decimal
// point is always '.'.
TEST(ParseDecimal, IgnoresADecimalCommaLocale) {
    const testsupport::CommaLocale& comma = testsupport::commaLocale();
    // A zero handle means no such locale was found. Skipping is right here because without one the
    // checks below would run under '.' and prove nothing.
    if (comma.handle == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "no locale with a decimal comma can be had on this machine";
    }

    // Per-thread locale (uselocale).
    const locale_t previous = uselocale(comma.handle);
    // Proof that the locale is in force: the C library's atof now stops at
    // the '.' and reads the ','.
    EXPECT_EQ(std::atof("1.5"), 1.0);
    EXPECT_EQ(std::atof("1,5"), 1.5);
    EXPECT_EQ(parseDecimal("1.5"), 1.5);
    EXPECT_EQ(parseDecimal("12.123456789"), 12.1234567);
    // The same answer as in the table: the comma ends the number even while the C library would
    // accept it.
    EXPECT_EQ(parseDecimal("1,5"), 1.0);
    EXPECT_EQ(parseDecimal("  -0.25e2"), -25.0);
    // Must come before the setlocale part: a locale set with uselocale hides the process-wide one
    // on this thread, so the second half would otherwise go on testing the first.
    uselocale(previous);

    // Process-wide locale (setlocale).
    ASSERT_NE(std::setlocale(LC_ALL, comma.name.c_str()), nullptr);
    // Shows that the process-wide locale is now in force, as the atof checks did for the thread's.
    EXPECT_EQ(std::atof("2.5"), 2.0);
    EXPECT_EQ(parseDecimal("2.5"), 2.5);
    EXPECT_EQ(parseDecimal("3.1415926535"), 3.1415926);
    // The setting belongs to the process, so leaving it would change how strtod and atof read in
    // tests that run later.
    std::setlocale(LC_ALL, "C");
}

TEST(ParseDecimal, IsSafeOnManyThreadsWithTheirOwnLocales) {
    const testsupport::CommaLocale& comma = testsupport::commaLocale();
    std::vector<std::thread> threads;
    // One counter for each thread, so no two threads write the same element, and none is read
    // until the threads are joined.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the references stay valid
        // because the threads are joined before this function ends.
        threads.emplace_back([t, &comma, &failures] {
            // Threads 0 and 2 take the comma locale and 1 and 3 do not, so both kinds parse at
            // once. If none was found, all four still run.
            const bool useComma = (t % 2 == 0) && comma.handle != static_cast<locale_t>(0);
            const locale_t previous = useComma ? uselocale(comma.handle) : static_cast<locale_t>(0);
            for (int i = 0; i < 2000; ++i) {
                if (parseDecimal("6.75") != 6.75) ++failures[t];
                if (parseDecimal("0.123456789") != 0.1234567) ++failures[t];
            }
            if (useComma) uselocale(previous);
        });
    }
    // Joining comes before the counters are read, and a thread still joinable when the vector is
    // destroyed would end the program.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// ---------------------------------------------------------------------------
// nextPowerOfTwo

TEST(NextPowerOfTwo, Table) {
    struct Row {
        int x;
        int expected;
    };
    // Seen as 32 unsigned bits, a negative x above INT_MIN rounds up to 2^32, which wraps to 0.
    // INT_MIN is 0x80000000, already a single bit, and stays as it is. Exact powers also stay: 64
    // gives 64, 65 gives 128.
    const std::vector<Row> rows = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {4, 4},
        {5, 8},
        {63, 64},
        {64, 64},
        {65, 128},
        {1000, 1024},
        {1023, 1024},
        {1024, 1024},
        {1025, 2048},
        {2047, 2048},
        {4097, 8192},
        {(1 << 29) + 1, 1 << 30},
        {(1 << 30) - 1, 1 << 30},
        {1 << 30, 1 << 30},
        // Past 2^30 the true answer does not fit: the wrapped bit pattern,
        // without undefined behaviour (UBSan is on).
        {(1 << 30) + 1, INT_MIN},
        {INT_MAX, INT_MIN},
        {-1, 0},
        {-5, 0},
        {-1024, 0},
        {INT_MIN + 1, 0},
        {INT_MIN, INT_MIN},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(nextPowerOfTwo(row.x), row.expected) << "x = " << row.x;
    }
}

TEST(NextPowerOfTwo, IsTheSmallestPowerOfTwoNotBelowX) {
    // Starts at 1 because 0 and the negative values have no power of two as their answer; the
    // table covers those.
    for (int x = 1; x <= (1 << 20); ++x) {
        const int p = nextPowerOfTwo(x);
        // Not below x, a single bit set, and half of it too small. For x = 5, 8 passes as 8 & 7 is
        // 0 and 4 < 5; 16 would fail because its half, 8, already reaches 5.
        ASSERT_TRUE(p >= x && (p & (p - 1)) == 0 && (p == 1 || p / 2 < x)) << x;
    }
}

}  // namespace

// Property lists: what the reader makes of each element, round trips of
// every Value type through the file utilities and of every element through
// the exact reading, the encodings a file may declare, the written form, and
// hostile input (truncations, garbage, misplaced elements, deep nesting).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/PropertyList.h"
#include "engine/core/Value.h"
#include "engine/platform/linux/FileUtilsLinux.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class RecordingSink : public LogSink {
public:
    void logLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Gives each test a fresh folder, set as the resource root, and a sink that collects log lines.
// Tests can then check both what was read and whether anything was logged.
class PlistTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plist-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // buffer, and pattern holds the real path afterwards. An assert is used because without a
        // folder no later step makes sense.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        utils = FileUtils::getInstance();
        static_cast<FileUtilsLinux*>(utils)->setResourceRoot(folder);
        setLogSink(&sink);
    }
    void TearDown() override {
        // The sink is a member of the fixture and is destroyed with it, so the log must stop
        // pointing at it first. Destroying the FileUtils instance also keeps this test's resource
        // root from reaching the next one.
        setLogSink(nullptr);
        FileUtils::destroyInstance();
        std::error_code ignored;
        // This form of remove_all reports failure through the error code instead of throwing, so a
        // leftover folder does not fail a test.
        fs::remove_all(folder, ignored);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the path is returned. Binary mode keeps line ends and NUL bytes as given.
        std::ofstream(folder + name, std::ios::binary) << bytes;
        return folder + name;
    }

    std::string folder;
    FileUtils* utils = nullptr;
    RecordingSink sink;
};

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Parses text that is expected to be valid. A failure is recorded with the reader's message and
// the text, but the caller goes on with whatever value it got.
Value parsed(const std::string& text) {
    Value value;
    std::string error;
    EXPECT_TRUE(PropertyList::parse(text.data(), text.size(), &value, &error)) << error << "\n" << text;
    return value;
}

ValueMap mapOf(std::initializer_list<std::pair<const std::string, Value>> entries) { return ValueMap(entries); }

// ------------------------------------------------------------- reading

TEST_F(PlistTest, ReadingRulesTurnEachElementIntoItsValue) {
    // Covers one rule per key. White space around a number is dropped but kept in a string, a
    // comment inside a string joins its two halves, and base64 data may run over several lines.
    const std::string path = write("rules.plist", plist(R"(<dict>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>int</key><integer> -42 </integer>
        <key>plus</key><integer>+7</integer>
        <key>min</key><integer>-2147483648</integer>
        <key>real</key><real>1.5</real>
        <key>whole</key><real>2</real>
        <key>exp</key><real>-2.5e-3</real>
        <key>inf</key><real>+infinity</real>
        <key>text</key><string>a &amp; b &lt;c&gt; &#x41;</string>
        <key>cdata</key><string><![CDATA[<raw> & ]]></string>
        <key>commented</key><string>a<!-- gone -->b</string>
        <key>spaces</key><string>  both ends  </string>
        <key>empty</key><string/>
        <key></key><string>empty key</string>
        <key>blob</key><data>AAEC
            /w==</data>
        <key>when</key><date>2024-01-02T03:04:05Z</date>
        <key>list</key><array><integer>1</integer><data></data><string>s</string><date>2024-01-02T03:04:05Z</date></array>
        <key>dup</key><integer>1</integer>
        <key>dup</key><integer>2</integer>
    </dict>)"));
    const ValueMap map = utils->getValueMapFromFile(path);

    // Lists what must remain after the file utilities have simplified the values. The keys blob
    // and when are missing on purpose, and list shrinks from four elements to two, since its data
    // and date leave no empty slot behind.
    const ValueMap expected = mapOf({
        {"yes", Value(1)},  // booleans read as integers
        {"no", Value(0)},
        {"int", Value(-42)},
        {"plus", Value(7)},
        {"min", Value(std::numeric_limits<int>::min())},
        {"real", Value(1.5)},
        {"whole", Value(2.0)},
        {"exp", Value(-2.5e-3)},
        {"inf", Value(std::numeric_limits<double>::infinity())},
        {"text", Value("a & b <c> A")},
        {"cdata", Value("<raw> & ")},
        {"commented", Value("ab")},
        {"spaces", Value("  both ends  ")},
        {"empty", Value("")},
        {"", Value("empty key")},
        // data and date have no Value form: their keys and slots are left out
        {"list", Value(ValueVector{Value(1), Value("s")})},
        {"dup", Value(2)},  // the later entry wins
    });
    EXPECT_EQ(map, expected);
    // Checks the types on their own, so the result does not depend on how Value compares numbers
    // of different types. A boolean has to arrive as INTEGER here, while the exact reading further
    // down keeps it as a boolean.
    EXPECT_EQ(map.at("yes").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("real").getType(), Value::Type::DOUBLE);
    // Leaving out data and dates and overriding a repeated key are normal results, so they must
    // not be logged.
    EXPECT_TRUE(sink.lines.empty());
}

// Other writers put a value of white space alone between its tags, as it
// is: that white space is the value, not layout.
TEST_F(PlistTest, WhiteSpaceStringsFromOtherWritersKeepTheirValue) {
    const std::string path = write("blank.plist", plist("<dict>\n"
                                                        "\t<key>space</key>\n\t<string> </string>\n"
                                                        "\t<key>spaces</key>\n\t<string>   </string>\n"
                                                        "\t<key>tab</key>\n\t<string>\t</string>\n"
                                                        "\t<key>newline</key>\n\t<string>\n</string>\n"
                                                        "\t<key>crlf</key>\n\t<string> \r\n\r</string>\n"
                                                        "\t<key> </key>\n\t<string>a blank key</string>\n"
                                                        "\t<key>list</key>\n\t<array>\n"
                                                        "\t\t<string>\t \t</string>\n"
                                                        "\t\t<string></string>\n"
                                                        "\t\t<string> x </string>\n"
                                                        "\t</array>\n"
                                                        "\t<!-- <string> </string> -->\n"
                                                        "\t<key>cdata</key>\n"
                                                        "\t<string><![CDATA[<string> </string>]]></string>\n"
                                                        "\t<key>empty</key>\n\t<string/>\n"
                                                        "</dict>"));
    // White space between elements is layout and disappears, but inside a string or key it is the
    // value. For crlf, the text of a space, CR LF and a lone CR becomes a space and two line
    // feeds, as XML turns both kinds of line end into one. The markup inside the comment and the
    // CDATA must not be taken for real elements.
    const ValueMap expected = mapOf({
        {"space", Value(" ")},
        {"spaces", Value("   ")},
        {"tab", Value("\t")},
        {"newline", Value("\n")},
        {"crlf", Value(" \n\n")},  // line ends read as XML reads them
        {" ", Value("a blank key")},
        {"list", Value(ValueVector{Value("\t \t"), Value(""), Value(" x ")})},
        {"cdata", Value("<string> </string>")},
        {"empty", Value("")},
    });
    EXPECT_EQ(utils->getValueMapFromFile(path), expected);
    EXPECT_TRUE(sink.lines.empty());

    // Line numbers in messages still count the line ends of such values.
    const std::string late = plist("<array>\n<string>\n\n</string>\n<integer>x</integer>\n</array>");
    Value value;
    std::string error;
    EXPECT_FALSE(PropertyList::parse(late.data(), late.size(), &value, &error));
    EXPECT_EQ(error, "bad <integer> \"x\" (line 7)");
}

TEST_F(PlistTest, BinaryPropertyListsAreRefusedByName) {
    const std::string bytes("bplist00\xd1\x01\x02\x51\x61\x51\x62\x08\x0b\x0d", 16);
    Value value;
    std::string error;
    EXPECT_FALSE(PropertyList::parse(bytes.data(), bytes.size(), &value, &error));
    EXPECT_EQ(error, "binary property lists are not read");

    const std::string path = write("binary.plist", bytes);
    // Through the file utilities the same refusal becomes an empty map and one log line, which
    // must name both the file and the reason.
    EXPECT_TRUE(utils->getValueMapFromFile(path).empty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find(path), std::string::npos) << sink.lines[0];
    EXPECT_NE(sink.lines[0].find("binary property lists are not read"), std::string::npos) << sink.lines[0];
}

// ------------------------------------------------------------- encodings

// Code points as each encoding writes them; the expected values are the
// same code points in UTF-8.
std::string utf8Of(std::u32string_view text) {
    // Written out by hand so that the expected values do not come from the converter under test.
    // U+00E9 takes the second branch and gives C3 A9, U+65E5 the third with E6 97 A5, and U+1F642
    // the last with F0 9F 99 82.
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string latin1Of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        // Latin-1 writes each code point below 0x100 as the byte of the same value. A larger one
        // would be cut to its low byte without notice, so the test text itself is checked here.
        // The ASCII cases use this function too.
        EXPECT_LT(c, 0x100u);
        out += static_cast<char>(c);
    }
    return out;
}

// Writes UTF-16 without a byte-order mark. The callers put one in front when their case needs it.
std::string utf16Of(std::u32string_view text, bool bigEndian) {
    std::string out;
    auto unit = [&](std::uint32_t u) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (char32_t c : text) {
        if (c < 0x10000) {
            unit(c);
        } else {
            // Code points above 0xFFFF become two units. For U+1F642 the rest after subtracting
            // 0x10000 is 0xF642, whose upper bits give D83D and whose lower ten bits give DE42.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}
std::string utf16le(std::u32string_view text) { return utf16Of(text, false); }
std::string utf16be(std::u32string_view text) { return utf16Of(text, true); }

// A document and the one entry it holds.
struct Encoded {
    const char* name;
    std::string bytes;
    std::u32string key;
    std::u32string text;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name. Without it, a
// failure would show the parameter in a generic form that says little.
void PrintTo(const Encoded& encoded, std::ostream* os) { *os << encoded.name; }

// The last letter is one byte in Latin-1, two in UTF-8 and one unit in UTF-16, so a key decoded
// the wrong way can't compare equal.
const std::u32string kKey = U"caf\u00E9";
// Stays below U+0100 so that latin1Of can write it. The ampersand goes into the document unescaped
// and is expected back as it stands.
const std::u32string kLatinText = U"\u00C0 la \u00FF & \u00A0!";
// Mixes characters that take three, four and two bytes in UTF-8. The one outside the 16-bit range
// also needs a surrogate pair in UTF-16.
const std::u32string kWideText = U"\u65E5\u672C \U0001F642 \u00E9";

std::u32string document(std::u32string_view declaration, std::u32string_view text, std::u32string_view key = kKey) {
    return std::u32string(declaration) + U"\n<plist version=\"1.0\">\n<dict>\n\t<key>" + std::u32string(key) +
           U"</key>\n\t<string>" + std::u32string(text) + U"</string>\n</dict>\n</plist>\n";
}

std::u32string declaring(std::u32string_view encoding) {
    return U"<?xml version=\"1.0\" encoding=\"" + std::u32string(encoding) + U"\"?>";
}

class DeclaredEncoding : public PlistTest, public ::testing::WithParamInterface<Encoded> {};

TEST_P(DeclaredEncoding, ReadsAsTheSameTextInUtf8) {
    const Encoded& encoded = GetParam();
    Value value;
    std::string error;
    ASSERT_TRUE(PropertyList::parse(encoded.bytes.data(), encoded.bytes.size(), &value, &error)) << error;
    // Whatever the file's encoding was, the value holds UTF-8, so all the cases are compared
    // against the same conversion of their code points.
    EXPECT_EQ(value, Value(mapOf({{utf8Of(encoded.key), Value(utf8Of(encoded.text))}})));
    EXPECT_TRUE(sink.lines.empty());
}

// In utf16be_undeclared there is neither a mark nor a declaration. Its first bytes are 00 0A 00
// 3C, so the position of the zero bytes is all that shows the encoding. Encoding names are tried
// in both cases and under an alias, and a declaration may follow white space. The lambda turns
// each name into a test name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Plist, DeclaredEncoding,
    ::testing::Values(
        Encoded{"utf8_declared", utf8Of(document(declaring(U"UTF-8"), kWideText)), kKey, kWideText},
        Encoded{"utf8_undeclared", utf8Of(document(U"", kWideText)), kKey, kWideText},
        Encoded{"utf8_with_mark", "\xEF\xBB\xBF" + utf8Of(document(declaring(U"utf-8"), kWideText)), kKey, kWideText},
        Encoded{"latin1", latin1Of(document(declaring(U"ISO-8859-1"), kLatinText)), kKey, kLatinText},
        Encoded{"latin1_after_white_space", latin1Of(U"\n " + document(declaring(U"iso-8859-1"), kLatinText)), kKey,
                kLatinText},
        Encoded{"latin1_by_another_name", latin1Of(document(U"<?xml version='1.0' encoding='latin1' ?>", kLatinText)),
                kKey, kLatinText},
        Encoded{"ascii", latin1Of(document(declaring(U"US-ASCII"), U"plain", U"cafe")), U"cafe", U"plain"},
        Encoded{"utf16le_with_mark", "\xFF\xFE" + utf16le(document(declaring(U"UTF-16"), kWideText)), kKey, kWideText},
        Encoded{"utf16be_with_mark", "\xFE\xFF" + utf16be(document(declaring(U"UTF-16"), kWideText)), kKey, kWideText},
        Encoded{"utf16le_named", utf16le(document(declaring(U"UTF-16LE"), kWideText)), kKey, kWideText},
        Encoded{"utf16be_undeclared", utf16be(document(U"", kWideText)), kKey, kWideText}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::string bytes;
    const char* reason;
};
void PrintTo(const Refused& refused, std::ostream* os) { *os << refused.name; }

class RefusedEncoding : public PlistTest, public ::testing::WithParamInterface<Refused> {};

// What cannot be read as its encoding says is refused by name, never read
// as UTF-8 text that it is not.
TEST_P(RefusedEncoding, FailsNamingTheEncoding) {
    const std::string& bytes = GetParam().bytes;
    // Starts with a number so that the null check below shows that parse cleared the result and
    // did not just leave it untouched.
    Value value(5);
    std::string error;
    EXPECT_FALSE(PropertyList::parse(bytes.data(), bytes.size(), &value, &error));
    EXPECT_EQ(error, GetParam().reason);
    EXPECT_TRUE(value.isNull());

    // The file utilities log it with the file's name.
    const std::string path = write("refused.plist", bytes);
    EXPECT_TRUE(utils->getValueMapFromFile(path).empty());
    // There is one line for the one read through the file utilities. The direct call to parse
    // above reports through its error string and must not log.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find(GetParam().reason), std::string::npos) << sink.lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Plist, RefusedEncoding,
    ::testing::Values(
        Refused{"windows_1252", latin1Of(document(declaring(U"windows-1252"), kLatinText)),
                "encoding windows-1252 is not read"},
        Refused{"shift_jis", utf8Of(document(declaring(U"Shift_JIS"), U"x")), "encoding Shift_JIS is not read"},
        Refused{"utf32_with_mark", std::string("\x00\x00\xFE\xFF\x00\x00\x00<", 8), "encoding UTF-32 is not read"},
        Refused{"utf32le_unmarked", std::string("<\x00\x00\x00?\x00\x00\x00", 8), "encoding UTF-32 is not read"},
        Refused{"utf32be_unmarked", std::string("\x00\x00\x00\n\x00\x00\x00<", 8), "encoding UTF-32 is not read"},
        Refused{"utf16_cut_inside_a_character",
                [] {
                    const std::string whole = "\xFF\xFE" + utf16le(document(declaring(U"UTF-16"), kWideText));
                    // The whole text has an even number of bytes, so dropping the last one leaves
                    // half a unit at the end.
                    return whole.substr(0, whole.size() - 1);
                }(),
                "UTF-16 text cut inside a character (an odd number of bytes)"},
        Refused{"utf16_unpaired_surrogate",
                "\xFE\xFF" + utf16be(document(declaring(U"UTF-16"), U"x")).insert(90, std::string("\xD8\x00", 2)),
                "UTF-16 text with an unpaired surrogate"},
        Refused{"utf16_declaring_latin1", "\xFF\xFE" + utf16le(document(declaring(U"ISO-8859-1"), U"x")),
                "UTF-16 text that declares encoding ISO-8859-1"},
        Refused{"utf8_mark_declaring_latin1", "\xEF\xBB\xBF" + latin1Of(document(declaring(U"ISO-8859-1"), U"x")),
                "UTF-8 byte-order mark on text that declares encoding ISO-8859-1"},
        Refused{"utf16_declared_in_bytes", utf8Of(document(declaring(U"UTF-16"), U"x")),
                "text that declares encoding UTF-16 is not in UTF-16"},
        Refused{"ascii_with_a_high_byte", latin1Of(document(declaring(U"US-ASCII"), kLatinText)),
                "byte 0xE9 in text that declares encoding US-ASCII (line 4)"},
        Refused{"unquoted_encoding", "<?xml version=\"1.0\" encoding=ISO-8859-1?><plist><dict/></plist>",
                "malformed XML declaration"},
        Refused{"unclosed_declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"", "malformed XML declaration"},
        Refused{"utf16_with_a_nul_character",
                "\xFF\xFE" + utf16le(document(declaring(U"UTF-16"), std::u32string(U"a\0b", 3))),
                "NUL byte in the text"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number too wide for an int is kept as it was written, and costs none of
// the file's other entries; read as an int it gives its low 32 bits.
TEST_F(PlistTest, IntegersOutsideThe32BitRangeAreKeptAsWrittenAndReadAsTheirLow32Bits) {
    const std::string path = write("wide.plist", plist(R"(<dict>
        <key>before</key><integer>1</integer>
        <key>above</key><integer>2147483648</integer>
        <key>below</key><integer>-2147483649</integer>
        <key>wrap</key><integer>+4294967297</integer>
        <key>wide</key><integer>0099999999999</integer>
        <key>huge</key><integer>99999999999999999999999</integer>
        <key>list</key><array><integer>-4294967296</integer></array>
        <key>after</key><string>still here</string>
    </dict>)"));
    // Numbers that fit are plain integers and the others keep their digits as text. The text is
    // tidied on the way: a leading plus and leading zeros go, so +4294967297 and 0099999999999
    // lose their first characters, while a minus stays.
    const ValueMap expected = mapOf({
        {"before", Value(1)},
        {"above", Value::makeWideInteger("2147483648")},
        {"below", Value::makeWideInteger("-2147483649")},
        {"wrap", Value::makeWideInteger("4294967297")},
        {"wide", Value::makeWideInteger("99999999999")},
        {"huge", Value::makeWideInteger("99999999999999999999999")},
        {"list", Value(ValueVector{Value::makeWideInteger("-4294967296")})},
        {"after", Value("still here")},
    });
    const ValueMap read = utils->getValueMapFromFile(path);
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(sink.lines.empty());
    // These are the low 32 bits read as a signed number. 2147483648 is 0x80000000 and gives the
    // smallest int, -2147483649 ends in 0x7FFFFFFF and gives the largest, and 4294967297 is two to
    // the 32nd plus 1 and gives 1. For 99999999999, taking away 23 times 4294967296 leaves
    // 1215752191.
    const std::pair<const char*, int> asInts[] = {{"above", std::numeric_limits<int>::min()},
                                                  {"below", std::numeric_limits<int>::max()},
                                                  {"wrap", 1},
                                                  {"wide", 1215752191},
                                                  {"huge", -159383553}};
    for (const auto& [key, number] : asInts) EXPECT_EQ(read.at(key).asInt(), number) << key;
    EXPECT_EQ(read.at("list").asValueVector()[0].asInt(), 0);
    EXPECT_DOUBLE_EQ(read.at("wide").asDouble(), 99999999999.0);
    // The same number gave 0 as an int, because its low 32 bits are all zero. As a boolean it has
    // to be true, so asBool must look at the whole number and not go through asInt.
    EXPECT_TRUE(read.at("list").asValueVector()[0].asBool());

    // Written back as read.
    std::string text;
    std::string error;
    ASSERT_TRUE(PropertyList::serialize(read, &text, &error)) << error;
    EXPECT_NE(text.find("<key>huge</key>\n\t<integer>99999999999999999999999</integer>"), std::string::npos) << text;
    // makeWideInteger takes this text without complaint, so the writer has to check the digits
    // itself before it puts them into an integer element.
    EXPECT_FALSE(PropertyList::serialize(mapOf({{"x", Value::makeWideInteger("12a")}}), &text, &error));
}

TEST_F(PlistTest, RootMayComeWithOrWithoutThePlistElementAndADoctype) {
    EXPECT_EQ(parsed("<dict><key>a</key><integer>1</integer></dict>"), Value(mapOf({{"a", Value(1)}})));
    EXPECT_EQ(parsed("<plist><array/></plist>"), Value(ValueVector{})) << "version 1.0 when none is given";
    // Puts a byte-order mark, a declaration, a doctype and a comment before the root, and none of
    // them may count as content. The doctype names a file that does not exist here, and reading
    // must still succeed.
    EXPECT_EQ(parsed("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"x.dtd\">\n"
                     "<!-- note --><plist version=\"1.0\"><array><string>x</string></array></plist>"),
              Value(ValueVector{Value("x")}));
    // A plain string is accepted as the root when parsing. The map and vector readers of the file
    // utilities ask for more, as the tests below show.
    EXPECT_EQ(parsed(plist("<string>top</string>")), Value("top"));
}

// A version we do not know could mean anything, and would be written back
// as 1.0: such a file is refused by name, as the binary form is.
TEST_F(PlistTest, OtherVersionsThan1AreRefusedByName) {
    for (const char* version : {"2.0", "1.1", "", "0.9"}) {
        const std::string text = std::string("<plist version=\"") + version + "\"><dict/></plist>";
        // The document is complete and valid apart from its version, so the version alone must
        // cause the refusal.
        Value value;
        std::string error;
        EXPECT_FALSE(PropertyList::parse(text.data(), text.size(), &value, &error)) << version;
        EXPECT_EQ(error, std::string("property list version \"") + version + "\" is not read");
    }
}

TEST_F(PlistTest, MapAndVectorReadersWantTheirOwnRootAndStaySilentOnMissingFiles) {
    const std::string array = write("array.plist", plist("<array><integer>3</integer></array>"));
    const std::string dict = write("dict.plist", plist("<dict><key>a</key><integer>3</integer></dict>"));
    EXPECT_EQ(utils->getValueVectorFromFile(array), ValueVector{Value(3)});
    // A bare name is looked up under the resource root set in SetUp, while the read above used the
    // full path.
    EXPECT_EQ(utils->getValueMapFromFile("dict.plist"), mapOf({{"a", Value(3)}})) << "names resolve";
    EXPECT_TRUE(sink.lines.empty());

    EXPECT_TRUE(utils->getValueMapFromFile(array).empty());
    EXPECT_TRUE(utils->getValueVectorFromFile(dict).empty());
    // Each reader was given the other's root once, which makes two lines. Both files parse well,
    // so the complaint is about the kind of root.
    EXPECT_EQ(sink.lines.size(), 2u) << "a root of the wrong kind is worth a line";

    sink.lines.clear();
    EXPECT_TRUE(utils->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(utils->getValueVectorFromFile(folder + "missing.plist").empty());
    // An empty file reads like a missing one.
    EXPECT_TRUE(utils->getValueMapFromFile(write("empty.plist", "")).empty());
    EXPECT_TRUE(sink.lines.empty()) << "a missing file is not an error worth a line";
    Value value;
    // Called directly, parse does refuse empty input. The silence on empty files belongs to the
    // file utilities. The error pointer may be null when the caller does not want the message.
    EXPECT_FALSE(PropertyList::parse("", 0, &value, nullptr));
}

// ------------------------------------------------------------ round trips

ValueMap everyType() {
    // Builds the map used by the round trip, the truncation and the corruption tests. An entry
    // added here whose value changes or drops out on the way through a file also needs a line in
    // EveryValueTypeRoundTripsByTheRules.
    ValueMap inner = mapOf({{"x", Value(1)}, {"empty map", Value(ValueMap())}});
    ValueVector list{Value(1), Value("two"), Value(3.25), Value(ValueVector{Value(true)}), Value(inner)};
    ValueMapIntKey intKeys;
    intKeys[1] = Value(1);
    // Several entries are here for the writer's sake. The string with "]]>" and quotes needs
    // escaping, and the carriage returns in newlines would be read back as line feeds if they were
    // written raw. 5e-324 and the value near the double limit need enough digits to return
    // exactly. The null, the byte and the map with integer keys have no property-list form.
    return mapOf({
        {"string", Value("plain")},
        {"markup", Value("a & <b> \"c\" 'd' ]]>")},
        {"unicode", Value("\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82")},
        {"blank", Value("   ")},
        {"newlines", Value("a\r\nb\rc\n")},
        {"tab", Value("\t")},
        {"edges", Value(" x ")},
        {"empty", Value("")},
        {"", Value("empty key")},
        {"key <&>", Value("escaped key")},
        {"int", Value(-12345)},
        {"int max", Value(std::numeric_limits<int>::max())},
        {"int min", Value(std::numeric_limits<int>::min())},
        {"float", Value(1.5f)},
        {"float tenth", Value(0.1f)},
        {"double", Value(0.1)},
        {"double tiny", Value(5e-324)},
        {"double big", Value(-1.7976931348623157e308)},
        {"double inf", Value(-std::numeric_limits<double>::infinity())},
        {"true", Value(true)},
        {"false", Value(false)},
        {"map", Value(inner)},
        {"vector", Value(list)},
        {"empty vector", Value(ValueVector())},
        {"none", Value()},
        {"byte", Value(static_cast<unsigned char>(7))},
        {"int keys", Value(intKeys)},
        {"vector with gaps", Value(ValueVector{Value(), Value(1), Value(static_cast<unsigned char>(2))})},
    });
}

TEST_F(PlistTest, EveryValueTypeRoundTripsByTheRules) {
    const std::string path = folder + "round.plist";
    ASSERT_TRUE(utils->writeToFile(everyType(), path));
    const ValueMap back = utils->getValueMapFromFile(path);

    // Starts from what was written and changes just the entries that the format can't carry
    // exactly, so each entry not named below has to come back unchanged.
    ValueMap expected = everyType();
    // Reals come back as doubles, booleans as integers; values without a
    // property-list form are left out with their keys and slots.
    expected["float"] = Value(1.5);
    // Widened directly, 0.1f would be 0.10000000149011612 and the comparison would fail. The
    // writer therefore has to use the shortest digits that identify the float.
    expected["float tenth"] = Value(0.1);  // the float's shortest decimal, read as a double
    expected["true"] = Value(1);
    expected["false"] = Value(0);
    // Slot 3 is the inner vector that held true. The rule for booleans applies at every level, so
    // it comes back holding 1.
    expected["vector"].asValueVector()[3] = Value(ValueVector{Value(1)});
    expected.erase("none");
    expected.erase("byte");
    expected.erase("int keys");
    // The null in front and the byte at the end vanish, and the 1 moves from slot 1 to slot 0.
    // Positions in a vector are not kept when it holds values that can't be written.
    expected["vector with gaps"] = Value(ValueVector{Value(1)});
    EXPECT_EQ(back, expected);
    EXPECT_TRUE(sink.lines.empty());
}

// The exact reading, the save store's, keeps each element's own type, so
// that what it read goes back as it came.
TEST_F(PlistTest, ExactReadingGivesBackEveryElementAsItCame) {
    // This goes through parse directly. The readers of the file utilities would turn the booleans
    // into integers and drop the data and date elements.
    const std::string text = plist(R"(<dict>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>int</key><integer>-42</integer>
        <key>real</key><real>0.25</real>
        <key>text</key><string>a &amp; b</string>
        <key>blob</key><data>AAEC
            /w==</data>
        <key>none</key><data></data>
        <key>when</key><date> 2024-01-02T03:04:05Z </date>
        <key>list</key><array><false/><data>YQ==</data><date>1999-12-31T23:59:59Z</date><dict/></array>
    </dict>)");
    // Data is held as decoded bytes, so AAEC/w== split over two lines becomes 00 01 02 FF, and an
    // empty element is still an entry. The date keeps its text but loses the white space around
    // it.
    const Value expected(mapOf({
        {"yes", Value(true)},
        {"no", Value(false)},
        {"int", Value(-42)},
        {"real", Value(0.25)},
        {"text", Value("a & b")},
        {"blob", Value::makeData(std::string("\x00\x01\x02\xFF", 4))},
        {"none", Value::makeData("")},
        {"when", Value::makeDate("2024-01-02T03:04:05Z")},
        {"list", Value(ValueVector{Value(false), Value::makeData("a"), Value::makeDate("1999-12-31T23:59:59Z"),
                                   Value(ValueMap())})},
    }));
    const Value first = parsed(text);
    EXPECT_EQ(first, expected);

    std::string written;
    ASSERT_TRUE(PropertyList::serialize(first, &written, nullptr));
    EXPECT_EQ(parsed(written), expected);
    // Equal values alone would not show which element was written, so the text is searched as
    // well. The data that came in on two lines goes out on one.
    for (const char* element : {"<true/>", "<false/>", "<data>AAEC/w==</data>", "<data></data>", "<data>YQ==</data>",
                                "<date>2024-01-02T03:04:05Z</date>", "<date>1999-12-31T23:59:59Z</date>"}) {
        EXPECT_NE(written.find(element), std::string::npos) << element << " in\n" << written;
    }

    // A date that would not read back is refused, not written.
    std::string error;
    // makeDate accepts any text, so the check has to be made when writing. The message repeats the
    // bad text so that the entry can be found.
    EXPECT_FALSE(PropertyList::serialize(mapOf({{"d", Value::makeDate("yesterday")}}), &written, &error));
    EXPECT_NE(error.find("yesterday"), std::string::npos) << error;
}

// A NaN is not equal to itself, so it would break the comparison of whole maps in the other round
// trip. It has this test of its own and is checked with isnan.
TEST_F(PlistTest, NanSurvivesARoundTrip) {
    const std::string path = folder + "nan.plist";
    ASSERT_TRUE(utils->writeToFile(mapOf({{"nan", Value(std::nan(""))}}), path));
    const ValueMap back = utils->getValueMapFromFile(path);
    // Stops here if the entry was dropped, since at would throw on the missing key.
    ASSERT_EQ(back.count("nan"), 1u);
    EXPECT_EQ(back.at("nan").getType(), Value::Type::DOUBLE);
    EXPECT_TRUE(std::isnan(back.at("nan").asDouble()));
}

TEST_F(PlistTest, WrittenFormIsSortedIndentedAndStable) {
    std::string text;
    // The entries are given as b, a, c and have to come out as a, b, c, so the same map gives the
    // same text each time. Each level adds one tab, and an empty dict is written as a single tag.
    ASSERT_TRUE(PropertyList::serialize(
        mapOf({{"b", Value(ValueVector{Value(true), Value(2.5f)})}, {"a", Value("x & y")}, {"c", Value(ValueMap())}}),
        &text, nullptr));
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<string>x &amp; y</string>\n"
              "\t<key>b</key>\n"
              "\t<array>\n"
              "\t\t<true/>\n"
              "\t\t<real>2.5</real>\n"
              "\t</array>\n"
              "\t<key>c</key>\n"
              "\t<dict/>\n"
              "</dict>\n"
              "</plist>\n");
    std::string error;
    // A bare number is refused as the root and the reason is given. Reading is more lenient here,
    // as it accepts a plain string as the root.
    EXPECT_FALSE(PropertyList::serialize(Value(3), &text, &error));
    EXPECT_FALSE(error.empty());

    // XML has no form for a NUL: written, it would make the file unreadable.
    for (const ValueMap& map :
         {mapOf({{"k", Value(std::string("a\0b", 3))}}), mapOf({{std::string("k\0", 2), Value("b")}}),
          mapOf({{"v", Value(ValueVector{Value(std::string(1, '\0'))})}})}) {
        // Clears the message of the round before, which also contains the words looked for and
        // would hide a refusal without a reason. The three maps carry the NUL in a value, in a key
        // and inside a vector.
        error.clear();
        EXPECT_FALSE(PropertyList::serialize(map, &text, &error));
        EXPECT_NE(error.find("NUL byte"), std::string::npos) << error;
    }
}

// A chain of nested arrays, depth containers deep.
std::string nestedArrays(int depth) {
    // The opening and closing tags balance, so the text is well formed at any depth, and a refusal
    // can come from the depth alone.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<array>";
    text += "<integer>1</integer>";
    for (int i = 0; i < depth; ++i) text += "</array>";
    return plist(text);
}

TEST_F(PlistTest, DepthLimitHoldsBothWays) {
    // The limit itself is fine both ways.
    Value deepest = parsed(nestedArrays(PropertyList::kMaxDepth));
    std::string text;
    // What the reader accepts at its limit the writer must accept too, or a file could be loaded
    // but not saved again.
    EXPECT_TRUE(PropertyList::serialize(deepest, &text, nullptr));

    Value value;
    std::string error;
    const std::string tooDeep = nestedArrays(PropertyList::kMaxDepth + 1);
    EXPECT_FALSE(PropertyList::parse(tooDeep.data(), tooDeep.size(), &value, &error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;

    // One more vector around the deepest accepted value makes it a single level too deep, so the
    // writer has to count for itself and not rely on what the reader let through.
    ValueVector wrapped{deepest};
    EXPECT_FALSE(PropertyList::serialize(Value(wrapped), &text, &error));
}

// ------------------------------------------------------------------ hostile

struct Hostile {
    const char* name;
    std::string bytes;
};
// Prints the case name in place of the bytes, which may hold binary data or run to 100000
// characters.
void PrintTo(const Hostile& hostile, std::ostream* os) { *os << hostile.name; }

class HostilePlist : public PlistTest, public ::testing::WithParamInterface<Hostile> {};

// Each fails as a whole: an empty result and one log line, never a partial
// map, a crash or a leak.
TEST_P(HostilePlist, FailsCleanlyWithALogLine) {
    const std::string path = write("hostile.plist", GetParam().bytes);
    EXPECT_TRUE(utils->getValueMapFromFile(path).empty());
    EXPECT_TRUE(utils->getValueVectorFromFile(path).empty());
    // Two readers tried the file and each logs once. For broken input the line is about the text,
    // before the kind of root comes into question.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find(path), std::string::npos) << sink.lines[0];

    // A number is put in first, so a null afterwards means that the failed parse reset the value.
    Value value(5);
    std::string error;
    EXPECT_FALSE(PropertyList::parse(GetParam().bytes.data(), GetParam().bytes.size(), &value, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(value.isNull()) << "no partial result";
}

std::string dictWith(const std::string& body) {
    // Puts a good entry before the bad one. A reader that kept what it had read so far would
    // return the key ok, and the checks for an empty result would notice.
    return plist("<dict><key>ok</key><integer>1</integer>" + body + "</dict>");
}

// Most cases break one rule inside an otherwise valid document, so a failing case points at that
// rule. The length 50 in nul_byte_inside covers the whole text, where a plain literal would end
// after 23 characters at the NUL and test a truncation instead. The nested cases go from one level
// past the limit up to 5000, to show that depth ends in an error and not in a stack overflow.
INSTANTIATE_TEST_SUITE_P(
    Plist, HostilePlist,
    ::testing::Values(Hostile{"garbage", "\x89PNG\r\n\x1a\n not a property list"},
                      Hostile{"binary_form", std::string("bplist00\xd1\x01\x02", 11)}, Hostile{"plain_text", "hello"},
                      Hostile{"unclosed_dict", plist("<dict><key>a</key><integer>1</integer>")},
                      Hostile{"mismatched_tags", plist("<dict><key>a</key><string>x</integer></dict>")},
                      Hostile{"nul_byte_inside",
                              std::string("<plist><array><string>a\0b</string></array></plist>", 50)},
                      Hostile{"empty_plist", plist("")}, Hostile{"two_values_in_plist", plist("<dict/><array/>")},
                      Hostile{"two_roots", "<dict/><dict/>"}, Hostile{"key_without_value", dictWith("<key>a</key>")},
                      Hostile{"value_without_key", dictWith("<string>x</string>")},
                      Hostile{"two_keys", dictWith("<key>a</key><key>b</key><string>x</string>")},
                      Hostile{"key_in_array", plist("<array><key>a</key></array>")},
                      Hostile{"key_at_root", plist("<key>a</key>")}, Hostile{"stray_text_in_dict", dictWith("stray")},
                      Hostile{"element_inside_string", dictWith("<key>a</key><string>x<b/>y</string>")},
                      Hostile{"element_inside_key", dictWith("<key>a<b/></key><string>x</string>")},
                      Hostile{"text_inside_true", dictWith("<key>a</key><true>yes</true>")},
                      Hostile{"unknown_element", dictWith("<key>a</key><float>1</float>")},
                      Hostile{"integer_empty", dictWith("<key>a</key><integer/>")},
                      Hostile{"integer_sign_only", dictWith("<key>a</key><integer>-</integer>")},
                      Hostile{"integer_with_letters", dictWith("<key>a</key><integer>12abc</integer>")},
                      Hostile{"integer_double_sign", dictWith("<key>a</key><integer>--1</integer>")},
                      Hostile{"integer_fraction", dictWith("<key>a</key><integer>1.5</integer>")},
                      Hostile{"real_garbage", dictWith("<key>a</key><real>abc</real>")},
                      Hostile{"real_hex", dictWith("<key>a</key><real>0x10</real>")},
                      Hostile{"real_empty", dictWith("<key>a</key><real></real>")},
                      Hostile{"base64_bad_character", dictWith("<key>a</key><data>AA*A</data>")},
                      Hostile{"base64_bad_length", dictWith("<key>a</key><data>AAA</data>")},
                      Hostile{"base64_padding_inside", dictWith("<key>a</key><data>A=AA</data>")},
                      Hostile{"base64_too_much_padding", dictWith("<key>a</key><data>A===</data>")},
                      Hostile{"bad_date", dictWith("<key>a</key><date>yesterday</date>")},
                      Hostile{"too_deep_for_us", nestedArrays(PropertyList::kMaxDepth + 1)},
                      Hostile{"too_deep_for_the_xml_reader", nestedArrays(5000)},
                      Hostile{"unbalanced_deep_opening", std::string(100000, '<')},
                      Hostile{"deep_dicts",
                              [] {
                                  // Builds 300 dicts inside each other, each as the value of key
                                  // k, with a true in the innermost one. All of them are closed
                                  // again, so the depth is the one reason to refuse it, this time
                                  // through dicts and not arrays.
                                  std::string text;
                                  for (int i = 0; i < 300; ++i) text += "<dict><key>k</key>";
                                  return plist(text + "<true/>" + std::string() + [] {
                                      std::string close;
                                      for (int i = 0; i < 300; ++i) close += "</dict>";
                                      return close;
                                  }());
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cut of a real file fails cleanly or, once the closing tag is in,
// gives the whole map: never a partial one.
TEST_F(PlistTest, TruncationsOfAFixtureNeverGiveAPartialMap) {
    std::string text;
    ASSERT_TRUE(PropertyList::serialize(everyType(), &text, nullptr));
    const Value whole = parsed(text);
    // This is the length just after the closing tag. The written text ends with one more line
    // feed, so the loop's last cut still contains the whole document and has to be accepted.
    const std::size_t complete = text.rfind("</plist>") + std::strlen("</plist>");
    for (std::size_t length = 0; length < text.size(); ++length) {
        Value value;
        std::string error;
        const bool ok = PropertyList::parse(text.data(), length, &value, &error);
        if (length < complete) {
            // An assert ends the test at the first wrong cut. An expectation would repeat much the
            // same failure for a long run of lengths.
            ASSERT_FALSE(ok) << "accepted a cut at " << length;
            ASSERT_TRUE(value.isNull());
        } else {
            ASSERT_TRUE(ok) << error;
            ASSERT_EQ(value, whole);
        }
    }
    // And one cut through the file path, for the log line and empty map.
    const std::string path = write("cut.plist", text.substr(0, text.size() / 2));
    // Half of the text is well short of the closing tag, so the file utilities must give nothing
    // at all, even though many entries before the cut are complete.
    EXPECT_TRUE(utils->getValueMapFromFile(path).empty());
    EXPECT_EQ(sink.lines.size(), 1u);
}

// Deterministic byte corruption of the fixture: whatever parses must write
// and read back to the same text; nothing may crash or leak.
TEST_F(PlistTest, CorruptedBytesParseOrFailButNeverMisbehave) {
    std::string text;
    ASSERT_TRUE(PropertyList::serialize(everyType(), &text, nullptr));
    // A fixed start value makes every run produce the same corruptions, so a failure can be
    // repeated.
    std::uint32_t seed = 12345;
    // Steps the generator and returns the new state. The arithmetic is unsigned and 32 bits wide,
    // so overflow wraps around in a defined way.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const char noise[] = "<>/&;=\"'\0 \n!?[]x0-9e+.";
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = text;
        // Gives one to four edits. Two of them may hit the same place, and an edit may write the
        // byte that was already there, so some rounds change less than the number says.
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = next() % bytes.size();
            // The size comes from sizeof because the characters include a NUL, at which strlen
            // would stop. Taking one off leaves out just the terminator of the literal.
            bytes[at] = noise[next() % (sizeof(noise) - 1)];
        }
        Value value;
        std::string error;
        if (!PropertyList::parse(bytes.data(), bytes.size(), &value, &error)) {
            // A refusal has to give a reason, whatever the damage was.
            ASSERT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        // Corruption can leave a document whose root is not a container. The writer refuses such
        // roots, as the test with Value(3) shows, so there is nothing to write back.
        if (value.getType() != Value::Type::MAP && value.getType() != Value::Type::VECTOR) continue;
        std::string once, twice;
        ASSERT_TRUE(PropertyList::serialize(value, &once, &error)) << error;
        Value again = parsed(once);
        ASSERT_TRUE(PropertyList::serialize(again, &twice, &error)) << error;
        // The corrupted bytes need not match the writer's layout, so the first text is the
        // reference. Writing what was read from it must give the same text again, which shows that
        // nothing was lost or changed between the two.
        ASSERT_EQ(once, twice);
    }
    // The number goes into the test report and is not checked, so a reader that accepts a few more
    // or fewer damaged files does not fail here.
    RecordProperty("accepted", accepted);
}

}  // namespace

// The bit-packed codings checked against bytes worked out by hand: packed
// integers (including ones that cross a byte and the longest allowed run of
// zero bits), tagged floats, the string table with its big-endian lengths,
// and the header.
#include <cstring>

#include "reader_fixtures.h"

using namespace reader_test;

namespace {

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// A document whose root is a BoundNode with an Integer "tag" and a Float "f"
// of the given value bytes. Strings: 0 "BoundNode", 1 "tag", 2 "f".
std::vector<std::uint8_t> handFile(const std::vector<std::uint8_t>& tagValue,
                                   const std::vector<std::uint8_t>& floatValue, const std::string& floatName = "f") {
    const auto lengthHigh = static_cast<std::uint8_t>(floatName.size() >> 8);
    const auto lengthLow = static_cast<std::uint8_t>(floatName.size() & 0xFF);
    return concat({
        {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00},  // magic, version 5, not script-controlled
        {0x04},                                // three strings
        {0x00, 0x09},
        text("BoundNode"),
        {0x00, 0x03},
        text("tag"),
        {lengthHigh, lengthLow},
        text(floatName),
        {0x01, 0x02},        // no sequences, auto-play -1
        {0x01, 0x01, 0x01},  // class 0, no member, no timelines
        {0x06, 0x01},        // two regular properties, no extra ones
        {0x1C, 0x02, 0x00},
        tagValue,  // Integer "tag", platform 0
        {0x08, 0x06, 0x00},
        floatValue,  // Float "f", platform 0
        {0x01},      // no children
    });
}

class ReaderDecodingTest : public ReaderFixture {};

TEST_F(ReaderDecodingTest, SignedPackedIntegers) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int value;
    };
    const Case cases[] = {
        {{0x01}, 0},
        {{0x06}, 1},
        {{0x02}, -1},
        {{0x14}, 2},           // v = 5: 0 0 1 0 1
        {{0x04}, -2},          // v = 4: 0 0 1 0 0
        {{0x80, 0x49}, 100},   // v = 201: seven zeros, then 1 | 1001001 over the byte edge
        {{0x80, 0x09}, -100},  // v = 200
        // 63 zero bits are still a value: v = 2^63, whose low 32 bits of -(v / 2) are 0.
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Node* root = readBytes(handFile(c.bytes, {0x00}));
        ASSERT_NE(root, nullptr) << c.value;
        EXPECT_EQ(root->getTag(), c.value);
    }
}

TEST_F(ReaderDecodingTest, ExtremeIntegersRoundTripThroughTheWriter) {
    for (std::int32_t value : {INT32_MIN, INT32_MIN + 1, -65536, 65535, INT32_MAX - 1, INT32_MAX}) {
        sw::BitWriter bits;
        bits.writeSInt(value);
        Node* root = readBytes(handFile(bits.bytes(), {0x00}));
        ASSERT_NE(root, nullptr) << value;
        EXPECT_EQ(root->getTag(), value);
    }
}

// A packed integer that does not end fails the read where it stopped: at
// its 64th zero bit, or at the end of the data.
TEST_F(ReaderDecodingTest, UnendingPackedIntegersFailWhereTheyStop) {
    const std::vector<std::uint8_t> header = {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> count;  // the string count's bytes
        const char* reason;
        std::size_t offset;
    };
    const Case cases[] = {
        {"64 zero bits", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, "a packed integer longer than 64 bits", 14},
        {"cut inside the zero bits", {0, 0, 0}, "cut short inside a packed integer", 9},
        // Nine zero bits, the one bit, and six of the nine value bits.
        {"cut inside the value bits", {0x00, 0x02}, "cut short inside a packed integer", 8},
        {"63 zero bits, then too few value bits",
         {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF},
         "cut short inside a packed integer",
         16},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = header;
        bytes.insert(bytes.end(), c.count.begin(), c.count.end());
        CCBReader* reader = newReader();
        LogCapture log;
        EXPECT_EQ(readBytes(bytes, reader), nullptr) << c.what;
        EXPECT_EQ(reader->getFailReason(), c.reason) << c.what;
        EXPECT_EQ(reader->getFailOffset(), c.offset) << c.what;
    }
}

TEST_F(ReaderDecodingTest, TaggedFloats) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        float value;
    };
    const Case cases[] = {
        {{0x00}, 0.0f},
        {{0x01}, 1.0f},
        {{0x02}, -1.0f},
        {{0x03}, 0.5f},
        {{0x04, 0x14}, 2.0f},  // a packed signed integer follows tag 4
        {{0x04, 0x80, 0x09}, -100.0f},
        {{0x05, 0x00, 0x00, 0xC0, 0x3F}, 1.5f},   // IEEE single, little-endian
        {{0xFF, 0x00, 0x00, 0x20, 0x41}, 10.0f},  // every other tag too
    };
    for (const Case& c : cases) {
        auto* root = static_cast<BoundNode*>(readBytes(handFile({0x01}, c.bytes)));
        ASSERT_NE(root, nullptr) << c.value;
        ASSERT_EQ(root->customProperties.count("f"), 1u);
        EXPECT_EQ(root->customProperties["f"].asFloat(), c.value);
    }
}

TEST_F(ReaderDecodingTest, StringEntriesEndAtTheirFirstNul) {
    const std::string name("ab\0cd", 5);
    auto* root = static_cast<BoundNode*>(readBytes(handFile({0x01}, {0x01}, name)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->customProperties.count("ab"), 1u);
}

TEST_F(ReaderDecodingTest, StringLengthIsBigEndian) {
    // A 300-byte name: length bytes 01 2C.
    const std::string name(300, 'x');
    auto bytes = handFile({0x01}, {0x01}, name);
    const std::vector<std::uint8_t> length{0x01, 0x2C};
    ASSERT_NE(std::search(bytes.begin(), bytes.end(), length.begin(), length.end()), bytes.end());
    auto* root = static_cast<BoundNode*>(readBytes(bytes));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->customProperties.count(name), 1u);
}

TEST_F(ReaderDecodingTest, HeaderMagicAndVersion) {
    const auto good = handFile({0x01}, {0x01});
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t byte;
        bool warns;
    };
    const Case cases[] = {
        {"magic", 0, 0x63, false},
        {"version 4 (v = 5: 0 0 1 0 1)", 4, 0x14, true},
        {"version 6 (v = 7: 0 0 1 1 1)", 4, 0x1C, true},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes[c.offset] = c.byte;
        LogCapture log;
        EXPECT_EQ(readBytes(bytes), nullptr) << c.what;
        EXPECT_EQ(log.contains("WARNING! Incompatible ccbi file version"), c.warns) << c.what;
        if (!c.warns) {
            EXPECT_TRUE(log.lines.empty()) << c.what;
        }
    }
    EXPECT_EQ(readBytes({}), nullptr);
}

}  // namespace

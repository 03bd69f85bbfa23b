// Expected bytes are worked out by hand from the coding rules: a packed
// integer is v = value + 1 (unsigned) or 2n + 1 / -2n (signed), written as
// floor(log2 v) zero bits, a one bit, then the bits of v below the top one,
// most significant first, filling each byte from its lowest bit.
#include "tests/tools/HexBytes.h"
#include "tools/scenewriter/BitWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using scenewriter::BitWriter;
using scenewriter_test::hex;
using scenewriter_test::toHex;

namespace {

struct UIntRow {
    std::uint32_t value;
    const char* bytes;
};

TEST(BitWriterTest, PackedUnsignedIntegers) {
    const UIntRow rows[] = {
        {0, "01"},          // v = 1: the single one bit
        {1, "02"},          // v = 10b
        {2, "06"},          // v = 11b
        {4, "14"},          // v = 101b: bits 0 0 1 0 1, low bits most significant first
        {5, "0C"},          // v = 110b: bits 0 0 1 1 0
        {6, "1C"},          // v = 111b
        {7, "08"},          // v = 1000b
        {9, "28"},          // v = 1010b
        {14, "78"},         // v = 1111b: seven bits, the last that fit one byte
        {15, "10 00"},      // v = 10000b: nine bits spill into a second byte
        {126, "C0 1F"},     // v = 1111111b
        {127, "80 00"},     // v = 10000000b
        {771, "00 06 01"},  // v = 1100000100b, nineteen bits
        {0x7FFFFFFF, "00 00 00 80 00 00 00 00"},
        {0xFFFFFFFF, "00 00 00 00 01 00 00 00 00"},  // v = 2^32, 65 bits
    };
    for (const auto& row : rows) {
        BitWriter w;
        w.writeUInt(row.value);
        EXPECT_EQ(toHex(w.bytes()), toHex(hex(row.bytes))) << "unsigned " << row.value;
    }
}

struct SIntRow {
    std::int32_t value;
    const char* bytes;
};

TEST(BitWriterTest, PackedSignedIntegers) {
    const SIntRow rows[] = {
        {0, "01"},                                                                 // v = 1
        {-1, "02"},                                                                // v = 2
        {1, "06"},                                                                 // v = 3
        {-2, "04"},                                                                // v = 4
        {2, "14"},                                                                 // v = 5
        {3, "1C"},                                                                 // v = 7
        {-3, "0C"},                                                                // v = 6
        {100, "80 49"},                                                            // v = 201 = 11001001b
        {std::numeric_limits<std::int32_t>::max(), "00 00 00 80 FF FF FF 7F"},     // v = 2^32 - 1
        {std::numeric_limits<std::int32_t>::min(), "00 00 00 00 01 00 00 00 00"},  // v = 2^32
    };
    for (const auto& row : rows) {
        BitWriter w;
        w.writeSInt(row.value);
        EXPECT_EQ(toHex(w.bytes()), toHex(hex(row.bytes))) << "signed " << row.value;
    }
}

TEST(BitWriterTest, EveryPackedIntegerEndsOnAByteBoundary) {
    BitWriter w;
    w.writeUInt(0);
    w.writeUInt(0);
    w.writeSInt(-1);
    w.writeByte(0xAB);
    w.writeUInt(15);
    w.writeBool(true);
    w.writeBool(false);
    EXPECT_EQ(toHex(w.bytes()), "01 01 02 AB 10 00 01 00");
}

struct FloatRow {
    float value;
    const char* bytes;
};

TEST(BitWriterTest, TaggedFloatsPickTheShortestExactTag) {
    const FloatRow rows[] = {
        {0.0f, "00"},
        {1.0f, "01"},
        {-1.0f, "02"},
        {0.5f, "03"},
        {3.0f, "04 1C"},  // whole: tag 4 and signed 3
        {-3.0f, "04 0C"},
        {90.0f, "04 80 56"},        // signed 90: v = 181 = 10110101b
        {0.25f, "05 00 00 80 3E"},  // 0x3E800000, little-endian
        {-0.0f, "05 00 00 00 80"},  // keeps its sign, so not tag 0
        {1e10f, "05 F9 02 15 50"},  // whole but outside the 32-bit range
        {-2.5f, "05 00 00 20 C0"},
    };
    for (const auto& row : rows) {
        BitWriter w;
        w.writeFloat(row.value);
        EXPECT_EQ(toHex(w.bytes()), toHex(hex(row.bytes))) << "float " << row.value;
    }
    BitWriter full;
    full.writeFullFloat(1.0f);
    EXPECT_EQ(toHex(full.bytes()), "05 00 00 80 3F");
    BitWriter nan;
    nan.writeFloat(std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(nan.bytes().size(), 5u);
    EXPECT_EQ(nan.bytes()[0], 5);
}

TEST(BitWriterTest, StringEntriesHaveABigEndianLength) {
    BitWriter w;
    w.writeStringEntry("ab");
    w.writeStringEntry("");
    w.writeStringEntry(std::string(300, 'x'));
    const auto& b = w.bytes();
    ASSERT_EQ(b.size(), 4u + 2u + 302u);
    EXPECT_EQ(toHex({b.begin(), b.begin() + 8}), "00 02 61 62 00 00 01 2C");
    EXPECT_EQ(b.back(), 'x');

    BitWriter bad;
    EXPECT_THROW(bad.writeStringEntry(std::string(0x10000, 'x')), scenewriter::WriteError);
    EXPECT_THROW(bad.writeStringEntry(std::string("a\0b", 3)), scenewriter::WriteError);
    BitWriter longest;
    longest.writeStringEntry(std::string(0xFFFF, 'x'));
    EXPECT_EQ(toHex({longest.bytes().begin(), longest.bytes().begin() + 2}), "FF FF");
}

}  // namespace

// The {x,y}, {w,h} and {{x,y},{w,h}} text parsers.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/core/GeometryParsers.h"
#include "support/CommaLocale.h"

using engine::PointFromString;
using engine::RectFromString;
using engine::SizeFromString;
using engine::splitBracedPair;

namespace {

// The list handed in starts as {"old"}, so a row can tell a call that left the list alone from one
// that emptied it; both return false.
TEST(SplitBracedPair, Table) {
    struct Row {
        const char* text;
        bool ok;
        std::vector<std::string> pieces;  // after the call, starting from {"old"}
    };
    const std::vector<std::string> old = {"old"};
    const std::vector<Row> rows = {
        {"{1,2}", true, {"1", "2"}},
        {"{ 1 , 2 }", true, {" 1 ", " 2 "}},
        {"prefix{1,2}suffix", true, {"1", "2"}},
        {"{1,2}{3,4}", true, {"1", "2"}},
        {"{a,b}", true, {"a", "b"}},
        // Early failures leave the list as it was.
        {"", false, old},
        {"1,2", false, old},
        {"{1,2", false, old},
        {"1,2}", false, old},
        {"}1,2{", false, old},
        {"{}", false, old},
        {"{{1,2}}", false, old},
        {"{1{,2}", false, old},
        // Wrong piece counts or empty pieces empty the list.
        {"{1}", false, {}},
        {"{1,}", false, {}},
        {"{,2}", false, {}},
        {"{,}", false, {}},
        {"{1,2,3}", false, {}},
    };
    for (const Row& row : rows) {
        // A fresh copy for each row, because a successful or late-failing call overwrites the list
        // and would spoil the starting value of the next row.
        std::vector<std::string> pieces = old;
        EXPECT_EQ(splitBracedPair(row.text, pieces), row.ok) << '"' << row.text << '"';
        EXPECT_EQ(pieces, row.pieces) << '"' << row.text << '"';
    }
}

// Text and the two numbers expected from it, x and y for a point or width and height for a size.
struct PairRow {
    const char* text;
    float a;
    float b;
};

// One table serves both the point and the size test, so the two parsers are held to the same
// results. A text that fails gives zero for both halves: "{7,}" yields 0 and 0, not 7 and 0. The
// static local is built on the first call, and later calls return the same rows.
const std::vector<PairRow>& pairRows() {
    static const std::vector<PairRow> rows = {
        {"{3,4}", 3.0f, 4.0f},
        {"{ 1.5, -2.25 }", 1.5f, -2.25f},
        {"{1.123456789,0}", static_cast<float>(1.1234567), 0.0f},
        {"{640,1136}", 640.0f, 1136.0f},
        {"{a,b}", 0.0f, 0.0f},
        {"{1e2,2.5e1}", 100.0f, 25.0f},
        {"", 0.0f, 0.0f},
        {"garbage", 0.0f, 0.0f},
        {"{1,2,3}", 0.0f, 0.0f},
        {"{7,}", 0.0f, 0.0f},
        {"{{1,2}}", 0.0f, 0.0f},
    };
    return rows;
}

// The comparison is exact, so a parsed value has to be the very float the row names, even for the
// nine-digit fraction.
TEST(PointFromString, Table) {
    for (const PairRow& row : pairRows()) {
        const engine::Vec2 p = PointFromString(row.text);
        EXPECT_EQ(p.x, row.a) << '"' << row.text << '"';
        EXPECT_EQ(p.y, row.b) << '"' << row.text << '"';
    }
}

TEST(SizeFromString, Table) {
    for (const PairRow& row : pairRows()) {
        const engine::Size s = SizeFromString(row.text);
        EXPECT_EQ(s.width, row.a) << '"' << row.text << '"';
        EXPECT_EQ(s.height, row.b) << '"' << row.text << '"';
    }
}

// A rect is read whole or not at all: one bad half zeroes all four numbers, as in "{{1,2},{3}}",
// where the good point is dropped too. Text before the first '{' and after the third '}' is
// ignored, so "{{1,2},{3,4}}}}" still parses.
TEST(RectFromString, Table) {
    struct Row {
        const char* text;
        float x, y, w, h;
    };
    const std::vector<Row> rows = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{2,2},{64,64}}", 2, 2, 64, 64},
        {"{{ 1, 2 }, { 3, 4 }}", 1, 2, 3, 4},
        {"rect: {{1,2},{3,4}} tail", 1, 2, 3, 4},
        {"{{1,2},{3,4}}}}", 1, 2, 3, 4},
        {"{{-1.5,2.5},{100.123456789,0}}", -1.5f, 2.5f, static_cast<float>(100.1234567), 0},
        {"", 0, 0, 0, 0},
        {"{{1,2},{3,4}", 0, 0, 0, 0},      // only two '}'
        {"{{1,2}{3,4}}", 0, 0, 0, 0},      // no ',' after the point
        {"{{1,2,5},{3,4}}", 0, 0, 0, 0},   // three point pieces
        {"{{1,2},{3}}", 0, 0, 0, 0},       // one size piece
        {"{{1,},{3,4}}", 0, 0, 0, 0},      // empty piece
        {"}}}{{1,2},{3,4}}", 0, 0, 0, 0},  // third '}' before the first '{'
        {"{1,2},{3,4}", 0, 0, 0, 0},       // only two '}'
        {"no braces", 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const engine::Rect r = RectFromString(row.text);
        EXPECT_EQ(r.origin.x, row.x) << '"' << row.text << '"';
        EXPECT_EQ(r.origin.y, row.y) << '"' << row.text << '"';
        EXPECT_EQ(r.size.width, row.w) << '"' << row.text << '"';
        EXPECT_EQ(r.size.height, row.h) << '"' << row.text << '"';
    }
}

// Under a decimal comma, a number reader that follows the locale stops at the '.', turning "0.5"
// into 0. The fractions here show that the parsers don't depend on it.
TEST(GeometryParsers, IgnoreADecimalCommaLocale) {
    const testsupport::CommaLocale& comma = testsupport::commaLocale();
    // A zero handle means there was no such locale to switch to. Without it the checks would pass
    // in the plain locale and prove nothing, so the test reports a skip.
    if (comma.handle == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "no locale with a decimal comma can be had on this machine";
    }
    // setlocale changes the whole process and returns null when it fails, leaving the locale as it
    // was, so stopping here leaves nothing to undo.
    ASSERT_NE(std::setlocale(LC_ALL, comma.name.c_str()), nullptr);
    const engine::Rect r = RectFromString("{{0.5,1.25},{10.75,2.5}}");
    const engine::Vec2 p = PointFromString("{0.5,1.5}");
    // The locale goes back to "C" before anything is checked, so the expectations and the tests
    // that follow run without the comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(r.origin.x, 0.5f);
    EXPECT_EQ(r.origin.y, 1.25f);
    EXPECT_EQ(r.size.width, 10.75f);
    EXPECT_EQ(r.size.height, 2.5f);
    EXPECT_EQ(p.x, 0.5f);
    EXPECT_EQ(p.y, 1.5f);
}

}  // namespace

// Tests for the math value types and colour constants.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/AffineTransform.h"
#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"

using namespace engine;

namespace {

// Checks the vector, rectangle, matrix, affine and colour types against values worked out by hand.
// Results that float arithmetic gives exactly are compared exactly, and the rest within a stated
// tolerance. Calls that must leave a value alone are compared bit for bit, and several output
// matrices are filled with junk first, so an entry the call forgot to write is noticed. The tests
// share no state and can run in any order. The assertions at the end are settled while compiling.
constexpr float kPi = 3.14159265358979f;

// Stricter than == on floats: it tells 0 from -0, so it proves that a value was not touched at
// all.
bool sameBits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Compares entry by entry and names the one that differs. A tolerance of 0 asks for equal values.
void expectMatNear(const Mat4& actual, const Mat4& expected, float tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << ": element m[" << i << "]";
    }
}

// Used both as stale content for output matrices and to make singular matrices.
Mat4 filled(float value) {
    Mat4 m;
    for (float& f : m.m) f = value;
    return m;
}

// Relative comparison for the hand-computed projection numbers.
void expectRel(float actual, double expected, const char* what) {
    // The allowed error grows with the value: 982.19 may be off by about 0.002. The added 1e-6
    // keeps the check usable for values at or near zero.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 2e-6 + 1e-6) << what;
}

}  // namespace

// ---------------------------------------------------------------------------
// Vec2

TEST(Vec2Test, ConstructionAndArithmetic) {
    EXPECT_EQ(Vec2().x, 0.0f);
    EXPECT_EQ(Vec2().y, 0.0f);
    Vec2 v(3.0f, 4.0f);
    Vec2 copy(v);
    EXPECT_EQ(copy.x, 3.0f);
    EXPECT_EQ(copy.y, 4.0f);
    // The 3-4-5 triangle.
    EXPECT_FLOAT_EQ(v.length(), 5.0f);

    Vec2& r1 = (v += Vec2(1.0f, 2.0f));
    // The compound operators return the object itself and not a copy, so they can be chained.
    EXPECT_EQ(&r1, &v);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, 6.0f);
    Vec2& r2 = (v -= Vec2(2.0f, 1.0f));
    EXPECT_EQ(&r2, &v);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 5.0f);
    Vec2& r3 = (v *= -0.5f);
    EXPECT_EQ(&r3, &v);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, -2.5f);
}

TEST(Vec2Test, NamedConstants) {
    EXPECT_EQ(Vec2::ZERO.x, 0.0f);
    EXPECT_EQ(Vec2::ZERO.y, 0.0f);
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE.x, 0.5f);
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE.y, 0.5f);
}

// A vector is returned as it is when its squared length is exactly 1 or too small to divide by.
// For 1e-30 the square, 1e-60, is zero in a float. For 1e-10 it is 1e-20, which is still large
// enough, so the result is a proper unit vector.
TEST(Vec2Test, NormalisationTable) {
    struct Case {
        Vec2 in;
        Vec2 out;
        bool unchanged;  // expect the input back bit for bit
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}, true},      // zero stays zero
        {{1.0f, 0.0f}, {1.0f, 0.0f}, true},      // squared length exactly 1
        {{0.0f, -1.0f}, {0.0f, -1.0f}, true},    // squared length exactly 1
        {{1e-30f, 0.0f}, {1e-30f, 0.0f}, true},  // squared length underflows: below 2e-37
        {{3.0f, 4.0f}, {0.6f, 0.8f}, false},    {{-10.0f, 0.0f}, {-1.0f, 0.0f}, false},
        {{0.0f, 1e-10f}, {0.0f, 1.0f}, false},  // tiny but representable length
    };
    for (const Case& c : cases) {
        const Vec2 n = c.in.getNormalized();
        if (c.unchanged) {
            // Bitwise, since dividing by a computed length could change the last digit even where
            // the result looks the same.
            EXPECT_TRUE(sameBits(&n, &c.in, sizeof(Vec2))) << c.in.x << "," << c.in.y;
        } else {
            EXPECT_FLOAT_EQ(n.x, c.out.x) << c.in.x << "," << c.in.y;
            EXPECT_FLOAT_EQ(n.y, c.out.y) << c.in.x << "," << c.in.y;
        }
        // getNormalized works on a copy.
        Vec2 original = c.in;
        (void)original.getNormalized();
        EXPECT_TRUE(sameBits(&original, &c.in, sizeof(Vec2)));
    }
}

// Two coordinates are equal when they differ by less than FLT_EPSILON, about 1.19e-7, whatever
// their size: 1e-7 passes and 2e-7 does not. Near 100, neighbouring floats are some 7.6e-6 apart,
// so there the test amounts to exact equality.
TEST(Vec2Test, EqualityToleranceTable) {
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equal;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}, true},
        {{0.0f, 0.0f}, {1e-7f, 0.0f}, true},
        {{0.0f, 0.0f}, {2e-7f, 0.0f}, false},
        {{0.0f, 0.0f}, {0.0f, -1e-7f}, true},
        {{0.0f, 0.0f}, {0.0f, -2e-7f}, false},
        {{0.0f, 0.0f}, {FLT_EPSILON, 0.0f}, false},  // strictly below FLT_EPSILON
        {{0.0f, 0.0f}, {std::nextafter(FLT_EPSILON, 0.0f), 0.0f}, true},
        {{1.0f, 1.0f}, {1.0f + FLT_EPSILON, 1.0f}, false},  // one ulp at 1 is FLT_EPSILON
        {{100.0f, 5.0f}, {100.0f, 5.0f}, true},
        {{100.0f, 5.0f}, {std::nextafter(100.0f, 200.0f), 5.0f}, false},  // absolute, not relative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << "(" << c.a.x << "," << c.a.y << ") vs (" << c.b.x << "," << c.b.y << ")";
        // The answer must not depend on the order of the operands, and both operators must agree
        // with equals().
        EXPECT_EQ(c.b.equals(c.a), c.equal);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// ---------------------------------------------------------------------------
// Vec3 and Vec4

TEST(Vec3Test, DotCrossSubtract) {
    const Vec3 a(1.0f, 2.0f, 3.0f);
    const Vec3 b(4.0f, -5.0f, 6.0f);
    // 4 - 10 + 18 = 12. Small whole numbers are exact in floats, so no tolerance is needed.
    EXPECT_EQ(a.dot(b), 1.0f * 4.0f + 2.0f * -5.0f + 3.0f * 6.0f);

    Vec3 c;
    // Right-handed: x cross y is z, and swapping the operands flips the sign.
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &c);
    EXPECT_EQ(c, Vec3(0, 0, 1));
    Vec3::cross(Vec3(0, 1, 0), Vec3(1, 0, 0), &c);
    EXPECT_EQ(c, Vec3(0, 0, -1));
    Vec3::cross(a, b, &c);
    // The three components are 12 + 15 = 27, 12 - 6 = 6 and -5 - 8 = -13.
    EXPECT_EQ(c, Vec3(2.0f * 6.0f - 3.0f * -5.0f, 3.0f * 4.0f - 1.0f * 6.0f, 1.0f * -5.0f - 2.0f * 4.0f));
    // dst may be one of the operands.
    Vec3 d = a;
    Vec3::cross(d, b, &d);
    // Writing x into the destination before y and z are worked out would spoil them, as both also
    // read the operand's x.
    EXPECT_EQ(d, c);

    Vec3 s;
    Vec3::subtract(a, b, &s);
    EXPECT_EQ(s, Vec3(-3.0f, 7.0f, -3.0f));
}

TEST(Vec3Test, NormaliseInPlace) {
    Vec3 zero;
    // A zero vector has no direction. It stays zero, where dividing by its length would give NaN.
    zero.normalize();
    EXPECT_EQ(zero, Vec3(0, 0, 0));

    Vec3 unit(0.0f, 0.0f, -1.0f);
    const Vec3 before = unit;
    unit.normalize();
    // A vector that already has length 1 is left alone, so normalising it repeatedly causes no
    // drift.
    EXPECT_TRUE(sameBits(&unit, &before, sizeof(Vec3)));

    Vec3 v(2.0f, 3.0f, 6.0f);  // length 7
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 2.0f / 7.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f / 7.0f);
    EXPECT_FLOAT_EQ(v.z, 6.0f / 7.0f);

    Vec3 tiny(1e-30f, 1e-30f, 0.0f);
    tiny.normalize();
    // The squares of 1e-30 vanish in a float, so this vector is treated like zero and keeps its
    // value.
    EXPECT_EQ(tiny, Vec3(1e-30f, 1e-30f, 0.0f));
}

TEST(Vec4Test, ConstructAndSet) {
    const Vec4 zero;
    EXPECT_EQ(zero, Vec4(0, 0, 0, 0));
    Vec4 v(1, 2, 3, 4);
    EXPECT_EQ(v.w, 4.0f);
    v.set(5, 6, 7, 8);
    EXPECT_EQ(v, Vec4(5, 6, 7, 8));
}

// ---------------------------------------------------------------------------
// Size and Rect

TEST(SizeTest, ArithmeticAndAssignment) {
    Size s;
    EXPECT_EQ(s.width, 0.0f);
    EXPECT_EQ(s.height, 0.0f);
    s.setSize(640.0f, 1136.0f);
    // The operators return new sizes and leave `s` alone, which is why the next lines can start
    // from 640 by 1136 again.
    const Size t = s + Size(10.0f, 20.0f);
    EXPECT_EQ(t.width, 650.0f);
    EXPECT_EQ(t.height, 1156.0f);
    const Size u = s - Size(40.0f, 36.0f);
    EXPECT_EQ(u.width, 600.0f);
    EXPECT_EQ(u.height, 1100.0f);
    const Size h = s * 0.5f;
    EXPECT_EQ(h.width, 320.0f);
    EXPECT_EQ(h.height, 568.0f);
    Size a;
    a = h;
    EXPECT_TRUE(a.equals(h));
    EXPECT_TRUE(Size::ZERO.equals(Size(0.0f, 0.0f)));
}

// The same absolute bound as for Vec2, applied to width and height separately. The last row has
// the two swapped, so comparing their sum or area would not do.
TEST(SizeTest, EqualityToleranceTable) {
    struct Case {
        Size a;
        Size b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {1e-7f, 0}, true},  {{0, 0}, {2e-7f, 0}, false},       {{0, 0}, {0, 1e-7f}, true},
        {{0, 0}, {0, 2e-7f}, false}, {{0, 0}, {FLT_EPSILON, 0}, false}, {{5, 7}, {5, 7}, true},
        {{5, 7}, {7, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.width << "," << c.b.height;
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(RectTest, AccessorsAndAssignment) {
    Rect r;
    EXPECT_TRUE(r.equals(Rect::ZERO));
    r.setRect(10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_EQ(r.getMinX(), 10.0f);
    // The far sides are origin plus size: 10 + 30 = 40 here, and 20 + 40 = 60 for y.
    EXPECT_EQ(r.getMaxX(), 40.0f);
    EXPECT_EQ(r.getMinY(), 20.0f);
    EXPECT_EQ(r.getMaxY(), 60.0f);
    EXPECT_EQ(r.origin.x, 10.0f);
    EXPECT_EQ(r.size.height, 40.0f);
    Rect copy(r);
    Rect assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.equals(Rect(10.0f, 20.0f, 30.0f, 40.0f)));
    EXPECT_EQ(Rect::ZERO.origin.x, 0.0f);
    EXPECT_EQ(Rect::ZERO.size.width, 0.0f);
}

// All four numbers must lie within FLT_EPSILON, strictly. How many float steps that allows depends
// on their size, which the rows make visible.
TEST(RectTest, EqualityToleranceTable) {
    struct Case {
        Rect a;
        Rect b;
        bool equal;
        const char* what;
    };
    // Near 0.25 the float steps are about 3e-8, so three of them still pass. At 3 and 4 a single
    // step is already over the bound.
    const Rect r(0.25f, 2.0f, 3.0f, 4.0f);
    const Case cases[] = {
        {r, Rect(0.25f, 2.0f, 3.0f, 4.0f), true, "identical"},
        {r, Rect(0.25f + 1e-7f, 2.0f, 3.0f, 4.0f), true, "x three ulps (8.9e-8) apart"},
        {r, Rect(0.25f, 2.0f, 3.0f + 2.4e-7f, 4.0f), false, "width one ulp (2.4e-7) apart"},
        {r, Rect(0.25f, 2.0f, 3.0f, std::nextafter(4.0f, 5.0f)), false, "height one ulp (4.8e-7) apart"},
        {r, Rect(0.25f, 2.5f, 3.0f, 4.0f), false, "y differs"},
        {r, Rect(0.0f, 0.0f, 3.0f, 4.0f), false, "origin differs"},
        // One ulp above 1 is exactly FLT_EPSILON: not strictly below it.
        {Rect(1.0f, 0.0f, 1.0f, 1.0f), Rect(1.0f + FLT_EPSILON, 0.0f, 1.0f, 1.0f), false, "x differs by FLT_EPSILON"},
        {Rect(0.0f, 0.0f, 1.0f, 1.0f), Rect(0.0f, 0.0f, 1.0f + FLT_EPSILON, 1.0f), false,
         "width differs by FLT_EPSILON"},
        {Rect(0.0f, 0.0f, 0.0f, 0.0f), Rect(1e-7f, -1e-7f, 1e-7f, -1e-7f), true, "all within 1e-7 of zero"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.what;
        EXPECT_EQ(c.b.equals(c.a), c.equal) << c.what;
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    }
}

// All four edges and corners belong to the rectangle, unlike in half-open conventions. Two
// rectangles side by side therefore both contain a point on their common edge.
TEST(RectTest, ContainsPointTable) {
    const Rect r(10.0f, 20.0f, 100.0f, 50.0f);  // x 10..110, y 20..70
    struct Case {
        Vec2 p;
        bool inside;
    };
    // The nextafter rows lie one float step outside an edge and must already be refused, so the
    // test uses no tolerance.
    const Case cases[] = {
        {{50.0f, 40.0f}, true},  // interior
        {{10.0f, 20.0f}, true},  // corners
        {{110.0f, 20.0f}, true},
        {{10.0f, 70.0f}, true},
        {{110.0f, 70.0f}, true},
        {{10.0f, 45.0f}, true},  // edges
        {{110.0f, 45.0f}, true},
        {{60.0f, 20.0f}, true},
        {{60.0f, 70.0f}, true},
        {{std::nextafter(10.0f, 0.0f), 45.0f}, false},
        {{std::nextafter(110.0f, 200.0f), 45.0f}, false},
        {{60.0f, std::nextafter(20.0f, 0.0f)}, false},
        {{60.0f, std::nextafter(70.0f, 100.0f)}, false},
        {{110.001f, 70.0f}, false},
        {{0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    // A zero-size rectangle contains its own origin.
    EXPECT_TRUE(Rect(5, 5, 0, 0).containsPoint(Vec2(5, 5)));
}

// Touching counts as intersecting, even at a single corner, and an area of zero does not prevent
// it. Callers who need a real overlap must ask for more than this.
TEST(RectTest, IntersectsRectTable) {
    const Rect r(0.0f, 0.0f, 10.0f, 10.0f);
    struct Case {
        Rect other;
        bool intersects;
        const char* what;
    };
    const Case cases[] = {
        {Rect(5, 5, 10, 10), true, "overlap"},
        {Rect(2, 2, 2, 2), true, "contained"},
        {Rect(-5, -5, 20, 20), true, "containing"},
        {Rect(10, 0, 10, 10), true, "shares the right edge"},
        {Rect(-10, 0, 10, 10), true, "shares the left edge"},
        {Rect(0, 10, 10, 10), true, "shares the top edge"},
        {Rect(0, -10, 10, 10), true, "shares the bottom edge"},
        {Rect(10, 10, 5, 5), true, "shares a corner"},
        {Rect(10.001f, 0, 10, 10), false, "0.001 right of the right edge"},
        {Rect(-10.001f, 0, 10, 10), false, "0.001 left of the left edge"},
        {Rect(0, 10.001f, 10, 10), false, "0.001 above the top edge"},
        {Rect(0, -10.001f, 10, 10), false, "0.001 below the bottom edge"},
        {Rect(20, 20, 5, 5), false, "far away"},
        {Rect(5, 5, 0, 0), true, "zero-size inside"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects) << c.what;
        // Repeated with the roles swapped, because the answer must be the same from either side.
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects) << c.what << " (reversed)";
    }
}

// ---------------------------------------------------------------------------
// Mat4: layout and construction

TEST(Mat4Test, DefaultIsIdentityAndRowByRowConstructor) {
    const Mat4 d;
    EXPECT_EQ(d, Mat4::IDENTITY);
    for (int c = 0; c < 4; ++c) {
        // Column c, row r lives at m[c * 4 + r], so the storage runs down the columns.
        for (int r = 0; r < 4; ++r) EXPECT_EQ(d.m[c * 4 + r], r == c ? 1.0f : 0.0f);
    }

    // Arguments given row by row: argument k goes to m[(k mod 4)·4 + k div 4].
    const Mat4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // For k = 7, row 1 and column 3, the target is m[3 * 4 + 1] = m[13].
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m.m[(k % 4) * 4 + k / 4], static_cast<float>(k)) << k;
    EXPECT_EQ(m.m[12], 3.0f);  // translation column holds the last entries of the rows
    EXPECT_EQ(m.m[13], 7.0f);
    EXPECT_EQ(m.m[14], 11.0f);

    Mat4 s;
    s.set(m);
    EXPECT_EQ(s, m);
    Mat4 copy(m);
    EXPECT_EQ(copy, m);
}

// ---------------------------------------------------------------------------
// Mat4: products

TEST(Mat4Test, MultiplyTable) {
    Mat4 t, s, rz;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &t);
    Mat4::createScale(2.0f, 3.0f, 4.0f, &s);
    Mat4::createRotationZ(kPi / 2.0f, &rz);
    struct Case {
        Mat4 a;
        Mat4 b;
        Mat4 expected;
        const char* what;
    };
    // The first entry of the general row is 1 * 17 + 2 * 21 + 3 * 25 + 4 * 29 = 250. In S × T the
    // offsets 1, 2, 3 are scaled by 2, 3, 4 and become 2, 6, 12, while in T × S they stay as they
    // are.
    const Case cases[] = {
        {Mat4::IDENTITY, Mat4::IDENTITY, Mat4::IDENTITY, "I × I"},
        {t, Mat4::IDENTITY, t, "T × I"},
        {Mat4::IDENTITY, s, s, "I × S"},
        // T × S: scale first, then translate.
        {t, s, Mat4(2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1), "T × S"},
        // S × T: the translation is scaled.
        {s, t, Mat4(2, 0, 0, 2, 0, 3, 0, 6, 0, 0, 4, 12, 0, 0, 0, 1), "S × T"},
        {Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
         Mat4(17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32),
         Mat4(250, 260, 270, 280, 618, 644, 670, 696, 986, 1028, 1070, 1112, 1354, 1412, 1470, 1528), "general"},
    };
    for (const Case& c : cases) {
        // Starts from junk, so an entry that multiply failed to write would still read 99.
        Mat4 dst = filled(99.0f);
        Mat4::multiply(c.a, c.b, &dst);
        // The products are small whole numbers, so they must match exactly.
        expectMatNear(dst, c.expected, 0.0f, c.what);
        Mat4 a = c.a;
        a.multiply(c.b);
        expectMatNear(a, c.expected, 0.0f, c.what);
        expectMatNear(c.a * c.b, c.expected, 0.0f, c.what);
    }
    // Rz(90°) × (1, 0, 0) ≈ (0, 1, 0); checks the column convention.
    Vec3 p(1, 0, 0);
    rz.transformPoint(&p);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

// The destination may be either operand or both. An implementation that wrote entries while still
// reading the operands would mix old and new values.
TEST(Mat4Test, MultiplyInPlaceAliasing) {
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The first entry is 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13 = 90.
    const Mat4 square(90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600);

    Mat4 x = m;
    Mat4::multiply(x, x, &x);  // m × m into m
    expectMatNear(x, square, 0.0f, "multiply(m, m, m)");

    Mat4 y = m;
    y.multiply(y);
    expectMatNear(y, square, 0.0f, "m.multiply(m)");

    // dst = second operand.
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4 b = m;
    Mat4::multiply(t, b, &b);
    Mat4 expected;
    // The reference product goes into a matrix of its own, where no overlap can disturb it.
    Mat4::multiply(t, m, &expected);
    expectMatNear(b, expected, 0.0f, "multiply(a, b, b)");
}

TEST(Mat4Test, MultiplyByScalar) {
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 dst;
    Mat4::multiply(m, 0.5f, &dst);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dst.m[i], m.m[i] * 0.5f);
    Mat4 self = m;
    // Here too the destination is the source, which must not upset the result.
    Mat4::multiply(self, -2.0f, &self);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(self.m[i], m.m[i] * -2.0f);
}

TEST(Mat4Test, TranslateMultipliesOnTheRight) {
    Mat4 s;
    Mat4::createScale(2.0f, 3.0f, 4.0f, &s);
    s.translate(1.0f, 1.0f, 1.0f);  // S × T: the translation is scaled
    // 2 * 1, 3 * 1 and 4 * 1: each offset passes through the scale that was already there.
    EXPECT_EQ(s.m[12], 2.0f);
    EXPECT_EQ(s.m[13], 3.0f);
    EXPECT_EQ(s.m[14], 4.0f);
    // The scale itself is not affected.
    EXPECT_EQ(s.m[0], 2.0f);

    Mat4 id;
    id.translate(5.0f, -6.0f, 7.0f);
    Mat4 t;
    Mat4::createTranslation(5.0f, -6.0f, 7.0f, &t);
    EXPECT_EQ(id, t);

    // Against the full product with a translation, for a matrix with every
    // entry set (a perspective row included), into itself and into another.
    Mat4 general;
    // The entries run from -2.1 to 3.45 and none is zero, so a term left out of the sum cannot go
    // unnoticed.
    for (int i = 0; i < 16; ++i) general.m[i] = 0.37f * static_cast<float>(i) - 2.1f;
    // No offset, an offset without z, and one mixing a large with a tiny value, where rounding
    // shows most.
    const struct { float x, y, z; } offsets[] = {{0, 0, 0}, {13.5f, -7.25f, 0}, {-1e4f, 3e-3f, 9.0f}};
    for (const auto& o : offsets) {
        Mat4 translation;
        Mat4::createTranslation(o.x, o.y, o.z, &translation);
        Mat4 expected;
        Mat4::multiply(general, translation, &expected);
        Mat4 inPlace = general;
        inPlace.translate(o.x, o.y, o.z);
        Mat4 other;
        general.translate(o.x, o.y, o.z, &other);
        // Mat4 equality is exact, so translate() must round just as the full product does,
        // whatever shorter way it takes.
        EXPECT_EQ(inPlace, expected) << o.x << " " << o.y << " " << o.z;
        EXPECT_EQ(other, expected) << o.x << " " << o.y << " " << o.z;
    }
}

// ---------------------------------------------------------------------------
// Mat4: inversion

TEST(Mat4Test, InverseOfSingularMatricesFailsAndLeavesThemUntouched) {
    struct Case {
        Mat4 m;
        const char* what;
    };
    // Three entries of 1e-13 multiply to 1e-39, so a matrix can be refused for its tiny scale
    // although it has an inverse on paper. A flattening scale fails because the z it discards
    // cannot be recovered.
    const Case cases[] = {
        {filled(0.0f), "zero matrix"},
        {filled(3.0f), "all elements equal"},
        {Mat4(1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16), "a zero row"},
        {Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), "rank 2"},
        {Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), "flattening scale (z = 0)"},
        {Mat4(2e-37f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "determinant exactly at 2e-37"},
        {Mat4(1e-13f, 0, 0, 0, 0, 1e-13f, 0, 0, 0, 0, 1e-13f, 0, 0, 0, 0, 1), "determinant 1e-39"},
    };
    for (const Case& c : cases) {
        Mat4 m = c.m;
        EXPECT_FALSE(m.inverse()) << c.what;
        // A failed call changes nothing, so the caller can go on using the matrix.
        EXPECT_TRUE(sameBits(m.m, c.m.m, sizeof(m.m))) << c.what;
        // getInversed has no way to report failure and returns the matrix itself. Code that must
        // know calls inverse() and checks the result.
        const Mat4 inv = c.m.getInversed();
        EXPECT_TRUE(sameBits(inv.m, c.m.m, sizeof(inv.m))) << c.what;
    }
}

TEST(Mat4Test, InverseOfRegularMatrices) {
    Mat4 t, s, rx, ry, look, persp, general(2, 0, 1, 3, 1, 1, 0, -2, 0, 4, 1, 1, 0, 0, 0, 1);
    Mat4::createTranslation(1.0f, -2.0f, 3.0f, &t);
    Mat4::createScale(2.0f, 0.5f, 4.0f, &s);
    Mat4::createRotationX(0.7f, &rx);
    Mat4::createRotationY(-1.3f, &ry);
    Mat4::createLookAt(Vec3(3, 4, 5), Vec3(0, 0, 0), Vec3(0, 1, 0), &look);
    Mat4::createPerspective(60.0f, 640.0f / 1136.0f, 10.0f, 1550.0f, &persp);
    // No zero row or column and no affine bottom row, so a shortcut for affine matrices would fail
    // here.
    const Mat4 dense(4, 7, 2, 3, 0, 5, 1, 9, 8, 1, 6, 2, 3, 3, 1, 5);
    struct Case {
        Mat4 m;
        const char* what;
    };
    const Case cases[] = {
        {Mat4::IDENTITY, "identity"},
        {t, "translation"},
        {s, "scale"},
        {rx, "rotation X"},
        {ry, "rotation Y"},
        {look, "look-at"},
        {persp, "perspective"},
        {general, "general affine"},
        {dense, "dense"},
        {Mat4(4e-37f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "determinant just above 2e-37"},
    };
    for (const Case& c : cases) {
        Mat4 inv = c.m;
        ASSERT_TRUE(inv.inverse()) << c.what;
        // Compared directly with the reciprocal, about 2.5e36, which a float can still hold.
        // Together with the 2e-37 row of the previous test this fixes the limit from both sides.
        if (std::string(c.what) == "determinant just above 2e-37") {
            EXPECT_FLOAT_EQ(inv.m[0], 1.0f / 4e-37f);
            continue;
        }
        // Tried in both orders, since an inverse has to cancel from the left and from the right.
        expectMatNear(c.m * inv, Mat4::IDENTITY, 2e-5f, c.what);
        expectMatNear(inv * c.m, Mat4::IDENTITY, 2e-5f, c.what);
        // Both ways of inverting must give identical numbers, hence a tolerance of 0.
        expectMatNear(c.m.getInversed(), inv, 0.0f, c.what);
    }

    // Exact values where the arithmetic is exact.
    Mat4 ti = t;
    ASSERT_TRUE(ti.inverse());
    Mat4 expected;
    Mat4::createTranslation(-1.0f, 2.0f, -3.0f, &expected);
    expectMatNear(ti, expected, 0.0f, "translation inverse");
    // The scales 2, 0.5 and 4 are powers of two, so their reciprocals come out exact.
    Mat4 si = s.getInversed();
    EXPECT_EQ(si.m[0], 0.5f);
    EXPECT_EQ(si.m[5], 2.0f);
    EXPECT_EQ(si.m[10], 0.25f);
    EXPECT_EQ(dense.determinant(), 645.0f);  // by cofactor expansion
}

// ---------------------------------------------------------------------------
// Mat4: projections for a 640 × 1136 window

TEST(Mat4Test, PerspectiveForThe640x1136Window) {
    const float w = 640.0f;
    const float h = 1136.0f;
    const float zEye = h / 1.1566f;
    expectRel(zEye, 982.1891751685976, "zEye");
    const float zFar = zEye + h / 2.0f;
    expectRel(zFar, 1550.1891751685976, "far");

    Mat4 p = filled(7.0f);
    // The aspect ratio is 640 / 1136, about 0.5634, which is why the x factor, 1.732 / 0.5634 =
    // 3.0744, is larger than the y factor.
    Mat4::createPerspective(60.0f, w / h, 10.0f, zFar, &p);
    // Hand-computed: factor = 1 / tan(30°) = √3; m0 = factor / aspect;
    // m10 = −(f + n) / (f − n); m14 = −2·f·n / (f − n).
    expectRel(p.m[0], 3.0743901834347573, "m0");
    expectRel(p.m[5], 1.7320508075688774, "m5");
    expectRel(p.m[10], -1.0129854178450584, "m10");
    // Copies the negated eye-space z into w, which makes the later division by w shrink distant
    // things.
    EXPECT_EQ(p.m[11], -1.0f);
    expectRel(p.m[14], -20.129854178450586, "m14");
    // The matrix started as all sevens, so the zeros must have been written.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p.m[i], 0.0f) << "m" << i;
}

// The eye stands straight in front of the window's middle with y up, so the view axes match the
// world axes and just a shift by the negated eye position remains.
TEST(Mat4Test, LookAtForThe640x1136Window) {
    const float zEye = 1136.0f / 1.1566f;
    Mat4 l = filled(7.0f);
    Mat4::createLookAt(Vec3(320.0f, 568.0f, zEye), Vec3(320.0f, 568.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), &l);
    Mat4 expected;
    Mat4::createTranslation(-320.0f, -568.0f, -zEye, &expected);
    // No tolerance, since a rotation part that was off by one rounding step would blur a flat
    // canvas.
    expectMatNear(l, expected, 0.0f, "look-at straight down the z axis");

    // The nine-float form gives the same matrix.
    Mat4 l2;
    Mat4::createLookAt(320.0f, 568.0f, zEye, 320.0f, 568.0f, 0.0f, 0.0f, 1.0f, 0.0f, &l2);
    expectMatNear(l2, l, 0.0f, "nine-float look-at");
}

// Multiplies projection by view, as rendering code would, and follows the canvas corners to
// normalised device coordinates.
TEST(Mat4Test, ProjectionTimesLookAtMapsTheCanvas) {
    const float w = 640.0f;
    const float h = 1136.0f;
    const float zEye = h / 1.1566f;
    Mat4 proj, look;
    Mat4::createPerspective(60.0f, w / h, 10.0f, zEye + h / 2.0f, &proj);
    Mat4::createLookAt(Vec3(w / 2, h / 2, zEye), Vec3(w / 2, h / 2, 0), Vec3(0, 1, 0), &look);
    // Starting from identity and multiplying on the right puts the projection first, so a point
    // meets the view matrix before it.
    Mat4 pv = Mat4::IDENTITY;
    pv.multiply(proj);
    pv.multiply(look);

    expectRel(pv.m[0], 3.0743901834347573, "m0");
    expectRel(pv.m[5], 1.7320508075688774, "m5");
    // 3.0744 * -320, and below it 1.7321 * -568: both come to -983.80, because the aspect ratio
    // evens out the two half sizes.
    expectRel(pv.m[12], -983.8048586991224, "m12");
    expectRel(pv.m[13], -983.8048586991224, "m13");
    expectRel(pv.m[14], 974.8134578326044, "m14");
    // For a point on the canvas, at z = 0, w is the eye distance.
    expectRel(pv.m[15], 982.1891751685976, "m15");
    EXPECT_EQ(pv.m[11], -1.0f);

    // Canvas corners land just outside ±1 in normalised device coordinates
    // (1.1566 is slightly more than 2·tan 30°).
    struct Corner {
        float x, y;
        double ndcX, ndcY;
    };
    // The top right corner has x = 983.80 and w = 982.19, and their quotient is 1.00164. The
    // middle of the canvas falls on 0, 0.
    const Corner corners[] = {
        {0, 0, -1.0016449820170819, -1.0016449820170819},
        {w, h, 1.0016449820170819, 1.0016449820170819},
        {w / 2, h / 2, 0.0, 0.0},
    };
    for (const Corner& c : corners) {
        Vec4 clip;
        // transformVector leaves w in the result, so the perspective division is done by hand
        // below.
        pv.transformVector(Vec4(c.x, c.y, 0.0f, 1.0f), &clip);
        EXPECT_NEAR(clip.x / clip.w, c.ndcX, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(clip.y / clip.w, c.ndcY, 1e-5) << c.x << "," << c.y;
    }
}

// At 0 and 360 degrees the tangent of the half angle vanishes, and at 180 it has no finite value,
// so no projection exists. The destination then keeps its old content, which is why it should hold
// a valid matrix before the call.
TEST(Mat4Test, PerspectiveLeavesDstAloneAtDegenerateAngles) {
    for (float fov : {0.0f, 180.0f, 360.0f, -180.0f, 1e-5f}) {
        Mat4 dst = filled(7.0f);
        Mat4::createPerspective(fov, 0.5f, 1.0f, 100.0f, &dst);
        expectMatNear(dst, filled(7.0f), 0.0f, "degenerate field of view");
    }
    Mat4 dst = filled(7.0f);
    Mat4::createPerspective(90.0f, 1.0f, 1.0f, 100.0f, &dst);
    // At 90 degrees the half angle is 45, whose tangent is 1, so a square window gets factors of
    // 1.
    EXPECT_NEAR(dst.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(dst.m[5], 1.0f, 1e-6f);
}

TEST(Mat4Test, LookAtTable) {
    struct Case {
        Vec3 eye, target, up;
        Mat4 expected;
        const char* what;
    };
    // In the second row the up vector has length 5, which must not leak into the matrix as a
    // scale. The translation there is the negated eye position, because the axes are those of the
    // world.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, Mat4::IDENTITY, "default camera"},
        {{1, 2, 3},
         {1, 2, 0},
         {0, 5, 0},
         Mat4(1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1),
         "up vector is normalised"},
        // Looking along −x: the view's z axis is +x.
        {{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, Mat4(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1), "looking along -x"},
    };
    for (const Case& c : cases) {
        Mat4 m;
        Mat4::createLookAt(c.eye, c.target, c.up, &m);
        expectMatNear(m, c.expected, 1e-6f, c.what);
    }

    // Up parallel to the view direction: the x axis is zero and stays zero
    // (no NaN), so do the y axis and its translation.
    Mat4 m;
    // View direction and up vector both lie on z, so their cross product is zero. That works
    // because normalising a zero vector leaves it zero.
    Mat4::createLookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 0, 1), &m);
    for (float f : m.m) EXPECT_FALSE(std::isnan(f));
    // The x row is empty, so this view flattens everything and cannot be inverted. Callers should
    // not pass such an up vector.
    EXPECT_EQ(m.m[0], 0.0f);
    EXPECT_EQ(m.m[10], 1.0f);
    // The depth part still works: the eye at z = 5 gives a shift of -5.
    EXPECT_EQ(m.m[14], -5.0f);
}

// Maps 0..640 and 0..1136 to -1..1 by a scale of 2 over the range and a shift of -1.
TEST(Mat4Test, OrthographicForThe640x1136Window) {
    Mat4 o = filled(7.0f);
    Mat4::createOrthographicOffCenter(0.0f, 640.0f, 0.0f, 1136.0f, -1024.0f, 1024.0f, &o);
    EXPECT_EQ(o.m[0], 2.0f / 640.0f);
    EXPECT_EQ(o.m[5], 2.0f / 1136.0f);
    // -2 over the depth range of 2048. The minus sign is there because the eye looks along -z.
    EXPECT_EQ(o.m[10], -1.0f / 1024.0f);
    EXPECT_EQ(o.m[12], -1.0f);
    EXPECT_EQ(o.m[13], -1.0f);
    // The near and far values, -1024 and 1024, lie evenly around zero, so no depth shift is
    // needed.
    EXPECT_EQ(o.m[14], 0.0f);
    EXPECT_EQ(o.m[15], 1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(o.m[i], 0.0f) << "m" << i;

    Vec3 corner(640.0f, 1136.0f, 0.0f);
    o.transformPoint(&corner);
    // 640 * 2 / 640 - 1 = 1, and likewise for the height.
    EXPECT_EQ(corner, Vec3(1.0f, 1.0f, 0.0f));
    Vec3 nearPlane(0.0f, 0.0f, 1024.0f);  // z = +1024 in eye space is behind the camera...
    o.transformPoint(&nearPlane);
    // The near value -1024 stands for eye-space z = +1024, so that plane must map to -1.
    EXPECT_EQ(nearPlane.z, -1.0f);
}

TEST(Mat4Test, Rotations) {
    Mat4 rx, ry;
    Mat4::createRotationX(kPi / 2.0f, &rx);
    Mat4::createRotationY(kPi / 2.0f, &ry);
    // The float nearest to a quarter turn is slightly too large, so its cosine is about -4.4e-8
    // and not 0. Computing it in double and then rounding gives the expected entry, which is
    // compared exactly.
    const float c = static_cast<float>(std::cos(static_cast<double>(kPi / 2.0f)));
    EXPECT_EQ(rx.m[5], c);
    // The sine of the same angle differs from 1 by far less than a float can show, so it is
    // exactly 1.
    EXPECT_EQ(rx.m[6], 1.0f);
    EXPECT_EQ(rx.m[9], -1.0f);
    EXPECT_EQ(rx.m[10], c);
    EXPECT_EQ(rx.m[0], 1.0f);
    EXPECT_EQ(rx.m[15], 1.0f);
    EXPECT_EQ(ry.m[0], c);
    // The signs are the reverse of those in the X rotation: there the minus sits above the
    // diagonal, here below it.
    EXPECT_EQ(ry.m[2], -1.0f);
    EXPECT_EQ(ry.m[8], 1.0f);
    EXPECT_EQ(ry.m[5], 1.0f);

    Vec3 y(0, 1, 0);
    rx.transformPoint(&y);  // y turns into z
    EXPECT_NEAR(y.y, 0.0f, 1e-6f);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);
    Vec3 x(1, 0, 0);
    ry.transformPoint(&x);  // x turns into −z
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);

    Mat4 zero;
    Mat4::createRotationX(0.0f, &zero);
    // A turn by 0 must give exactly the identity, with no rounding residue.
    EXPECT_EQ(zero, Mat4::IDENTITY);
}

// ---------------------------------------------------------------------------
// Mat4: transforms

TEST(Mat4Test, TransformPointAndVector) {
    // A matrix with a non-trivial bottom row: transforms never divide by w.
    const Mat4 m(1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 5, 5, 5, 2);
    Vec3 p(1, 1, 1);
    m.transformPoint(&p);
    // The rows give 1 + 2 + 3 + 10 = 16, 4 + 5 + 6 + 20 = 35 and 7 + 8 + 9 + 30 = 54. The bottom
    // row would give 17, which a point has no place for.
    EXPECT_EQ(p, Vec3(16, 35, 54));
    Vec3 q;
    m.transformPoint(Vec3(1, 0, 0), &q);
    // The first column plus the translation: 1 + 10, 4 + 20 and 7 + 30.
    EXPECT_EQ(q, Vec3(11, 24, 37));

    Vec3 v;
    m.transformVector(1, 1, 1, 0, &v);
    // With w = 0 the translation drops out, as it should for directions: 1 + 2 + 3 = 6.
    EXPECT_EQ(v, Vec3(6, 15, 24));
    m.transformVector(0, 0, 0, 2, &v);
    // With w = 2 the translation counts twice.
    EXPECT_EQ(v, Vec3(20, 40, 60));

    Vec4 h(1, 1, 1, 1);
    m.transformVector(&h);
    // The four-component form keeps the bottom row's 5 + 5 + 5 + 2 = 17, so the caller can divide
    // by it.
    EXPECT_EQ(h, Vec4(16, 35, 54, 17));
    Vec4 h2;
    m.transformVector(Vec4(0, 1, 0, 0), &h2);
    EXPECT_EQ(h2, Vec4(2, 5, 8, 5));
}

TEST(Mat4Test, EqualityIsExact) {
    Mat4 a;
    Mat4 b;
    EXPECT_TRUE(a == b);
    // A change this small would pass the tolerance used by Vec2, but a matrix counts as changed.
    b.m[7] = 1e-30f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

// ---------------------------------------------------------------------------
// AffineTransform

TEST(AffineTransformTest, PointAndRectApply) {
    const AffineTransform t{2.0f, 0.0f, 0.0f, 3.0f, 10.0f, 20.0f};
    const Vec2 p = PointApplyAffineTransform(Vec2(1.0f, 1.0f), t);
    // 2 * 1 + 10 = 12 and 3 * 1 + 20 = 23.
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 23.0f);

    // Computed in double precision: a·x + c·y cancels exactly before the
    // translation is added.
    const AffineTransform big{1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const Vec2 q = PointApplyAffineTransform(Vec2(16777216.0f, -16777215.0f), big);
    // 16777216 - 16777215 + 1 = 2. The first number is 2 to the 24th, the point beyond which
    // floats cannot hold every whole number, so adding the 1 to it first in float would lose that
    // 1.
    EXPECT_EQ(q.x, 2.0f);

    const Rect r = RectApplyAffineTransform(Rect(1.0f, 2.0f, 3.0f, 4.0f), t);
    // The origin maps to 2 * 1 + 10 = 12 and 3 * 2 + 20 = 26, and the size is scaled to 6 by 12.
    EXPECT_TRUE(r.equals(Rect(12.0f, 26.0f, 6.0f, 12.0f)));

    // A 90° rotation: the result is the bounding box of the turned corners.
    const AffineTransform rot = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2.0f);
    const Rect rr = RectApplyAffineTransform(Rect(0.0f, 0.0f, 2.0f, 1.0f), rot);
    // The 2 by 1 rectangle turns onto its side: x now covers -1 to 0 and y covers 0 to 2.
    EXPECT_NEAR(rr.getMinX(), -1.0f, 1e-6f);
    EXPECT_NEAR(rr.getMaxX(), 0.0f, 1e-6f);
    EXPECT_NEAR(rr.getMinY(), 0.0f, 1e-6f);
    EXPECT_NEAR(rr.getMaxY(), 2.0f, 1e-6f);

    // A mirror: minimum and maximum swap.
    const Rect mirrored = RectApplyAffineTransform(Rect(1.0f, 1.0f, 2.0f, 2.0f), {-1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    // The x range 1..3 becomes -3..-1. The new origin is therefore the mirrored right side, and
    // the width stays positive.
    EXPECT_TRUE(mirrored.equals(Rect(-3.0f, 1.0f, 2.0f, 2.0f)));
}

TEST(AffineTransformTest, TranslateRotateConcatInvert) {
    const AffineTransform s{2.0f, 0.0f, 0.0f, 4.0f, 1.0f, 1.0f};
    // The offset is given in the coordinates before `s` applies, so it goes through the scale
    // first.
    const AffineTransform tr = AffineTransformTranslate(s, 3.0f, 5.0f);
    EXPECT_EQ(tr.a, 2.0f);
    EXPECT_EQ(tr.d, 4.0f);
    EXPECT_EQ(tr.tx, 7.0f);   // 2·3 + 0·5 + 1
    EXPECT_EQ(tr.ty, 21.0f);  // 0·3 + 4·5 + 1

    // Like the translation, the rotation happens before `s`, so the offset of `s` stays 1, 1.
    const AffineTransform r = AffineTransformRotate(s, 0.5f);
    const float sn = std::sin(0.5f);
    const float cs = std::cos(0.5f);
    // Written as the same float expression the result should come from, which allows an exact
    // comparison.
    EXPECT_EQ(r.a, cs * 2.0f + sn * 0.0f);
    EXPECT_EQ(r.b, cs * 0.0f + sn * 4.0f);
    EXPECT_EQ(r.c, cs * 0.0f - sn * 2.0f);
    EXPECT_EQ(r.d, cs * 4.0f - sn * 0.0f);
    EXPECT_EQ(r.tx, 1.0f);
    EXPECT_EQ(r.ty, 1.0f);

    // Concat(t1, t2): t1 first, then t2.
    const AffineTransform move{1.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f};
    const AffineTransform twice{2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
    const Vec2 a = PointApplyAffineTransform(Vec2(1.0f, 1.0f), AffineTransformConcat(move, twice));
    // Moving first gives (1 + 10) * 2 = 22, while scaling first, below, gives 1 * 2 + 10 = 12.
    // This order is the reverse of how matrix factors are read.
    EXPECT_EQ(a.x, 22.0f);
    EXPECT_EQ(a.y, 2.0f);
    const Vec2 b = PointApplyAffineTransform(Vec2(1.0f, 1.0f), AffineTransformConcat(twice, move));
    EXPECT_EQ(b.x, 12.0f);
    EXPECT_EQ(b.y, 2.0f);

    // The determinant is 2 * 3 - 1 * -1 = 7. The inverse thus holds sevenths, which floats can
    // only approximate.
    const AffineTransform general{2.0f, 1.0f, -1.0f, 3.0f, 5.0f, -7.0f};
    const AffineTransform inv = AffineTransformInvert(general);
    const AffineTransform id = AffineTransformConcat(general, inv);
    EXPECT_NEAR(id.a, 1.0f, 1e-6f);
    EXPECT_NEAR(id.b, 0.0f, 1e-6f);
    EXPECT_NEAR(id.c, 0.0f, 1e-6f);
    EXPECT_NEAR(id.d, 1.0f, 1e-6f);
    // The translation gets a wider margin, as rounding errors in the inverse are multiplied by the
    // offsets 5 and -7.
    EXPECT_NEAR(id.tx, 0.0f, 1e-5f);
    EXPECT_NEAR(id.ty, 0.0f, 1e-5f);
}

TEST(AffineTransformTest, MatrixConversions) {
    // Of these entries the affine form keeps a = 1, b = 5, c = 2, d = 6, tx = 4 and ty = 8. The z
    // row, the z column and the bottom row are lost.
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const AffineTransform t = GLToCGAffine(m);
    EXPECT_EQ(t.a, m.m[0]);
    EXPECT_EQ(t.b, m.m[1]);
    EXPECT_EQ(t.c, m.m[4]);
    EXPECT_EQ(t.d, m.m[5]);
    EXPECT_EQ(t.tx, m.m[12]);
    EXPECT_EQ(t.ty, m.m[13]);
    const Mat4 back = CGAffineToGL(t);
    // Going to a matrix and back loses nothing, since the six numbers all have a place in the
    // matrix.
    EXPECT_TRUE(AffineTransformEqualToTransform(GLToCGAffine(back), t));
    // The parts the affine form does not carry are filled in from the identity, so z passes
    // through unchanged.
    EXPECT_EQ(back.m[10], 1.0f);
    EXPECT_EQ(back.m[14], 0.0f);
    // Same point mapping as the matrix.
    Vec3 p(3, 4, 0);
    back.transformPoint(&p);
    const Vec2 q = PointApplyAffineTransform(Vec2(3, 4), t);
    // Both give 3 + 8 + 4 = 15 for x and 15 + 24 + 8 = 47 for y.
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
}

// ---------------------------------------------------------------------------
// Colours and blend factors

TEST(ColorTest, NamedConstantsTable) {
    struct Case {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F cf;
        Color3B e3;
        Color4B e4;
        Color4F ef;
    };
    const Case cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, {255, 255, 255, 255}, {1, 1, 1, 1}},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, {255, 255, 0, 255}, {1, 1, 0, 1}},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, {0, 255, 0, 255}, {0, 1, 0, 1}},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, {0, 0, 255, 255}, {0, 0, 1, 1}},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, {255, 0, 0, 255}, {1, 0, 0, 1}},
        {"MAGENTA",
         Color3B::MAGENTA,
         Color4B::MAGENTA,
         Color4F::MAGENTA,
         {255, 0, 255},
         {255, 0, 255, 255},
         {1, 0, 1, 1}},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 1}},
        {"ORANGE",
         Color3B::ORANGE,
         Color4B::ORANGE,
         Color4F::ORANGE,
         {255, 127, 0},
         {255, 127, 0, 255},
         {1, 0.5f, 0, 1}},
        {"GRAY",
         Color3B::GRAY,
         Color4B::GRAY,
         Color4F::GRAY,
         {166, 166, 166},
         {166, 166, 166, 255},
         {0.65f, 0.65f, 0.65f, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c3, c.e3) << c.name;
        EXPECT_EQ(c.c4, c.e4) << c.name;
        EXPECT_EQ(c.cf, c.ef) << c.name;
    }
    // Not 127/255 and 166/255.
    EXPECT_NE(Color4F::ORANGE.g, 127.0f / 255.0f);
    EXPECT_NE(Color4F::GRAY.r, 166.0f / 255.0f);
}

TEST(ColorTest, Conversions) {
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    // A default Color4B or Color4F has alpha 0, so it is transparent black and differs from the
    // constant BLACK.
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));

    struct Case {
        Color4F in;
        Color4B out;
    };
    // Each channel is multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, and
    // 0.004 gives 1.02 and so 1. Converting the float grey yields 165, one less than the byte
    // constant GRAY.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.999f, 0.0f}, {255, 127, 254, 0}},  // truncation toward zero
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 255}},
        {{0.65f, 0.65f, 0.65f, 1.0f}, {165, 165, 165, 255}},
        {{0.003f, 0.004f, 0.9999f, 0.5f}, {0, 1, 254, 127}},
    };
    for (const Case& c : cases) {
        const Color4B b(c.in);
        // The casts make a failure print numbers, since a stream would write the byte channels as
        // characters.
        EXPECT_EQ(b, c.out) << static_cast<int>(b.r) << "," << static_cast<int>(b.g) << "," << static_cast<int>(b.b)
                            << "," << static_cast<int>(b.a);
    }
}

// A colour without alpha counts as fully opaque, so it equals a Color4B just when the three
// channels match and alpha is 255. At 254 the two already differ.
TEST(ColorTest, Color3BAgainstColor4B) {
    struct Case {
        Color4B other;
        bool notEqual;
    };
    const Color3B c(10, 20, 30);
    const Case cases[] = {
        {{10, 20, 30, 255}, false}, {{10, 20, 30, 254}, true}, {{10, 20, 30, 0}, true},
        {{11, 20, 30, 255}, true},  {{10, 21, 30, 255}, true}, {{10, 20, 31, 255}, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c != k.other, k.notEqual) << static_cast<int>(k.other.a);
        EXPECT_EQ(c == k.other, !k.notEqual);
    }
}

// Compares against literal numbers, because the pairs are stored as plain integers and have to
// agree with the values OpenGL defines.
TEST(BlendFactorsTest, NamedPairsUseTheGLEnumValues) {
    struct Case {
        BlendFactors f;
        std::uint32_t src;
        std::uint32_t dst;
        const char* name;
    };
    const Case cases[] = {
        {BlendFactors::DISABLED, 1, 0, "DISABLED"},                        // GL_ONE, GL_ZERO
        {BlendFactors::PREMULTIPLIED_ALPHA, 1, 0x0303, "PREMULTIPLIED"},   // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
        {BlendFactors::STRAIGHT_ALPHA, 0x0302, 0x0303, "STRAIGHT_ALPHA"},  // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
        {BlendFactors::ADDITIVE, 0x0302, 1, "ADDITIVE"},                   // GL_SRC_ALPHA, GL_ONE
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.f.src, c.src) << c.name;
        EXPECT_EQ(c.f.dst, c.dst) << c.name;
    }
    // These two differ in both factors.
    EXPECT_NE(BlendFactors::DISABLED, BlendFactors::ADDITIVE);
}

// ---------------------------------------------------------------------------
// Static-initialisation safety: the constants are compile-time data.

static_assert(Vec2::ZERO.x == 0.0f && Vec2::ANCHOR_MIDDLE.y == 0.5f);
// These lines compile only while the constants stay constexpr. One that is filled in at run time
// breaks the build here, instead of being read too early by another initialiser.
static_assert(Size::ZERO.width == 0.0f);
static_assert(Rect::ZERO.size.height == 0.0f);
// Samples the first and last entries of the diagonal and one entry off it.
static_assert(Mat4::IDENTITY.m[0] == 1.0f && Mat4::IDENTITY.m[1] == 0.0f && Mat4::IDENTITY.m[15] == 1.0f);
static_assert(Color3B::GRAY.r == 166);
static_assert(Color4B::BLACK.a == 255);
// The exact float again, as in the colour table above, and not a byte value divided by 255.
static_assert(Color4F::ORANGE.g == 0.5f);
static_assert(BlendFactors::STRAIGHT_ALPHA.src == 0x0302);

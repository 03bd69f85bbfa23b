/*
 * Applies, composes, inverts and converts 2D affine transforms held as six floats. Rectangles are
 * mapped through the point function, and the by-value matrix conversions wrap the pointer ones.
 * Translate, scale and rotate put the new operation in front of the given transform, so in a chain
 * of calls the last one added acts on a point first.
 */
#include "engine/core/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    const double rx = (static_cast<double>(t.a) * x + static_cast<double>(t.c) * y) + static_cast<double>(t.tx);
    const double ry = (static_cast<double>(t.b) * x + static_cast<double>(t.d) * y) + static_cast<double>(t.ty);
    return Vec2(static_cast<float>(rx), static_cast<float>(ry));
}

Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t) {
    return Size(t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height);
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float top = rect.getMinY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMaxY();

    const Vec2 p1 = PointApplyAffineTransform(Vec2(left, top), t);
    const Vec2 p2 = PointApplyAffineTransform(Vec2(right, top), t);
    const Vec2 p3 = PointApplyAffineTransform(Vec2(left, bottom), t);
    const Vec2 p4 = PointApplyAffineTransform(Vec2(right, bottom), t);

    // A rotation or a negative scale changes which corner is the extreme one, so all four are
    // compared. A quarter turn takes the rectangle at (0, 0) of size 2 by 1 to x -1..0 and y 0..2.
    const float minX = std::min({p1.x, p2.x, p3.x, p4.x});
    const float maxX = std::max({p1.x, p2.x, p3.x, p4.x});
    const float minY = std::min({p1.y, p2.y, p3.y, p4.y});
    const float maxY = std::max({p1.y, p2.y, p3.y, p4.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    // The offset passes through the linear part: under a scale of 2, a tx of 3 moves the result by
    // 6.
    return AffineTransform{t.a, t.b, t.c, t.d, t.a * tx + t.c * ty + t.tx, t.b * tx + t.d * ty + t.ty};
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy) {
    return AffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);  // float overloads: sinf / cosf
    const float c = std::cos(angle);
    // Equals AffineTransformConcat of {c, s, -s, c, 0, 0} with t.
    return AffineTransform{c * t.a + s * t.c, c * t.b + s * t.d, c * t.c - s * t.a, c * t.d - s * t.b, t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // Order matters: scaling by 2 and then moving by 3 gives tx = 3, while the reverse order gives
    // tx = 6.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // A zero determinant makes k infinite, and infinities or NaN then spread into the result, so t
    // must be invertible.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    // The last two values cancel the translation: a scale of 2 with tx = 6 has k = 0.25 and yields
    // a scale of 0.5 with tx = -3.
    return AffineTransform{
        k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

AffineTransform GLToCGAffine(const Mat4& m) {
    AffineTransform t;
    GLToCGAffine(m.m, &t);
    return t;
}

void GLToCGAffine(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

Mat4 CGAffineToGL(const AffineTransform& t) {
    Mat4 m;
    CGAffineToGL(t, m.m);
    return m;
}

void CGAffineToGL(const AffineTransform& t, float* m) {
    // Together with the lines below this writes all 16 elements, so m may arrive uninitialised.
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t.a;
    m[4] = t.c;
    m[12] = t.tx;
    m[1] = t.b;
    m[5] = t.d;
    m[13] = t.ty;
}

}  // namespace engine

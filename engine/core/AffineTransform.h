#pragma once

// engine::AffineTransform: a 2D affine transform. Maps (x, y) to
// (a·x + c·y + tx, b·x + d·y + ty).

#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/Vec2.h"

namespace engine {

struct AffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

constexpr AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}
constexpr AffineTransform AffineTransformMakeIdentity() { return AffineTransform::IDENTITY; }

// Each component computed in double precision from the widened float inputs:
// (a·x + c·y) + tx and (b·x + d·y) + ty, then converted to float.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// (a·w + c·h, b·w + d·h): the size as a vector, translation ignored.
Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t);
// The bounding rectangle of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);

// Translation in t's space: tx' = a·x + c·y + tx, ty' = b·x + d·y + ty.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// a, b scaled by sx; c, d scaled by sy; translation unchanged.
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// Rotation by angle (radians) in t's space; translation unchanged.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 then t2 (t1 applied first).
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// Exact comparison of the six values.
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// k = 1 / (a·d − b·c); no test for a zero determinant.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Affine part of a Mat4: a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13].
AffineTransform GLToCGAffine(const Mat4& m);
void GLToCGAffine(const float* m, AffineTransform* t);
// The Mat4 of an affine transform: identity with the six values placed as above.
Mat4 CGAffineToGL(const AffineTransform& t);
void CGAffineToGL(const AffineTransform& t, float* m);

}  // namespace engine

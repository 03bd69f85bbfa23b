/*
 * Builds, combines, inverts and applies 4 × 4 transforms. The static builders fill a caller's
 * matrix, the multiply() overloads combine matrices, and the transform functions apply the result
 * to points and directions. In a product the right operand acts first, so translate() followed by
 * scale() on one matrix scales a point before moving it. Scaling and inversion finish through
 * multiply(), while translation has a shorter path of its own.
 */
#include "engine/core/Mat4.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Below this a determinant counts as zero.
constexpr float kTolerance = 2.0e-37f;
// Degrees to radians, single precision.
constexpr float kDegToRad = 0.0174532924f;
// π/2 as a single-precision value, compared in double precision.
constexpr double kPiOver2 = 1.5707963705062866;
// In radians, since it is compared with a remainder of the half-angle.
constexpr double kPerspectiveEpsilon = 1e-6;

}  // namespace

void Mat4::set(const Mat4& other) { std::memcpy(m, other.m, sizeof(m)); }

// The constructor reorders the arguments into columns: the second one, m12, lands in m[4].
void Mat4::set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
               float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

// The source must hold 16 floats and must not overlap m, as memcpy requires.
void Mat4::set(const float* columnMajor) { std::memcpy(m, columnMajor, sizeof(m)); }

void Mat4::setZero() { std::memset(m, 0, sizeof(m)); }

bool Mat4::isIdentity() const { return *this == IDENTITY; }

bool Mat4::operator==(const Mat4& other) const {
    for (int i = 0; i < 16; ++i) {
        // Comparing as floats, not bytes, makes 0.0 equal to -0.0 and a NaN unequal even to
        // itself. There is no tolerance, so isIdentity() is false after the slightest rounding.
        if (m[i] != other.m[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Builders

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    const Vec3 target(targetX, targetY, targetZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis;
    // The z axis points from the target back to the eye, so the view looks down negative z.
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    // The up vector must not be parallel to the viewing direction, or this cross product is zero
    // and gives no axis.
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    // The given up need not be perpendicular to the view; this replaces it with one that is.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The axes fill the rows, not the columns: that is the inverse of the camera's rotation.
    dst->m[0] = xaxis.x;
    dst->m[1] = yaxis.x;
    dst->m[2] = zaxis.x;
    dst->m[3] = 0.0f;

    dst->m[4] = xaxis.y;
    dst->m[5] = yaxis.y;
    dst->m[6] = zaxis.y;
    dst->m[7] = 0.0f;

    dst->m[8] = xaxis.z;
    dst->m[9] = yaxis.z;
    dst->m[10] = zaxis.z;
    dst->m[11] = 0.0f;

    // These offsets send the eye to the origin. With the eye at (0, 0, 5) looking at the origin,
    // m[14] is -5 and the target lands at z = -5.
    dst->m[12] = -xaxis.dot(eye);
    dst->m[13] = -yaxis.dot(eye);
    dst->m[14] = -zaxis.dot(eye);
    dst->m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst) {
    const float halfAngle = fieldOfView * kDegToRad * 0.5f;
    const double theta = static_cast<double>(halfAngle);
    // The tangent is zero or unbounded at these angles, so there is no usable factor. For 180
    // degrees the half-angle rounds to exactly kPiOver2 and the remainder is 0.
    if (std::fabs(std::fmod(theta, kPiOver2)) < kPerspectiveEpsilon) return;

    const float fn = 1.0f / (zFarPlane - zNearPlane);
    const float factor = 1.0f / static_cast<float>(std::tan(theta));

    // Cleared after the early return, so a rejected angle leaves dst alone. It also leaves m[15]
    // at 0, which makes the resulting w just -z.
    dst->setZero();
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    // Together with m[14] this maps the near plane to -1 and the far plane to 1 after division by
    // w. For near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 gives (2 - 3) / 1 = -1, and z =
    // -3 gives (6 - 3) / 3 = 1.
    dst->m[10] = (-(zFarPlane + zNearPlane)) * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
    dst->setZero();
    // Opposite bounds must differ, as their differences are divisors. For left 0 and right 800,
    // m[0] is 2/800 and m[12] is -1, so x = 0 maps to -1 and x = 800 to 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    *dst = IDENTITY;
    dst->m[5] = c;
    // A positive quarter turn takes +y to +z.
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    *dst = IDENTITY;
    dst->m[0] = c;
    // The signs are mirrored against the X and Z rotations: a positive quarter turn takes +z to
    // +x, and so +x to -z.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    *dst = IDENTITY;
    dst->m[0] = c;
    // A positive quarter turn takes +x to +y.
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createTranslation(const Vec3& t, Mat4* dst) { createTranslation(t.x, t.y, t.z, dst); }

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

void Mat4::createScale(const Vec3& s, Mat4* dst) { createScale(s.x, s.y, s.z, dst); }

// ---------------------------------------------------------------------------
// Inversion

float Mat4::determinant() const {
    // The a values are the 2 × 2 minors of the first two columns, the b values those of the last
    // two. The sum pairs minors that use complementary rows. For a diagonal of 2, 3, 4, 1, a0 is
    // 6, b5 is 4 and the result is 24.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

bool Mat4::inverse() {
    // The same minors as in determinant(), kept here because the adjugate needs them too.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // Checked before anything is written. It also keeps 1 / det within float range, at about 5e36
    // at most.
    if (std::fabs(det) <= kTolerance) return false;

    // The adjugate (transposed cofactor matrix).
    Mat4 adj;
    // Built in a separate matrix because later entries still read the original elements. For a
    // diagonal of 2, 3, 4, 1, this entry is 3 × 4 = 12, and dividing by the determinant 24 gives
    // 0.5, the inverse of 2.
    adj.m[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adj.m[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adj.m[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adj.m[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;

    adj.m[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adj.m[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adj.m[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adj.m[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;

    adj.m[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adj.m[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adj.m[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adj.m[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;

    adj.m[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adj.m[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adj.m[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adj.m[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    multiply(adj, 1.0f / det, this);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 copy(*this);
    // The result is dropped, so a caller that must detect a singular matrix has to call inverse()
    // itself.
    copy.inverse();
    return copy;
}

void Mat4::transpose() {
    // Without the copy, m[1] would be overwritten by m[4] before m[4] could take its old value.
    const Mat4 src(*this);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) m[c * 4 + r] = src.m[r * 4 + c];
    }
}

// ---------------------------------------------------------------------------
// Products

void Mat4::multiply(const Mat4& other) { multiply(*this, other, this); }

void Mat4::multiply(float scalar) { multiply(*this, scalar, this); }

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // Read both operands completely before writing, so dst may alias either.
    float a[16];
    float b[16];
    std::memcpy(a, m1.m, sizeof(a));
    std::memcpy(b, m2.m, sizeof(b));
    float out[16];
    // Column j of dst = a.col0·b[4j] + a.col1·b[4j+1] + a.col2·b[4j+2] + a.col3·b[4j+3],
    // computed four floats (one column) at a time.
    for (int j = 0; j < 4; ++j) {
        const float b0 = b[4 * j + 0];
        const float b1 = b[4 * j + 1];
        const float b2 = b[4 * j + 2];
        const float b3 = b[4 * j + 3];
        for (int r = 0; r < 4; ++r) {
            // With a translation by 5 in a and a scale by 2 in b, out[0] is 2 and out[12] stays 5.
            out[4 * j + r] = a[r] * b0 + a[4 + r] * b1 + a[8 + r] * b2 + a[12 + r] * b3;
        }
    }
    std::memcpy(dst->m, out, sizeof(out));
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    for (int i = 0; i < 16; ++i) dst->m[i] = mat.m[i] * scalar;
}

void Mat4::translate(float x, float y, float z) { translate(x, y, z, this); }

void Mat4::translate(const Vec3& t) { translate(t.x, t.y, t.z, this); }

void Mat4::translate(float x, float y, float z, Mat4* dst) const {
    // The product with a translation keeps the first three columns and only
    // rewrites the last; every node's transform takes two of these a frame, so
    // the full product's 64 multiplies are skipped. The last column is summed
    // in the same order as the full product, so the result is the same bits.
    const float* a = m;
    float column[4];
    // The offset passes through the existing axes: on a matrix that scales by 2, translating x by
    // 3 adds 6 to m[12].
    for (int r = 0; r < 4; ++r) column[r] = a[r] * x + a[4 + r] * y + a[8 + r] * z + a[12 + r];
    // Copies the first three columns; skipped in place, since memcpy must not be given overlapping
    // ranges.
    if (dst != this) std::memcpy(dst->m, m, 12 * sizeof(float));
    std::memcpy(dst->m + 12, column, sizeof(column));
}

void Mat4::scale(float x, float y, float z) {
    Mat4 s;
    createScale(x, y, z, &s);
    // With the scale on the right, the first three columns are scaled and the translation column
    // stays as it was.
    multiply(s);
}

void Mat4::scale(float s) { scale(s, s, s); }

// ---------------------------------------------------------------------------
// Transforms

void Mat4::transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const { transformVector(point.x, point.y, point.z, 1.0f, dst); }

void Mat4::transformVector(Vec3* vector) const { transformVector(vector->x, vector->y, vector->z, 0.0f, vector); }

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

// The coordinates come by value, so the in-place overloads can pass their own vector as dst. The w
// argument weights the translation column: with m[12] = 5 and no rotation, x = 2 becomes 7 for w =
// 1 and stays 2 for w = 0. The fourth row is not computed, so a perspective result needs the Vec4
// overload.
void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
}

void Mat4::transformVector(Vec4* vector) const { transformVector(*vector, vector); }

void Mat4::transformVector(const Vec4& v, Vec4* dst) const {
    const float x = v.x;
    const float y = v.y;
    const float z = v.z;
    const float w = v.w;
    float out[4];
    // All four rows are summed before dst is written, because the in-place overload passes one
    // vector as both v and dst.
    for (int r = 0; r < 4; ++r) out[r] = x * m[r] + y * m[4 + r] + z * m[8 + r] + w * m[12 + r];
    dst->x = out[0];
    dst->y = out[1];
    dst->z = out[2];
    dst->w = out[3];
}

}  // namespace engine

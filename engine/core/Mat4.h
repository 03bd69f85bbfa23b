#pragma once

// engine::Mat4: a 4 × 4 float matrix.
//
// Column-major: element (row r, column c) is m[c * 4 + r]; m[0..3] is the
// first column, m[12], m[13], m[14] hold the translation and m[15] is the
// homogeneous corner. The 16 values are handed to GL as stored. Products
// multiply on the right: a.multiply(b) makes a = a × b, and a point p is
// transformed as M × p.

#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"

namespace engine {

class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4()
        : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    // Sixteen values given row by row: mRC is row R, column C (stored at
    // m[C * 4 + R]).
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                   float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    constexpr Mat4(const Mat4&) = default;
    constexpr Mat4& operator=(const Mat4&) = default;

    // Copies all 16 values.
    void set(const Mat4& other);
    // Sixteen values given row by row, as in the constructor.
    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    // Sixteen values in storage (column-major) order.
    void set(const float* columnMajor);
    void setZero();
    bool isIdentity() const;

    // --- Builders (all write the whole of *dst) ---

    // View matrix looking from eye towards target with the given up vector.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, Mat4* dst);
    // Field of view in degrees. Leaves dst untouched when the half-angle is
    // (within 1e-6) a multiple of 90 degrees, which includes fov 0 and 180.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                            float zFarPlane, Mat4* dst);
    // Rotations about an axis; angles in radians, cos and sin in double
    // precision converted to float.
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    // Identity with m[12], m[13], m[14] = x, y, z.
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& t, Mat4* dst);
    // Identity with m[0], m[5], m[10] = x, y, z.
    static void createScale(float x, float y, float z, Mat4* dst);
    static void createScale(const Vec3& s, Mat4* dst);

    // --- Inversion ---

    // Determinant by 2 × 2 minors.
    float determinant() const;
    // In place; returns false and leaves the matrix unchanged when
    // |determinant| ≤ 2.0e-37.
    bool inverse();
    // A copy on which inverse() ran (unchanged copy when singular).
    Mat4 getInversed() const;

    void transpose();

    // --- Products ---

    // this = this × other.
    void multiply(const Mat4& other);
    // this = every element times scalar.
    void multiply(float scalar);
    // dst = m1 × m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // dst = every element of m times scalar; dst may be &m.
    static void multiply(const Mat4& m, float scalar, Mat4* dst);

    // this = this × T(x, y, z).
    void translate(float x, float y, float z);
    void translate(const Vec3& t);
    // dst = this × T(x, y, z).
    void translate(float x, float y, float z, Mat4* dst) const;
    // this = this × S(x, y, z).
    void scale(float x, float y, float z);
    void scale(float s);

    // --- Transforms (no division by w) ---

    // In place, with w = 1; the result's w is dropped.
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;
    // With w = 0 (directions: translation ignored).
    void transformVector(Vec3* vector) const;
    void transformVector(const Vec3& vector, Vec3* dst) const;
    // dst = first three rows of this × (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // All four rows.
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;

    Mat4 operator*(const Mat4& other) const {
        Mat4 r;
        multiply(*this, other, &r);
        return r;
    }
    Mat4& operator*=(const Mat4& other) {
        multiply(other);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const {
        Vec4 r;
        transformVector(v, &r);
        return r;
    }
    // Exact comparison of all 16 values.
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;
};

// Compile-time data: usable from static initialisers of any file.
inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace engine

/*
 * A plain value of four floats that can be built, set and compared exactly, with no arithmetic of
 * its own.
 */
#pragma once

// engine::Vec4: a homogeneous vector.

namespace engine {

class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    // w starts at 0, not 1, so a default vector equals ZERO.
    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr Vec4(const Vec4&) = default;
    constexpr Vec4& operator=(const Vec4&) = default;

    void set(float xx, float yy, float zz, float ww);

    // Exact component comparison.
    constexpr bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    // True for a vector holding a NaN, even against itself.
    constexpr bool operator!=(const Vec4& v) const { return !(*this == v); }

    static const Vec4 ZERO;
};

inline constexpr Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace engine

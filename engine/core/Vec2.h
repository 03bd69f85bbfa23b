#pragma once

// engine::Vec2: a 2D point or vector. Plain value type: copied by
// value, no heap use, no virtual functions.

namespace engine {

class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    constexpr Vec2(const Vec2&) = default;
    constexpr Vec2& operator=(const Vec2&) = default;

    constexpr void set(float xx, float yy) {
        x = xx;
        y = yy;
    }

    constexpr Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }

    constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }

    // sqrt(x·x + y·y).
    float length() const;
    // A normalised copy; a zero vector (or one of length below 2.0e-37) and
    // one whose squared length is exactly 1 come back unchanged.
    Vec2 getNormalized() const;
    // In-place form of getNormalized.
    void normalize();

    // Each component differs by strictly less than FLT_EPSILON.
    bool equals(const Vec2& other) const;
    // Tolerant comparison, the same as equals.
    bool operator==(const Vec2& other) const { return equals(other); }
    bool operator!=(const Vec2& other) const { return !equals(other); }

    static const Vec2 ZERO;           // (0, 0)
    static const Vec2 ANCHOR_MIDDLE;  // (0.5, 0.5)
};

inline constexpr Vec2 operator*(float s, const Vec2& v) { return Vec2(v.x * s, v.y * s); }

// Compile-time data: usable from static initialisers of any file.
inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};

}  // namespace engine

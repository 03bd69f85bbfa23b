#pragma once

// engine::Vec3: a 3D position, rotation triple or direction.

namespace engine {

class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    constexpr Vec3(const Vec3&) = default;
    constexpr Vec3& operator=(const Vec3&) = default;

    constexpr void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }

    // x·other.x + y·other.y + z·other.z.
    constexpr float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    // sqrt(x·x + y·y + z·z).
    float length() const;

    // dst = a × b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);
    // dst = a − b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    // In place; a zero vector (or one of length below 2.0e-37) and one whose
    // squared length is exactly 1 stay unchanged.
    void normalize();
    Vec3 getNormalized() const;

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    // Exact component comparison.
    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
};

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};

}  // namespace engine

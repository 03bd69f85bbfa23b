/*
 * Computes length, cross product, difference and normalised forms of 3D float vectors;
 * getNormalized runs normalize on a copy, so both share its early exits.
 */
#include "engine/core/Vec3.h"

#include <cmath>

namespace engine {

float Vec3::length() const { return std::sqrt(z * z + (x * x + y * y)); }

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) {
    // Read everything first so that dst may alias a or b.
    const float x = a.y * b.z - a.z * b.y;
    const float y = a.z * b.x - a.x * b.z;
    const float z = a.x * b.y - a.y * b.x;
    dst->x = x;
    dst->y = y;
    dst->z = z;
}

// dst may alias a or b, because each component is read before it is overwritten.
void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
    dst->x = a.x - b.x;
    dst->y = a.y - b.y;
    dst->z = a.z - b.z;
}

void Vec3::normalize() {
    float n = z * z + (x * x + y * y);
    if (n == 1.0f) return;
    n = std::sqrt(n);
    // For (0, 0, 0) the division below would give infinity, and 0 times infinity is NaN.
    if (n < 2.0e-37f) return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

}  // namespace engine

#include "engine/core/Vec2.h"

#include <cfloat>
#include <cmath>

namespace engine {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

void Vec2::normalize() {
    float n = x * x + y * y;
    // Already unit length.
    if (n == 1.0f) return;
    n = std::sqrt(n);
    // Too close to zero to divide by.
    if (n < 2.0e-37f) return;
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    v.normalize();
    return v;
}

bool Vec2::equals(const Vec2& other) const {
    return std::fabs(x - other.x) < FLT_EPSILON && std::fabs(y - other.y) < FLT_EPSILON;
}

}  // namespace engine

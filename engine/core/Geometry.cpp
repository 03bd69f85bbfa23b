/*
 * Tolerant comparison and overlap tests for sizes and rectangles, done on plain floats without
 * changing either operand. The tolerance is absolute: between values of 1 and above, neighbouring
 * floats already lie at least FLT_EPSILON apart, so there only identical values compare equal.
 */
#include "engine/core/Geometry.h"

#include <cfloat>
#include <cmath>

namespace engine {

bool Size::equals(const Size& other) const {
    return std::fabs(width - other.width) < FLT_EPSILON && std::fabs(height - other.height) < FLT_EPSILON;
}

bool Rect::equals(const Rect& other) const {
    return origin.equals(other.origin) && std::fabs(size.width - other.size.width) < FLT_EPSILON &&
           std::fabs(size.height - other.size.height) < FLT_EPSILON;
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& other) const {
    return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() || getMaxY() < other.getMinY() ||
             other.getMaxY() < getMinY());
}

}  // namespace engine

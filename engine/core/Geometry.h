#pragma once

// engine::Size and engine::Rect. Plain value types.

#include "engine/core/Vec2.h"

namespace engine {

class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size(const Size&) = default;
    constexpr Size& operator=(const Size&) = default;

    constexpr void setSize(float w, float h) {
        width = w;
        height = h;
    }

    constexpr Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    constexpr Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    constexpr Size operator*(float a) const { return Size(width * a, height * a); }

    // Both |width difference| and |height difference| strictly below FLT_EPSILON.
    bool equals(const Size& other) const;
    // Tolerant comparison, the same as equals.
    bool operator==(const Size& other) const { return equals(other); }
    bool operator!=(const Size& other) const { return !equals(other); }

    static const Size ZERO;  // (0, 0)
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
    constexpr Rect(const Rect&) = default;
    constexpr Rect& operator=(const Rect&) = default;

    constexpr void setRect(float x, float y, float w, float h) {
        origin.x = x;
        origin.y = y;
        size.width = w;
        size.height = h;
    }

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    // Origins equal by Vec2::equals, both size components within FLT_EPSILON.
    bool equals(const Rect& other) const;
    bool operator==(const Rect& other) const { return equals(other); }
    bool operator!=(const Rect& other) const { return !equals(other); }

    // minX ≤ x ≤ maxX and minY ≤ y ≤ maxY: the edges are inside.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch intersect.
    bool intersectsRect(const Rect& other) const;

    static const Rect ZERO;  // (0, 0, 0, 0)
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace engine

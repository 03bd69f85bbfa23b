/*
 * Estimates the area a frame's quads fill by clipping each one, as a convex polygon, to a
 * rectangle and summing what is left. A quad's corners lose their z and pass through four
 * half-plane cuts, and the shoelace formula measures the result. Two rectangles steer this: the
 * window, which overdraw() divides by, and the counted part, which quads are clipped to.
 */
#include "engine/render/FillMeter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// One Sutherland-Hodgman step: the part of the polygon on the inner side
// of an axis-aligned line (x or y at `limit`, kept below when `below`).
int clipAgainst(const Vec2* in, int count, Vec2* out, bool onX, float limit, bool below) {
    auto inside = [&](const Vec2& p) {
        const float value = onX ? p.x : p.y;
        return below ? value <= limit : value >= limit;
    };
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const Vec2& from = in[i];
        // The last corner's edge wraps round to the first, so the polygon need not repeat it.
        const Vec2& to = in[(i + 1) % count];
        const bool fromIn = inside(from);
        const bool toIn = inside(to);
        if (fromIn) out[written++] = from;
        if (fromIn != toIn) {
            const float a = onX ? from.x : from.y;
            const float b = onX ? to.x : to.y;
            // The ends lie on different sides of the line, so b - a is not zero. With limit 10, a
            // 4 and b 16, t is 6 / 12 = 0.5.
            const float t = (limit - a) / (b - a);
            out[written++] = Vec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        }
    }
    return written;
}

// The part of a that lies in b; empty (of no size) when none does.
Rect intersection(const Rect& a, const Rect& b) {
    const float minX = std::max(a.getMinX(), b.getMinX());
    const float minY = std::max(a.getMinY(), b.getMinY());
    const float maxX = std::min(a.getMaxX(), b.getMaxX());
    const float maxY = std::min(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, std::max(maxX - minX, 0.0f), std::max(maxY - minY, 0.0f));
}

}  // namespace

double FillMeter::clippedArea(const Vec2* corners, int count, const Rect& window) {
    // Each of the four cuts adds at most one corner to a convex polygon.
    constexpr int kMaxCorners = 8;
    if (count < 3 || count > kMaxCorners - 4) return 0.0;
    Vec2 a[kMaxCorners];
    Vec2 b[kMaxCorners];
    for (int i = 0; i < count; ++i) a[i] = corners[i];
    // The cuts swap buffers, a to b and back, so after an even number of them the result is in a,
    // where the sum below reads it.
    count = clipAgainst(a, count, b, true, window.getMinX(), false);
    count = clipAgainst(b, count, a, true, window.getMaxX(), true);
    count = clipAgainst(a, count, b, false, window.getMinY(), false);
    count = clipAgainst(b, count, a, false, window.getMaxY(), true);
    double twice = 0.0;
    for (int i = 0; i < count; ++i) {
        const Vec2& p = a[i];
        const Vec2& q = a[(i + 1) % count];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    // The sign of the sum tells the winding, which does not matter here. A 2 × 2 square sums to
    // ±8, giving 4.
    return std::fabs(twice) / 2.0;
}

void FillMeter::addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    const Vec2 corners[4] = {Vec2(a.x, a.y), Vec2(b.x, b.y), Vec2(c.x, c.y), Vec2(d.x, d.y)};
    _area += clippedArea(corners, 4, _counted);
}

// Cuts against the whole window, not the last counted part, so a later call can widen the part
// again.
void FillMeter::setDrawnPart(const Rect& part) { _counted = intersection(part, _window); }

double FillMeter::overdraw() const {
    const double window = static_cast<double>(_window.size.width) * _window.size.height;
    return window > 0.0 ? _area / window : 0.0;
}

void FillMeter::addQuadWithin(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Rect& part) {
    const Rect within = intersection(part, _counted);
    if (!(within.size.width > 0.0f && within.size.height > 0.0f)) return;
    const Vec2 corners[4] = {Vec2(a.x, a.y), Vec2(b.x, b.y), Vec2(c.x, c.y), Vec2(d.x, d.y)};
    _area += clippedArea(corners, 4, within);
}

}  // namespace engine

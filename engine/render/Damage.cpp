#include "engine/render/Damage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/render/GLProgram.h"
#include "engine/render/Quad.h"

namespace engine {

namespace {

// A vertex this far from z 0 after the transform is taken as off the plane.
constexpr float kFlatDepth = 1e-3f;

void include(const Rect& add, bool& any, float& minX, float& minY, float& maxX, float& maxY) {
    if (!(add.size.width > 0.0f && add.size.height > 0.0f)) return;
    if (!any) {
        minX = add.getMinX();
        minY = add.getMinY();
        maxX = add.getMaxX();
        maxY = add.getMaxY();
        any = true;
        return;
    }
    minX = std::min(minX, add.getMinX());
    minY = std::min(minY, add.getMinY());
    maxX = std::max(maxX, add.getMaxX());
    maxY = std::max(maxY, add.getMaxY());
}

}  // namespace

bool changedArea(const FramePrint& shown, const FramePrint& next, Rect& area) {
    if (shown.frame != next.frame) return false;
    const auto same = [](const CommandPrint& a, const CommandPrint& b) {
        return a.digest == b.digest && a.wholeWindow == b.wholeWindow;
    };
    // The commands the two frames begin and end with alike draw alike
    // wherever the commands between them do not reach.
    const std::vector<CommandPrint>& before = shown.commands;
    const std::vector<CommandPrint>& now = next.commands;
    std::size_t head = 0;
    while (head < before.size() && head < now.size() && same(before[head], now[head])) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           same(before[before.size() - 1 - tail], now[now.size() - 1 - tail])) {
        ++tail;
    }
    const std::size_t beforeEnd = before.size() - tail;
    const std::size_t nowEnd = now.size() - tail;

    bool any = false;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    if (beforeEnd - head == nowEnd - head) {
        // As many between: each taken with the one in its place.
        for (std::size_t i = head; i < nowEnd; ++i) {
            if (before[i].wholeWindow != now[i].wholeWindow) return false;
            if (before[i].digest == now[i].digest) continue;
            if (now[i].wholeWindow) return false;
            include(before[i].area, any, minX, minY, maxX, maxY);
            include(now[i].area, any, minX, minY, maxX, maxY);
        }
    } else {
        // Commands came or went: every one between counts as changed, and
        // one that reaches the whole window changes it all.
        for (std::size_t i = head; i < beforeEnd; ++i) {
            if (before[i].wholeWindow) return false;
            include(before[i].area, any, minX, minY, maxX, maxY);
        }
        for (std::size_t i = head; i < nowEnd; ++i) {
            if (now[i].wholeWindow) return false;
            include(now[i].area, any, minX, minY, maxX, maxY);
        }
    }
    if (!any) return false;
    area = Rect(minX, minY, maxX - minX, maxY - minY);
    return true;
}

bool placesByModelView(const GLProgram* program) {
    const std::uint8_t flags = program != nullptr ? program->getBuiltinFlags() : 0;
    return (flags & (GLProgram::BUILTIN_USES_MV | GLProgram::BUILTIN_USES_MVP)) != 0;
}

Mat4 placement(const GLProgram* program, const Mat4& modelView) {
    return placesByModelView(program) ? modelView : Mat4::IDENTITY;
}

namespace {
// Four floats worked on at once (the compiler's generic vectors); each lane
// is computed with the same operations in the same order as its scalar form.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

void widen(const Vec3& point, Vec3& low, Vec3& high) {
    low.x = std::min(low.x, point.x);
    low.y = std::min(low.y, point.y);
    low.z = std::min(low.z, point.z);
    high.x = std::max(high.x, point.x);
    high.y = std::max(high.y, point.y);
    high.z = std::max(high.z, point.z);
}

// The box of every vertex of the quads (count > 0).
void boxOfVertices(const Quad* quads, std::size_t count, Vec3& low, Vec3& high) {
    low = quads[0].tl.position;
    high = low;
    for (std::size_t i = 0; i < count; ++i) {
        widen(quads[i].tl.position, low, high);
        widen(quads[i].bl.position, low, high);
        widen(quads[i].tr.position, low, high);
        widen(quads[i].br.position, low, high);
    }
}

// The four corners (x0 or x1, y0 or y1, z) through the model-view, as
// Mat4::transformPoint computes each: false when one leaves the z 0 plane
// or is not finite; else the box of them joins the bounds.
bool addCorners(const float* m, const Lanes& xs, const Lanes& ys, float z, Lanes& minX, Lanes& minY, Lanes& maxX,
                Lanes& maxY) {
    const Lanes px = xs * m[0] + ys * m[4] + z * m[8] + 1.0f * m[12];
    const Lanes py = xs * m[1] + ys * m[5] + z * m[9] + 1.0f * m[13];
    const Lanes pz = xs * m[2] + ys * m[6] + z * m[10] + 1.0f * m[14];
    const Lanes big = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    const Lanes flat = {kFlatDepth, kFlatDepth, kFlatDepth, kFlatDepth};
    const Lanes signless = {-0.0f, -0.0f, -0.0f, -0.0f};
    const auto magnitude = [&](const Lanes& v) {
        return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & ~reinterpret_cast<LaneMask>(signless));
    };
    // NaN fails every comparison, infinity the one with FLT_MAX.
    const LaneMask fine = (magnitude(pz) <= flat) & (magnitude(px) <= big) & (magnitude(py) <= big);
    if (!(fine[0] && fine[1] && fine[2] && fine[3])) return false;
    minX = px < minX ? px : minX;
    minY = py < minY ? py : minY;
    maxX = px > maxX ? px : maxX;
    maxY = py > maxY ? py : maxY;
    return true;
}

float least(const Lanes& v) { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); }
float most(const Lanes& v) { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); }
}  // namespace

bool quadBounds(const Quad* quads, std::size_t count, const Mat4& modelView, Rect& bounds) {
    if (quads == nullptr || count == 0) {
        bounds = Rect();
        return true;
    }
    const float* m = modelView.m;
    // A perspective row would move the points off their affine places.
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) return false;
    // The local box of every vertex, then the box of its corners moved to
    // world space: a transform of a box holds the transforms of the points
    // within it. Every frame asks this of every quad command.
    Vec3 low;
    Vec3 high;
    boxOfVertices(quads, count, low, high);
    const Lanes xs = {low.x, high.x, low.x, high.x};
    const Lanes ys = {low.y, low.y, high.y, high.y};
    Lanes minX = {INFINITY, INFINITY, INFINITY, INFINITY};
    Lanes minY = minX;
    Lanes maxX = -minX;
    Lanes maxY = -minX;
    if (!addCorners(m, xs, ys, low.z, minX, minY, maxX, maxY)) return false;
    // A flat box (all at one depth, as quads mostly are) has four corners.
    if (high.z != low.z && !addCorners(m, xs, ys, high.z, minX, minY, maxX, maxY)) return false;
    const float left = least(minX);
    const float bottom = least(minY);
    bounds = Rect(left, bottom, most(maxX) - left, most(maxY) - bottom);
    return true;
}

bool worldQuadBounds(const Quad* quads, std::size_t count, Rect& bounds) {
    if (quads == nullptr || count == 0) {
        bounds = Rect();
        return true;
    }
    Vec3 low;
    Vec3 high;
    boxOfVertices(quads, count, low, high);
    return flatBoxBounds(low, high, bounds);
}

bool flatBoxBounds(const Vec3& low, const Vec3& high, Rect& bounds) {
    if (!(std::fabs(low.z) <= kFlatDepth && std::fabs(high.z) <= kFlatDepth)) return false;
    if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) || !std::isfinite(high.y)) {
        return false;
    }
    bounds = Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    return true;
}

bool worldBounds(const Rect& local, const Mat4& modelView, Rect& bounds) {
    Quad quad{};
    quad.bl.position = Vec3(local.getMinX(), local.getMinY(), 0.0f);
    quad.br.position = Vec3(local.getMaxX(), local.getMinY(), 0.0f);
    quad.tl.position = Vec3(local.getMinX(), local.getMaxY(), 0.0f);
    quad.tr.position = Vec3(local.getMaxX(), local.getMaxY(), 0.0f);
    return quadBounds(&quad, 1, modelView, bounds);
}

bool worthDrawingInPart(const PixelBox& part, int surfaceWidth, int surfaceHeight, bool cleared) {
    if (part == PixelBox{0, 0, surfaceWidth, surfaceHeight}) return false;
    if (!cleared) return true;
    const long long partArea = static_cast<long long>(part.width) * part.height;
    const long long surfaceArea = static_cast<long long>(surfaceWidth) * surfaceHeight;
    return 2 * partArea <= surfaceArea;
}

PixelBox pixelsOf(const Rect& world, float scaleX, float scaleY, const Vec2& viewportOrigin, int surfaceWidth,
                  int surfaceHeight) {
    const double left = std::floor(static_cast<double>(world.getMinX()) * scaleX + viewportOrigin.x) - 1.0;
    const double bottom = std::floor(static_cast<double>(world.getMinY()) * scaleY + viewportOrigin.y) - 1.0;
    const double right = std::ceil(static_cast<double>(world.getMaxX()) * scaleX + viewportOrigin.x) + 1.0;
    const double top = std::ceil(static_cast<double>(world.getMaxY()) * scaleY + viewportOrigin.y) + 1.0;
    PixelBox box;
    const double x0 = std::clamp(left, 0.0, static_cast<double>(surfaceWidth));
    const double y0 = std::clamp(bottom, 0.0, static_cast<double>(surfaceHeight));
    const double x1 = std::clamp(right, 0.0, static_cast<double>(surfaceWidth));
    const double y1 = std::clamp(top, 0.0, static_cast<double>(surfaceHeight));
    box.x = static_cast<int>(x0);
    box.y = static_cast<int>(y0);
    box.width = static_cast<int>(std::max(x1 - x0, 0.0));
    box.height = static_cast<int>(std::max(y1 - y0, 0.0));
    return box;
}

}  // namespace engine

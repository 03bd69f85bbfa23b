#include "engine/render/Occlusion.h"

#include <algorithm>

#include "engine/render/Quad.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

struct Extent {
    Rect area;           // in world space
    bool exact = false;  // the command paints the whole rectangle (one axis-aligned quad)
};

Vec3 toWorld(const Mat4& m, const Vec3& p) {
    return Vec3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

// The rectangle a quad command's quads lie in; false when one is off the
// z = 0 plane (a perspective projection would move it).
bool quadExtent(const QuadCommand& command, Extent* out) {
    const Quad* quads = command.getQuads();
    const ssize_t count = quads ? command.getQuadCount() : 0;
    if (count <= 0) {
        out->area = Rect();
        return true;
    }
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    Vec3 corners[4];
    for (ssize_t i = 0; i < count; ++i) {
        const Quad& quad = quads[i];
        const Vec3* from[4] = {&quad.bl.position, &quad.br.position, &quad.tr.position, &quad.tl.position};
        for (int k = 0; k < 4; ++k) {
            const Vec3 p = toWorld(command.getModelView(), *from[k]);
            if (p.z != 0.0f) return false;
            if (i == 0 && k == 0) {
                minX = maxX = p.x;
                minY = maxY = p.y;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            if (count == 1) corners[k] = p;
        }
    }
    out->area = Rect(minX, minY, maxX - minX, maxY - minY);
    // One quad whose corners are its rectangle's: bl, br, tr, tl.
    out->exact = count == 1 && corners[0].x == minX && corners[0].y == minY && corners[1].x == maxX &&
                 corners[1].y == minY && corners[2].x == maxX && corners[2].y == maxY && corners[3].x == minX &&
                 corners[3].y == maxY;
    return true;
}

bool extentOf(const RenderCommand& command, Extent* out) {
    switch (command.getType()) {
        case RenderCommand::Type::QUAD: return quadExtent(static_cast<const QuadCommand&>(command), out);
        case RenderCommand::Type::CUSTOM:
            if (!command.hasDrawnArea()) return false;
            out->area = command.getDrawnArea();
            out->exact = true;
            return true;
        default: return false;
    }
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

// The part of the rectangle on the window; false when there is none.
bool onWindow(const Rect& area, const Rect& window, Rect* out) {
    const float minX = std::max(area.getMinX(), window.getMinX());
    const float maxX = std::min(area.getMaxX(), window.getMaxX());
    const float minY = std::max(area.getMinY(), window.getMinY());
    const float maxY = std::min(area.getMaxY(), window.getMaxY());
    if (!(minX < maxX && minY < maxY)) return false;
    *out = Rect(minX, minY, maxX - minX, maxY - minY);
    return true;
}

}  // namespace

void findHiddenCommands(const RenderQueue& queue, const Rect& window, std::vector<char>* hidden) {
    enum : char { kSeen = 0, kOffWindow = 1, kCovered = 2 };
    const std::size_t size = queue.size();
    hidden->assign(size, kSeen);
    // The leading run of plain draws, by kind alone: reading every draw's
    // quads here would cost a cache miss a sprite.
    std::size_t run = 0;
    for (; run < size; ++run) {
        const RenderCommand* command = queue.at(run);
        if (command == nullptr) break;
        const RenderCommand::Type type = command->getType();
        if (type != RenderCommand::Type::QUAD && !(type == RenderCommand::Type::CUSTOM && command->hasDrawnArea())) {
            break;
        }
    }
    // From the last plain draw back: each is hidden when off the window or
    // inside the visible part of a later opaque one.
    std::vector<Rect> covers;
    for (std::size_t i = run; i-- > 0;) {
        const RenderCommand* command = queue.at(i);
        // Nothing later covers anything yet, and its node has placed it on
        // the window: seen, whatever its quads.
        if (covers.empty() && !command->isOpaque() && command->isWindowChecked()) continue;
        Extent extent;
        if (!extentOf(*command, &extent)) {
            // Off the window's plane (a depth it writes may stop later
            // draws): what came after it covers nothing before it, nor
            // anything at all. Off the window stays off the window.
            for (std::size_t j = i + 1; j < run; ++j) {
                if ((*hidden)[j] == kCovered) (*hidden)[j] = kSeen;
            }
            covers.clear();
            continue;
        }
        Rect visible;
        if (!onWindow(extent.area, window, &visible)) {
            (*hidden)[i] = kOffWindow;
            continue;
        }
        if (std::any_of(covers.begin(), covers.end(), [&](const Rect& cover) { return contains(cover, visible); })) {
            (*hidden)[i] = kCovered;
            continue;
        }
        if (extent.exact && command->isOpaque()) covers.push_back(visible);
    }
}

}  // namespace engine

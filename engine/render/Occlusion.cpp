#include "engine/render/Occlusion.h"

#include <algorithm>

#include "engine/render/CustomCommand.h"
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

// A command drawn in more parts than this is drawn whole: each part is two
// more triangles to set up, and a few cover the common cases (a backdrop
// round a picture, a pop-up's shade round its panel).
constexpr std::size_t kMaxParts = 8;
// How far inside a cover's edge a part may stop: far more than any
// rounding of positions to pixels, so a pixel the part leaves out is one
// the cover surely paints.
constexpr float kCoverMargin = 1.0f;

// A quad command in parts is drawn once a part, each under a scissor box:
// a draw more a part, worth it only for what it leaves out. Less than this
// share of the window a part and the command is drawn whole.
constexpr float kLeastLeftOutAPart = 1.0f / 128.0f;

// A custom command that draws its flat area in parts itself.
bool canDrawInParts(const RenderCommand& command) {
    return command.getType() == RenderCommand::Type::CUSTOM && command.hasDrawnArea() &&
           static_cast<const CustomCommand&>(command).drawParts != nullptr;
}

float areaOf(const Rect& rect) { return rect.size.width * rect.size.height; }

// Whether scissor boxes for the parts pay for their draws.
bool leavesOutEnough(const Rect& visible, const std::vector<Rect>& parts, const Rect& window) {
    float shown = 0.0f;
    for (const Rect& part : parts) shown += areaOf(part);
    return areaOf(visible) - shown >= kLeastLeftOutAPart * areaOf(window) * static_cast<float>(parts.size());
}

// A quad command's part as its scissor box: the sides on the edge of what
// it shows reach out to the window's (it draws nothing beyond its own
// rectangle, and a box there must not cut a pixel its edge half covers).
// What is left are the covers' edges, a point inside each: a box's edge
// rounds to the nearest pixel edge and still stops inside the cover, and
// two parts that share an edge share it in pixels.
Rect scissorBox(const Rect& part, const Rect& visible, const Rect& window) {
    const float minX = part.getMinX() == visible.getMinX() ? window.getMinX() : part.getMinX();
    const float maxX = part.getMaxX() == visible.getMaxX() ? window.getMaxX() : part.getMaxX();
    const float minY = part.getMinY() == visible.getMinY() ? window.getMinY() : part.getMinY();
    const float maxY = part.getMaxY() == visible.getMaxY() ? window.getMaxY() : part.getMaxY();
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The cover less its margin on the sides inside the window (past the
// window's edge nothing is drawn anyway).
Rect shrunkCover(const Rect& cover, const Rect& window) {
    const float minX = cover.getMinX() > window.getMinX() ? cover.getMinX() + kCoverMargin : cover.getMinX();
    const float maxX = cover.getMaxX() < window.getMaxX() ? cover.getMaxX() - kCoverMargin : cover.getMaxX();
    const float minY = cover.getMinY() > window.getMinY() ? cover.getMinY() + kCoverMargin : cover.getMinY();
    const float maxY = cover.getMaxY() < window.getMaxY() ? cover.getMaxY() - kCoverMargin : cover.getMaxY();
    return Rect(minX, minY, std::max(maxX - minX, 0.0f), std::max(maxY - minY, 0.0f));
}

// Appends what of the piece lies outside the hole: up to four rectangles
// (below, above, then left and right within the hole's band), edges shared
// exactly so that no pixel is drawn twice. False when they do not meet.
bool subtract(const Rect& piece, const Rect& hole, std::vector<Rect>* out) {
    const float minX = std::max(piece.getMinX(), hole.getMinX());
    const float maxX = std::min(piece.getMaxX(), hole.getMaxX());
    const float minY = std::max(piece.getMinY(), hole.getMinY());
    const float maxY = std::min(piece.getMaxY(), hole.getMaxY());
    if (!(minX < maxX && minY < maxY)) {
        out->push_back(piece);
        return false;
    }
    auto add = [out](float x0, float y0, float x1, float y1) {
        if (x0 < x1 && y0 < y1) out->push_back(Rect(x0, y0, x1 - x0, y1 - y0));
    };
    add(piece.getMinX(), piece.getMinY(), piece.getMaxX(), minY);
    add(piece.getMinX(), maxY, piece.getMaxX(), piece.getMaxY());
    add(piece.getMinX(), minY, minX, maxY);
    add(maxX, minY, piece.getMaxX(), maxY);
    return true;
}

// The visible rectangle less the covers, into parts; false when no cover
// takes anything from it or the parts would be too many.
// next is scratch room, kept by the caller so that a frame's many draws
// under covers allocate nothing each.
bool partsInView(const Rect& visible, const std::vector<Rect>& covers, const Rect& window, std::vector<Rect>* parts,
                 std::vector<Rect>& next) {
    parts->assign(1, visible);
    bool cut = false;
    for (const Rect& cover : covers) {
        const Rect hole = shrunkCover(cover, window);
        next.clear();
        bool met = false;
        for (const Rect& piece : *parts) met = subtract(piece, hole, &next) || met;
        if (!met || next.size() > kMaxParts) continue;
        cut = true;
        parts->swap(next);
    }
    return cut;
}

bool canStack(const RenderCommand* command) {
    return command != nullptr && canDrawInParts(*command) &&
           static_cast<const CustomCommand*>(command)->drawStackedParts != nullptr;
}

// What the command shows: its parts when it has them, else its drawn area
// on the window.
void shownAreas(std::size_t index, const RenderCommand& command, const Rect& window,
                const std::vector<VisiblePart>& parts, std::vector<Rect>* out) {
    out->clear();
    for (const VisiblePart& part : parts) {
        if (part.command == index) out->push_back(part.area);
    }
    Rect whole;
    if (out->empty() && onWindow(command.getDrawnArea(), window, &whole)) out->push_back(whole);
}

// Beyond this many rectangles for one of a pair the shades are drawn each
// on its own.
constexpr std::size_t kMaxStackedParts = 3 * kMaxParts;
// Flat layers a later one may be stacked on at once, the latest kept.
constexpr std::size_t kMaxLowers = 4;

// The pieces less every rectangle of the holes, exactly (no margin: both
// sides are drawn by these same two layers); false once they would be too
// many, before they can multiply further.
bool subtractAll(std::vector<Rect> pieces, const std::vector<Rect>& holes, std::vector<Rect>* out) {
    std::vector<Rect> next;
    for (const Rect& hole : holes) {
        next.clear();
        for (const Rect& piece : pieces) subtract(piece, hole, &next);
        if (next.size() > kMaxStackedParts) return false;
        pieces.swap(next);
    }
    *out = std::move(pieces);
    return true;
}

bool overlap(const Rect& a, const Rect& b, Rect* out) {
    const float minX = std::max(a.getMinX(), b.getMinX());
    const float maxX = std::min(a.getMaxX(), b.getMaxX());
    const float minY = std::max(a.getMinY(), b.getMinY());
    const float maxY = std::min(a.getMaxY(), b.getMaxY());
    if (!(minX < maxX && minY < maxY)) return false;
    *out = Rect(minX, minY, maxX - minX, maxY - minY);
    return true;
}

}  // namespace

void stackFlatShades(const RenderQueue& queue, const Rect& window, std::vector<char>* hidden,
                     std::vector<VisiblePart>* parts) {
    // Only custom commands stack.
    if (queue.countOf(RenderCommand::Type::CUSTOM) == 0) return;
    const std::size_t size = std::min(queue.size(), hidden->size());
    // The flat layers drawn so far that a later one may still be stacked
    // on, oldest first, each with what has been drawn over it since (each
    // draw by its bounding rectangle, a point larger, whatever the
    // rounding).
    struct Lower {
        std::size_t index;
        std::vector<Rect> between;
    };
    std::vector<Lower> lowers;
    struct Stack {
        std::size_t lower;
        std::vector<Rect> both, lowerOnly;
    };
    std::vector<Stack> stacks;
    std::vector<Rect> lowerShown, upperShown, common, taken, upperOnly;
    for (std::size_t i = 0; i < size; ++i) {
        if ((*hidden)[i]) continue;
        const RenderCommand* command = queue.at(i);
        const bool stackable = canStack(command);
        // An opaque layer has hidden what it covers already.
        const auto* over = stackable && !command->isOpaque() ? static_cast<const CustomCommand*>(command) : nullptr;

        // Where the layer shows over a lower one with nothing between, the
        // two are drawn as one: the most recent lower first (what lies over
        // an older one is in its list between).
        stacks.clear();
        taken.clear();
        if (over != nullptr && !lowers.empty()) {
            shownAreas(i, *over, window, *parts, &upperShown);
            for (std::size_t k = lowers.size(); k-- > 0;) {
                const Lower& lower = lowers[k];
                const RenderCommand& under = *queue.at(lower.index);
                shownAreas(lower.index, under, window, *parts, &lowerShown);
                common.clear();
                Rect meet;
                for (const Rect& l : lowerShown) {
                    for (const Rect& u : upperShown) {
                        if (overlap(l, u, &meet)) common.push_back(meet);
                    }
                }
                Stack stack{lower.index, {}, {}};
                if (common.size() > kMaxStackedParts || !subtractAll(common, lower.between, &stack.both) ||
                    stack.both.empty() || !subtractAll(lowerShown, stack.both, &stack.lowerOnly)) {
                    continue;
                }
                taken.insert(taken.end(), stack.both.begin(), stack.both.end());
                stacks.push_back(std::move(stack));
            }
            if (!stacks.empty() && !subtractAll(upperShown, taken, &upperOnly)) stacks.clear();
        }
        if (!stacks.empty()) {
            std::erase_if(*parts, [&](const VisiblePart& part) {
                return part.command == i || std::any_of(stacks.begin(), stacks.end(), [&](const Stack& stack) {
                           return part.command == stack.lower;
                       });
            });
            for (const Rect& area : upperOnly) parts->push_back({i, area, false, {}});
            for (const Stack& stack : stacks) {
                const auto* under = static_cast<const CustomCommand*>(queue.at(stack.lower));
                for (const Rect& area : stack.lowerOnly) parts->push_back({stack.lower, area, false, {}});
                for (const Rect& area : stack.both) parts->push_back({i, area, true, under->flatColour});
                if (stack.lowerOnly.empty()) (*hidden)[stack.lower] = 2;  // covered, as findHiddenCommands marks it
                // Stacked once: its parts are set.
                std::erase_if(lowers, [&](const Lower& lower) { return lower.index == stack.lower; });
            }
        }

        // What this draw reaches is between every lower and what comes
        // after; a draw that may reach anywhere ends every stack.
        Extent extent;
        if (command == nullptr || !extentOf(*command, &extent)) {
            lowers.clear();
            continue;
        }
        const Rect& a = extent.area;
        const Rect reach(a.getMinX() - kCoverMargin, a.getMinY() - kCoverMargin, a.size.width + 2 * kCoverMargin,
                         a.size.height + 2 * kCoverMargin);
        for (Lower& lower : lowers) lower.between.push_back(reach);
        std::erase_if(lowers, [](const Lower& lower) { return lower.between.size() > kMaxStackedParts; });
        // A layer drawn stacked stands for two: nothing more goes under it.
        if (stackable && stacks.empty()) {
            if (lowers.size() == kMaxLowers) lowers.erase(lowers.begin());
            lowers.push_back({i, {}});
        }
    }
}

bool plainDrawsOnPlane(const RenderQueue& queue, std::size_t count) {
    if (count > queue.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const RenderCommand* command = queue.at(i);
        Extent extent;
        if (command == nullptr || !extentOf(*command, &extent)) return false;
    }
    return true;
}

void findHiddenCommands(const RenderQueue& queue, const Rect& window, std::vector<char>* hidden,
                        std::vector<VisiblePart>* parts, bool* windowCovered) {
    if (parts) parts->clear();
    bool covered = false;
    enum : char { kSeen = 0, kOffWindow = 1, kCovered = 2 };
    const std::size_t size = queue.size();
    hidden->assign(size, kSeen);
    // The leading run of plain draws, by kind alone: reading every draw's
    // quads here would cost a cache miss a sprite. A queue of quads alone
    // is one run.
    std::size_t run = queue.countOf(RenderCommand::Type::QUAD) == size ? size : 0;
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
    // Kept from frame to frame: a frame allocates nothing for them.
    thread_local std::vector<Rect> covers;
    thread_local std::vector<Rect> inView;
    thread_local std::vector<Rect> scratch;
    covers.clear();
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
            covered = false;
            if (parts) parts->clear();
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
        const bool quads = command->getType() == RenderCommand::Type::QUAD;
        if (parts && !covers.empty() && (quads || canDrawInParts(*command)) &&
            partsInView(visible, covers, window, &inView, scratch)) {
            if (inView.empty()) {
                (*hidden)[i] = kCovered;
                continue;
            }
            if (!quads) {
                for (const Rect& area : inView) parts->push_back({i, area, false, {}});
            } else if (leavesOutEnough(visible, inView, window)) {
                for (const Rect& area : inView) parts->push_back({i, scissorBox(area, visible, window), false, {}});
            }
        }
        if (extent.exact && command->isOpaque()) {
            // The largest first: a smaller cover inside a larger one then
            // cuts nothing more into parts.
            covers.insert(std::find_if(covers.begin(), covers.end(),
                                       [&](const Rect& cover) { return areaOf(cover) < areaOf(visible); }),
                          visible);
            covered = covered || contains(extent.area, window);
        }
    }
    if (windowCovered) *windowCovered = covered;
}

}  // namespace engine

/*
 * Converts positions and scales given with a type number into the plain values a node works with;
 * neither function keeps any state.
 */
#include "engine/scenefile/CCBRelativePositioning.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine::scenefile {

Vec2 toAbsolutePosition(const Vec2& point, int positionType, const Size& containerSize) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (static_cast<PositionType>(positionType)) {
        case PositionType::RelativeBottomLeft: return point;
        // Distances from the top or right edge count inward: with h = 320, a y of 20 becomes 300.
        case PositionType::RelativeTopLeft: return Vec2(point.x, h - point.y);
        case PositionType::RelativeTopRight: return Vec2(w - point.x, h - point.y);
        case PositionType::RelativeBottomRight: return Vec2(w - point.x, point.y);
        // With w = 250, an x of 33 gives 82.5 and ends as 82.
        case PositionType::Percent:
            // Whole points, cut toward zero.
            return Vec2(std::trunc(point.x * w / 100.0f), std::trunc(point.y * h / 100.0f));
        case PositionType::MultiplyResolution: return Vec2(point.x * kResolutionScale, point.y * kResolutionScale);
    }
    // The cast doesn't check its number, so one matching no case lands here and yields the origin.
    return Vec2(0.0f, 0.0f);
}

void setScaleWithType(Node* node, float scaleX, float scaleY, int scaleType) {
    if (node == nullptr) return;
    // Any other type number leaves both factors as passed.
    if (scaleType == static_cast<int>(ScaleType::MultiplyResolution)) {
        scaleX *= kResolutionScale;
        scaleY *= kResolutionScale;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

}  // namespace engine::scenefile

#pragma once

// Positions and scales that scene files give relative to the parent or to
// the resolution, turned into plain engine values. Shared by the node
// loaders and the timeline player.

#include "engine/core/Geometry.h"
#include "engine/core/Vec2.h"

namespace engine {
class Node;
}

namespace engine::scenefile {

// Process-wide factor by which the "resolution" types multiply; nothing
// changes it.
constexpr float kResolutionScale = 1.0f;

enum class PositionType : int {
    RelativeBottomLeft = 0,
    RelativeTopLeft = 1,
    RelativeTopRight = 2,
    RelativeBottomRight = 3,
    Percent = 4,
    MultiplyResolution = 5,
};

enum class ScaleType : int {
    Absolute = 0,
    MultiplyResolution = 1,
};

// Any other type number gives (0, 0).
Vec2 toAbsolutePosition(const Vec2& point, int positionType, const Size& containerSize);
// Sets the node's X and Y scale; type 1 multiplies both by the resolution
// scale first.
void setScaleWithType(Node* node, float scaleX, float scaleY, int scaleType);

}  // namespace engine::scenefile

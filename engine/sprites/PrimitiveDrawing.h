#pragma once

#include "engine/core/Types.h"
#include "engine/core/Vec2.h"

// Filled shapes drawn at once, outside the renderer's queue, in one colour
// with the director's current model-view matrix. The program they share is
// fetched on first use and kept until releaseResources.
namespace engine::PrimitiveDrawing {

// A convex polygon as a triangle fan; nothing for fewer than three points.
void drawSolidPoly(const Vec2* points, unsigned int count, Color4F color);
// The axis-aligned rectangle between two corners.
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
// Gives the program back; the director's purge calls it. The next drawing
// fetches it again.
void releaseResources();
// Fetches the program and its colour uniform once.
void lazyInit();

}  // namespace engine::PrimitiveDrawing

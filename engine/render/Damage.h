#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/PixelBox.h"

namespace engine {

class GLProgram;
struct Quad;

// One command of a frame as the renderer describes it: the digest of what
// it draws with, and the world rectangle (at z 0) it can touch. A command
// that cannot say where it draws, or that changes what later commands draw
// (a clip, a stencil step, a group), touches the whole window.
struct CommandPrint {
    std::uint64_t digest = 0;
    Rect area;
    bool wholeWindow = true;
};

// What a frame draws: the digest of what every command is drawn through
// (the surface, its size, the projection), then each command in draw order.
struct FramePrint {
    std::uint64_t frame = 0;
    std::vector<CommandPrint> commands;
};

// The world rectangle where the picture of `next` can differ from that of
// `shown`, when it is less than the whole window. The commands both frames
// begin with and end with alike are left out; of those between, each is
// taken with the one in its place when there are as many on both sides,
// and the union of the old and new rectangles of those that differ is the
// area; when commands came or went, every one between counts. False (the
// whole window) when the frame-wide digests differ, a command taken with
// one in its place differs from it in touching the whole window, a
// changed, new or gone command touches the whole window, or nothing
// differs at all.
bool changedArea(const FramePrint& shown, const FramePrint& next, Rect& area);

// The transform a program places the vertices it is given by: the
// model-view it is drawn with when it reads one (its model-view or
// model-view-projection matrix), else none (the projection alone).
Mat4 placement(const GLProgram* program, const Mat4& modelView);
// Whether placement() is the model-view rather than none.
bool placesByModelView(const GLProgram* program);

// The world rectangle that quads drawn through the model-view lie within;
// false when they leave the z 0 plane, where the window's rectangle in
// world space is no longer the picture's.
bool quadBounds(const Quad* quads, std::size_t count, const Mat4& modelView, Rect& bounds);

// The world rectangle that quads already in world space lie within; false
// when one leaves the z 0 plane or is not finite.
bool worldQuadBounds(const Quad* quads, std::size_t count, Rect& bounds);
// The same from the box of the vertices (the least and the most of each
// coordinate, as std::min and std::max take them vertex by vertex).
bool flatBoxBounds(const Vec3& low, const Vec3& high, Rect& bounds);

// The world rectangle that a local rectangle at z 0 covers through the
// model-view; false as for quadBounds.
bool worldBounds(const Rect& local, const Mat4& modelView, Rect& bounds);

// Whether a frame is cheaper drawn only within the part than whole. A
// frame drawn on a clear surface clears the part first: with the scissor
// box short of the surface, the driver clears by drawing a rectangle
// through its pipeline (on a software rasteriser a fill of every pixel of
// the part), where a whole surface is cleared tile by tile at next to no
// cost. Such a part pays only when it leaves out at least half the
// surface; a part drawn over an opaque cover (nothing cleared) always pays.
bool worthDrawingInPart(const PixelBox& part, int surfaceWidth, int surfaceHeight, bool cleared);

// The surface pixels a world rectangle can touch, under the view's scale
// and viewport origin: rounded out to whole pixels, widened by a pixel on
// each side for linear filtering, within the surface.
PixelBox pixelsOf(const Rect& world, float scaleX, float scaleY, const Vec2& viewportOrigin, int surfaceWidth,
                  int surfaceHeight);

}  // namespace engine

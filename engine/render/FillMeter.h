#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Vec3.h"

namespace engine {

// Counts how much of the window a frame's draws cover, to tell the fill a
// frame costs: its clear, when it has one, and each drawn quad's area
// clipped to the window, summed. The
// sum over the window's area is the frame's overdraw (1: every pixel
// written once). Only what is measured counts: the renderer's quads and
// the drawing code that reports itself (colour layers).
class FillMeter {
public:
    // The window, in the world coordinates the quads are given in.
    // Counting the whole of it, until setDrawnPart.
    void setWindow(const Rect& window) {
        _window = window;
        _counted = window;
    }
    // A frame drawn only in this part of the window: only what falls in it
    // is filled.
    void setDrawnPart(const Rect& part);
    // Corners in order around the quad (either way round); z is ignored.
    void addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
    // The same, drawn only within the part (a rectangle of the window).
    void addQuadWithin(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Rect& part);
    // A fill measured elsewhere, in the window's area units.
    void addArea(double area) { _area += area; }
    // A clear: a fill of the whole window, or of the part drawn.
    void addClear() { _area += static_cast<double>(_counted.size.width) * _counted.size.height; }
    void reset() { _area = 0.0; }

    double area() const { return _area; }
    // The area over the window's; 0 for an empty window.
    double overdraw() const;

    // A convex polygon's area inside the rectangle.
    static double clippedArea(const Vec2* corners, int count, const Rect& window);

private:
    Rect _window;
    Rect _counted;
    double _area = 0.0;
};

}  // namespace engine

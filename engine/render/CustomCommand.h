#pragma once

#include <cstddef>
#include <functional>

#include "engine/core/Types.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class FrameSignature;

// Runs a callback in its place in the queue, after the quads before it have
// been drawn. Colour layers, labels and draw nodes draw this way.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM; }

    void init(float globalZOrder) {
        _globalOrder = globalZOrder;
        clearDrawing();
        drawParts = nullptr;
        drawStackedParts = nullptr;
        describe = nullptr;
    }
    // Calls func; nothing when it is empty.
    void execute() {
        if (func) func();
    }

    std::function<void()> func;

    // Adds to the frame's signature every value func (and the part draws)
    // read: their program and uniforms, textures, blend, vertices,
    // transform, clip. Set beside func from the same captures. A command
    // without one cannot say whether it would draw what it drew last, and
    // its frame is always drawn. Cleared by init.
    std::function<void(FrameSignature&)> describe;

    // For a command that paints every pixel of its drawn area with the same
    // result whichever part of the area it draws (a flat colour): draws only
    // the given world-space rectangles, each pixel of them once. The
    // renderer calls it instead of func when later opaque draws hide part
    // of the area. Cleared by init.
    std::function<void(const Rect* parts, std::size_t count)> drawParts;

    // For a flat colour drawn in parts under the straight-alpha blend: its
    // colour, and a draw of the given rectangles as this layer together
    // with one of the given colour and opacity just under it. Two such
    // layers stacked with nothing drawn between them (a pop-up's shade over
    // a close-up's, a talk's shade over a room's backdrop) then cost the
    // rasteriser one pass where both lie, with the pixels of two. Cleared
    // by init.
    Color4F flatColour;
    std::function<void(const Rect* parts, std::size_t count, const Color4F& under)> drawStackedParts;
};

}  // namespace engine

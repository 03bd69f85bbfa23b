#pragma once

#include <cstddef>
#include <functional>

#include "engine/render/RenderCommand.h"

namespace engine {

// Runs a callback in its place in the queue, after the quads before it have
// been drawn. Colour layers, labels and draw nodes draw this way.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM; }

    void init(float globalZOrder) {
        _globalOrder = globalZOrder;
        clearDrawing();
        drawParts = nullptr;
    }
    // Calls func; nothing when it is empty.
    void execute() {
        if (func) func();
    }

    std::function<void()> func;

    // For a command that paints every pixel of its drawn area with the same
    // result whichever part of the area it draws (a flat colour): draws only
    // the given world-space rectangles, each pixel of them once. The
    // renderer calls it instead of func when later opaque draws hide part
    // of the area. Cleared by init.
    std::function<void(const Rect* parts, std::size_t count)> drawParts;
};

}  // namespace engine

#pragma once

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
    }
    // Calls func; nothing when it is empty.
    void execute() {
        if (func) func();
    }

    std::function<void()> func;
};

}  // namespace engine

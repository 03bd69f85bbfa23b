#pragma once

#include <vector>

#include "engine/platform/linux/ForwardingSurface.h"

namespace testing_support {

// A drawing surface that stands in front of another one (an off-screen
// buffer) and reports input that a test queues, as a window would: the GL
// view picks the events up at its next poll, inside the director's next
// frame, and handles them on the platform's own paths (keys, tilt samples,
// pointers, focus).
class InputSurface : public engine::platform::ForwardingSurface {
public:
    // Takes over the caller's reference to the surface; null when it is null.
    static InputSurface* wrap(engine::platform::GLSurface* surface);

    void queue(const engine::platform::SurfaceEvent& event) { _queued.push_back(event); }

    void pollEvents(std::vector<engine::platform::SurfaceEvent>& out) override;

private:
    explicit InputSurface(engine::platform::GLSurface* inner) : ForwardingSurface(inner) {}

    std::vector<engine::platform::SurfaceEvent> _queued;
};

}  // namespace testing_support

#pragma once

#include <vector>

#include "engine/platform/linux/GLSurface.h"

namespace testing_support {

// A drawing surface that stands in front of another one (an off-screen
// buffer) and reports input that a test queues, as a window would: the GL
// view picks the events up at its next poll, inside the director's next
// frame, and handles them on the platform's own paths (keys, tilt samples,
// pointers, focus).
class InputSurface : public engine::platform::GLSurface {
public:
    // Takes over the caller's reference to the surface; null when it is null.
    static InputSurface* wrap(engine::platform::GLSurface* surface);

    void queue(const engine::platform::SurfaceEvent& event) { _queued.push_back(event); }

    bool makeCurrent() override { return _inner->makeCurrent(); }
    void present() override { _inner->present(); }
    int getPixelWidth() const override { return _inner->getPixelWidth(); }
    int getPixelHeight() const override { return _inner->getPixelHeight(); }
    float getContentScaleFactor() const override { return _inner->getContentScaleFactor(); }
    bool isHeadless() const override { return _inner->isHeadless(); }
    unsigned getFramebuffer() const override { return _inner->getFramebuffer(); }
    void setTextInputActive(bool active) override;
    void pollEvents(std::vector<engine::platform::SurfaceEvent>& out) override;

private:
    explicit InputSurface(engine::platform::GLSurface* inner) : _inner(inner) {}
    ~InputSurface() override;

    engine::platform::GLSurface* _inner;
    std::vector<engine::platform::SurfaceEvent> _queued;
};

}  // namespace testing_support

#pragma once

#include <vector>

#include "engine/platform/linux/GLSurface.h"

namespace testing_support {

// A window surface with no GL behind it: the size the test sets, its
// presents counted, and the events the test queues handed out at the next
// poll, as a window's would be.
class QueuedSurface : public engine::platform::GLSurface {
public:
    bool makeCurrent() override { return true; }
    void present(const engine::platform::SurfaceBox& changed) override { ++presented; }
    int getPixelWidth() const override { return width; }
    int getPixelHeight() const override { return height; }
    float getContentScaleFactor() const override { return 1.0f; }
    bool isHeadless() const override { return false; }
    void pollEvents(std::vector<engine::platform::SurfaceEvent>& out) override {
        out.insert(out.end(), queued.begin(), queued.end());
        queued.clear();
    }

    std::vector<engine::platform::SurfaceEvent> queued;
    int width = 320;
    int height = 480;
    int presented = 0;
};

}  // namespace testing_support

#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/linux/GLSurface.h"

namespace engine::platform {

// A surface that stands in front of another one and passes everything
// through, for wrappers that change only what some calls do (input a test
// queues, focus changes the application controller hears first).
class ForwardingSurface : public GLSurface {
public:
    bool makeCurrent() override { return _inner->makeCurrent(); }
    void present(const SurfaceBox& changed) override { _inner->present(changed); }
    bool readShown(const SurfaceBox& box, SurfaceBox* read, std::vector<std::uint8_t>* rgba) override {
        return _inner->readShown(box, read, rgba);
    }
    int getPixelWidth() const override { return _inner->getPixelWidth(); }
    int getPixelHeight() const override { return _inner->getPixelHeight(); }
    float getContentScaleFactor() const override { return _inner->getContentScaleFactor(); }
    bool isHeadless() const override { return _inner->isHeadless(); }
    unsigned getFramebuffer() const override { return _inner->getFramebuffer(); }
    bool setFillsWholeFrame(bool whole) override { return _inner->setFillsWholeFrame(whole); }
    bool fillsWholeFrame() const override { return _inner->fillsWholeFrame(); }
    bool keepsLastPicture() override { return _inner->keepsLastPicture(); }
    void setTextInputActive(bool active) override {
        GLSurface::setTextInputActive(active);
        _inner->setTextInputActive(active);
    }
    void pollEvents(std::vector<SurfaceEvent>& out) override { _inner->pollEvents(out); }
    bool waitForEvents(double seconds) override { return _inner->waitForEvents(seconds); }

protected:
    // Takes over the caller's reference to the surface, which must not be null.
    explicit ForwardingSurface(GLSurface* inner) : _inner(inner) {}
    ~ForwardingSurface() override { _inner->release(); }

    GLSurface* _inner;
};

}  // namespace engine::platform

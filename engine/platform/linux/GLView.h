#pragma once

#include <string>

#include "engine/core/GLViewProtocol.h"
#include "engine/core/Ref.h"

namespace engine {

namespace platform {
class GLSurface;
}

// The GL view on this platform: a GL surface (a window or an off-screen
// buffer, the "platform view") fitted to the design canvas.
class GLView : public GLViewProtocol, public Ref {
public:
    // Wraps a surface, taking over the caller's reference to it. The frame
    // and design size become the surface's size in pixels. Null for a null
    // surface.
    static GLView* createWithEAGLView(platform::GLSurface* surface);

    // A window when a display is available (and ENGINE_HEADLESS does not ask
    // otherwise), else an off-screen view. Sized by ENGINE_FRAME_SIZE,
    // 640 x 1136 by default. The name is the window's title.
    static GLView* create(const std::string& viewName);

    static GLView* createHeadless(int width, int height);
    static GLView* createWindowed(const std::string& name, int width, int height);

    bool initWithEAGLView(platform::GLSurface* surface);

    // Stops the frame tick and lets the surface go.
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    // Starts or stops platform text entry; nothing happens off screen.
    void setIMEKeyboardState(bool open) override;
    // Pumps the window's events: remembers a quit request and turns focus
    // changes into the application's background and foreground hooks.
    void pollInputEvents() override;

    float getContentScaleFactor() const;
    bool makeCurrent();
    bool isQuitRequested() const { return _quitRequested; }
    platform::GLSurface* getSurface() const { return _surface; }

protected:
    GLView() = default;
    ~GLView() override;

private:
    platform::GLSurface* _surface = nullptr;
    bool _quitRequested = false;
    // Foreground is only announced after a background, so that the focus a
    // window gets when it first opens is not taken for a return.
    bool _inBackground = false;
};

}  // namespace engine

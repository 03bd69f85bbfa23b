// On-screen GL surface: an SDL window with an OpenGL ES 2 context.
#include <SDL.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/linux/GLSurface.h"

namespace engine::platform {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool initVideo() {
    // Keep window contexts on EGL as well, so that extension entry points
    // come from one loader whichever surface is in use.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void requestContextAttributes(int alphaBits) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

class WindowSurface final : public GLSurface {
public:
    ~WindowSurface() override {
        if (_context != nullptr) {
            if (SDL_GL_GetCurrentContext() == _context) SDL_GL_MakeCurrent(_window, nullptr);
            SDL_GL_DeleteContext(_context);
        }
        if (_window != nullptr) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Called after the video subsystem is up; the destructor shuts it down.
    bool open(const std::string& title, int width, int height) {
        // Some X servers offer no visual with alpha for a window; an opaque
        // window looks the same, so settle for one rather than fail.
        for (int alphaBits : {8, 0}) {
            requestContextAttributes(alphaBits);
            _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                       height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
            if (_window != nullptr) {
                _context = SDL_GL_CreateContext(_window);
                if (_context != nullptr) break;
                SDL_DestroyWindow(_window);
                _window = nullptr;
            }
        }
        if (_context == nullptr) {
            engine::log("window: cannot create an OpenGL ES 2 window: %s", SDL_GetError());
            return false;
        }
        if (!makeCurrent()) return false;
        // Our own frame tick paces the frames.
        SDL_GL_SetSwapInterval(0);
        // Text entry starts closed, as the keyboard does.
        SDL_StopTextInput();
        return true;
    }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(_window, _context) == 0; }
    void present() override { SDL_GL_SwapWindow(_window); }

    int getPixelWidth() const override {
        int width = 0;
        SDL_GL_GetDrawableSize(_window, &width, nullptr);
        return width;
    }
    int getPixelHeight() const override {
        int height = 0;
        SDL_GL_GetDrawableSize(_window, nullptr, &height);
        return height;
    }
    float getContentScaleFactor() const override {
        int windowWidth = 0;
        SDL_GetWindowSize(_window, &windowWidth, nullptr);
        return windowWidth > 0 ? static_cast<float>(getPixelWidth()) / static_cast<float>(windowWidth) : 1.0f;
    }
    bool isHeadless() const override { return false; }

    void setTextInputActive(bool active) override {
        if (active) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
        GLSurface::setTextInputActive(active);
    }

    void pollEvents(std::vector<SurfaceEvent>& out) override {
        const Uint32 ownID = SDL_GetWindowID(_window);
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                out.push_back({SurfaceEvent::Type::QUIT});
            } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == ownID) {
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: out.push_back({SurfaceEvent::Type::QUIT}); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({SurfaceEvent::Type::FOCUS_LOST}); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({SurfaceEvent::Type::FOCUS_GAINED}); break;
                    default: break;
                }
            }
        }
    }

private:
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
};

}  // namespace

GLSurface* openWindowSurface(const std::string& title, int width, int height) {
    if (width <= 0 || height <= 0) {
        engine::log("window: invalid size %d x %d", width, height);
        return nullptr;
    }
    if (!initVideo()) {
        engine::log("window: no video: %s", SDL_GetError());
        return nullptr;
    }
    auto* surface = new WindowSurface();
    if (!surface->open(title, width, height)) {
        surface->release();
        return nullptr;
    }
    return surface;
}

bool isDisplayAvailable() {
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return false;
    if (!initVideo()) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace engine::platform

// On-screen GL surface: an SDL window with an OpenGL ES 2 context.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/EventKeyboard.h"
#include "engine/core/Log.h"
#include "engine/platform/linux/GLDriverPin.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/X11WindowCopy.h"
#include "engine/platform/linux/X11WindowWatch.h"

namespace engine::platform {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Window contexts come from the window system's own GL loader (GLX on X11):
// under a software rasteriser it presents a frame faster than EGL on X11
// does. SDL_VIDEO_X11_FORCE_EGL=1 still asks for EGL.
bool initVideo() { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

// The display probe's reference to the video subsystem, kept for the first
// window to take over: letting it go would close the display connection that
// the window opens again at once, and a display server left without clients
// resets itself in between.
bool g_probeHoldsVideo = false;

bool acquireVideo() {
    if (g_probeHoldsVideo) {
        g_probeHoldsVideo = false;
        return true;
    }
    return initVideo();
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

using KeyCode = EventKeyboard::KeyCode;

KeyCode keyCodeFor(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (key - SDLK_0));
    switch (key) {
        case SDLK_LEFT: return KeyCode::KEY_LEFT_ARROW;
        case SDLK_RIGHT: return KeyCode::KEY_RIGHT_ARROW;
        case SDLK_UP: return KeyCode::KEY_UP_ARROW;
        case SDLK_DOWN: return KeyCode::KEY_DOWN_ARROW;
        case SDLK_SPACE: return KeyCode::KEY_SPACE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::KEY_ENTER;
        case SDLK_ESCAPE: return KeyCode::KEY_ESCAPE;
        case SDLK_BACKSPACE: return KeyCode::KEY_BACKSPACE;
        case SDLK_TAB: return KeyCode::KEY_TAB;
        case SDLK_AC_BACK: return KeyCode::KEY_BACK;
        case SDLK_MENU: return KeyCode::KEY_MENU;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return KeyCode::KEY_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return KeyCode::KEY_CTRL;
        case SDLK_LALT:
        case SDLK_RALT: return KeyCode::KEY_ALT;
        default: return KeyCode::KEY_NONE;
    }
}

// A stick at rest rarely reads exactly zero.
float stickAxis(Sint16 value) {
    constexpr float kDeadZone = 0.2f;
    const float axis = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    return std::abs(axis) < kDeadZone ? 0.0f : axis;
}

class WindowSurface final : public GLSurface {
public:
    ~WindowSurface() override {
        for (SDL_GameController* controller : _controllers) SDL_GameControllerClose(controller);
        if (_controllersReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        _copy.reset();
        if (_context != nullptr) {
            if (SDL_GL_GetCurrentContext() == _context) SDL_GL_MakeCurrent(_window, nullptr);
            SDL_GL_DeleteContext(_context);
        }
        if (_window != nullptr) SDL_DestroyWindow(_window);
        unwatchX11Window();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Called after the video subsystem is up; the destructor shuts it down.
    bool open(const std::string& title, int width, int height) {
        // Closing the only window is a request the game may answer with a
        // question: it must not also come as a quit, which ends the run.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Some X servers offer no visual with alpha for a window; an opaque
        // window looks the same, so settle for one rather than fail.
        for (int alphaBits : {8, 0}) {
            requestContextAttributes(alphaBits);
            _window = SDL_CreateWindow(
                title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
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
        keepGLDriverLoaded();
        _copy = X11WindowCopy::forCurrentContext(_window);
        SDL_SetWindowMinimumSize(_window, kSmallestWindowWidth, kSmallestWindowHeight);
        watchX11Window(_window);
        // Our own frame tick paces the frames.
        SDL_GL_SetSwapInterval(0);
        // Text entry starts closed, as the keyboard does.
        SDL_StopTextInput();
        // A controller is optional; without one the arrow keys tilt.
        _controllersReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        return true;
    }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(_window, _context) == 0; }
    // Where the driver can copy a rectangle of the back buffer to the
    // window, the window is never swapped: its back buffer then keeps
    // every picture drawn into it, and a present shows only the part that
    // changed. Elsewhere each present swaps the whole window.
    void present(const SurfaceBox& changed) override {
        if (_copy) {
            _copy->copy(changed);
        } else {
            SDL_GL_SwapWindow(_window);
        }
    }
    bool readShown(const SurfaceBox& box, SurfaceBox* read, std::vector<std::uint8_t>* rgba) override {
        return _copy && _copy->readShown(box, read, rgba);
    }
    // An EGL surface with buffer ages can also say that the back buffer
    // holds the picture presented last (age 1); a GLX context without the
    // rectangle copy tells nothing, and its frames are drawn whole.
    bool keepsLastPicture() override {
        if (_copy) return true;
        if (eglGetCurrentContext() == EGL_NO_CONTEXT) return false;
        const EGLDisplay display = eglGetCurrentDisplay();
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions == nullptr || std::strstr(extensions, "EGL_EXT_buffer_age") == nullptr) return false;
        EGLint age = 0;
        return eglQuerySurface(display, eglGetCurrentSurface(EGL_DRAW), EGL_BUFFER_AGE_EXT, &age) == EGL_TRUE &&
               age == 1;
    }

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

    bool waitForEvents(double seconds) override {
        const int ms = static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 1000.0));
        // Null: the event stays queued for pollEvents.
        return SDL_WaitEventTimeout(nullptr, ms) != 0;
    }

    void pollEvents(std::vector<SurfaceEvent>& out) override {
        const Uint32 ownID = SDL_GetWindowID(_window);
        if (isX11WindowGone() && !_goneReported) {
            _goneReported = true;
            out.push_back({SurfaceEvent::Type::QUIT});
        }
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
                case SDL_QUIT: out.push_back({SurfaceEvent::Type::QUIT}); break;
                case SDL_WINDOWEVENT:
                    if (event.window.windowID != ownID) break;
                    switch (event.window.event) {
                        case SDL_WINDOWEVENT_CLOSE: out.push_back({SurfaceEvent::Type::CLOSE}); break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            _mouseDown = false;
                            out.push_back({SurfaceEvent::Type::FOCUS_LOST});
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({SurfaceEvent::Type::FOCUS_GAINED}); break;
                        // The window system may have dropped what was shown,
                        // and a frame that draws nothing new would not
                        // replace it. A new size is read from the surface
                        // by the view then.
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED: out.push_back({SurfaceEvent::Type::EXPOSED}); break;
                        default: break;
                    }
                    break;
                // The mouse is one finger while its left button is down.
                // Mouse events that the window system makes up from touches
                // are left out: the touches themselves come below.
                case SDL_MOUSEBUTTONDOWN:
                    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
                    _mouseDown = true;
                    pushMouse(out, SurfaceEvent::Type::POINTER_DOWN, event.button.x, event.button.y);
                    break;
                case SDL_MOUSEMOTION:
                    if (event.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
                    pushMouse(out, SurfaceEvent::Type::POINTER_MOVE, event.motion.x, event.motion.y);
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                        !_mouseDown) {
                        break;
                    }
                    _mouseDown = false;
                    pushMouse(out, SurfaceEvent::Type::POINTER_UP, event.button.x, event.button.y);
                    break;
                case SDL_FINGERDOWN: pushFinger(out, SurfaceEvent::Type::POINTER_DOWN, event.tfinger, ownID); break;
                case SDL_FINGERMOTION: pushFinger(out, SurfaceEvent::Type::POINTER_MOVE, event.tfinger, ownID); break;
                case SDL_FINGERUP: pushFinger(out, SurfaceEvent::Type::POINTER_UP, event.tfinger, ownID); break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    // Held keys repeat; the game hears one press.
                    if (event.key.repeat != 0) break;
                    const KeyCode key = keyCodeFor(event.key.keysym.sym);
                    if (key == KeyCode::KEY_NONE) break;
                    SurfaceEvent keyEvent{event.type == SDL_KEYDOWN ? SurfaceEvent::Type::KEY_DOWN
                                                                    : SurfaceEvent::Type::KEY_UP};
                    keyEvent.key = key;
                    out.push_back(keyEvent);
                    break;
                }
                case SDL_TEXTINPUT: {
                    SurfaceEvent text{SurfaceEvent::Type::TEXT};
                    text.text = event.text.text;
                    if (!text.text.empty()) out.push_back(text);
                    break;
                }
                case SDL_CONTROLLERDEVICEADDED:
                    if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
                        _controllers.push_back(controller);
                    }
                    break;
                case SDL_CONTROLLERDEVICEREMOVED: {
                    SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which);
                    auto it = std::find(_controllers.begin(), _controllers.end(), controller);
                    if (it != _controllers.end()) {
                        SDL_GameControllerClose(controller);
                        _controllers.erase(it);
                    }
                    break;
                }
                case SDL_CONTROLLERAXISMOTION:
                    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                        _stickX = stickAxis(event.caxis.value);
                    } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                        _stickY = stickAxis(event.caxis.value);
                    } else {
                        break;
                    }
                    {
                        SurfaceEvent stick{SurfaceEvent::Type::STICK};
                        stick.x = _stickX;
                        stick.y = _stickY;
                        out.push_back(stick);
                    }
                    break;
                default: break;
            }
        }
    }

private:
    // Window units to surface pixels.
    void pushMouse(std::vector<SurfaceEvent>& out, SurfaceEvent::Type type, int x, int y) const {
        const float scale = getContentScaleFactor();
        SurfaceEvent pointer{type};
        pointer.pointer = kMousePointerId;
        pointer.x = static_cast<float>(x) * scale;
        pointer.y = static_cast<float>(y) * scale;
        out.push_back(pointer);
    }

    // Finger positions come as fractions of the window.
    void pushFinger(std::vector<SurfaceEvent>& out, SurfaceEvent::Type type, const SDL_TouchFingerEvent& finger,
                    Uint32 ownID) const {
        if (finger.windowID != 0 && finger.windowID != ownID) return;
        SurfaceEvent pointer{type};
        const auto id = static_cast<std::intptr_t>(finger.fingerId);
        pointer.pointer = id == kMousePointerId ? kMousePointerId - 1 : id;
        pointer.x = finger.x * static_cast<float>(getPixelWidth());
        pointer.y = finger.y * static_cast<float>(getPixelHeight());
        out.push_back(pointer);
    }

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    // The driver's rectangle copy to the window, when it has one.
    std::unique_ptr<X11WindowCopy> _copy;
    bool _mouseDown = false;
    bool _controllersReady = false;
    // The window was destroyed from outside and that was told as a close.
    bool _goneReported = false;
    std::vector<SDL_GameController*> _controllers;
    float _stickX = 0.0f;
    float _stickY = 0.0f;
};

}  // namespace

void wakeSurfaceWait() {
    // A user event ends SDL's wait; pollEvents passes over it. Pushing is
    // safe from any thread, and refused once the events are shut down.
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

GLSurface* openWindowSurface(const std::string& title, int width, int height) {
    if (width < kSmallestWindowWidth || height < kSmallestWindowHeight) {
        engine::log("window: %d x %d is smaller than a window can be (%d x %d)", width, height, kSmallestWindowWidth,
                    kSmallestWindowHeight);
        return nullptr;
    }
    if (!acquireVideo()) {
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
    if (g_probeHoldsVideo) return true;
    g_probeHoldsVideo = initVideo();
    return g_probeHoldsVideo;
}

void* getGLProcAddress(const char* name) {
    if (name == nullptr) return nullptr;
    // A window's context may come from GLX, whose extension entry points
    // are its loader's to give.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr) {
        return SDL_GL_GetProcAddress(name);
    }
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace engine::platform

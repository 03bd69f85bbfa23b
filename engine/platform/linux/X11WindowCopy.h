#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/linux/GLSurface.h"

struct SDL_Window;

namespace engine::platform {

// An X window whose GL context (GLX) can copy a rectangle of its back
// buffer to what the window shows (the rectangle copy of Mesa's GLX) and
// leaves the back buffer as it was. Presented only that way, never
// swapped, the back buffer is a picture the program alone writes: it holds
// every frame drawn into it until the next draws over it, as an off-screen
// buffer does, and a present costs the rectangle it copies rather than the
// window.
class X11WindowCopy {
public:
    // Null when the window is no X window, its current context is not
    // GLX, or the driver has no rectangle copy.
    static std::unique_ptr<X11WindowCopy> forCurrentContext(SDL_Window* window);
    ~X11WindowCopy();
    X11WindowCopy(const X11WindowCopy&) = delete;
    X11WindowCopy& operator=(const X11WindowCopy&) = delete;

    // Copies the box of the back buffer to the window; the GL commands
    // before it are finished first.
    void copy(const SurfaceBox& box);

    // What the X server holds for the window now, within `box` (GL's
    // origin): the part of it on the screen, as the box it could read and
    // its 8-bit RGBA pixels, rows from the bottom up, alpha 255. False
    // when none of it can be read (the window unmapped or off the screen)
    // or another window lies over part of it, where the server holds no
    // pixels of this one.
    bool readShown(const SurfaceBox& box, SurfaceBox* read, std::vector<std::uint8_t>* rgba);

private:
    X11WindowCopy() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine::platform

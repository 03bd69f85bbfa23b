#pragma once

struct SDL_Window;

namespace engine::platform {

// A window destroyed from outside (by the window manager, or a tool that
// closes windows by force) makes every later request about it fail, and
// Xlib's default answer to such an error ends the process with status 1:
// no save written, no clean end. While a window is watched, errors about
// its X window are taken as its end instead (the run ends at once, without
// the question a close request may ask); once it is gone, the errors
// its tear-down raises are passed over too. Errors about anything else reach
// the handler that was there before. Does nothing on other window systems.
void watchX11Window(SDL_Window* window);
// After the window is destroyed and before the display is closed.
void unwatchX11Window();
// Whether the watched window has been destroyed from outside.
bool isX11WindowGone();
// The X window watched now, 0 for none: for tests that act on the window as
// another client would.
unsigned long watchedX11Window();

}  // namespace engine::platform

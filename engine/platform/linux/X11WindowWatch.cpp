#include "engine/platform/linux/X11WindowWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "engine/core/Log.h"

namespace engine::platform {

namespace {

// Xlib calls the handler on whichever thread made the failing request.
std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_gone{false};
XErrorHandler g_previous = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    const unsigned long window = g_window.load();
    if (window != 0 && (g_gone.load() || error->resourceid == window)) {
        if (!g_gone.exchange(true)) log("window: the window was destroyed from outside; the game ends as on a close");
        return 0;
    }
    return g_previous != nullptr ? g_previous(display, error) : 0;
}

}  // namespace

void watchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_gone = false;
    g_window = static_cast<unsigned long>(info.info.x11.window);
    const XErrorHandler previous = XSetErrorHandler(onXError);
    if (previous != onXError) g_previous = previous;
}

void unwatchX11Window() {
    // Called once the display is closed: nothing more can come about the
    // window, and the next window starts whole. The handler itself stays.
    g_window = 0;
    g_gone = false;
}

bool isX11WindowGone() { return g_gone.load(); }

}  // namespace engine::platform

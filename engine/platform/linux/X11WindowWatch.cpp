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
Display* g_display = nullptr;
XErrorHandler g_previous = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    const unsigned long window = g_window.load();
    if (window != 0 && (g_gone.load() || error->resourceid == window)) {
        if (!g_gone.exchange(true)) log("window: the window was destroyed from outside; the game ends at once");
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
    g_display = info.info.x11.display;
    g_window = static_cast<unsigned long>(info.info.x11.window);
    const XErrorHandler previous = XSetErrorHandler(onXError);
    if (previous != onXError) g_previous = previous;
}

void unwatchX11Window() {
    if (g_window == 0) return;
    // The answers to what was just asked about the window (its destruction
    // among them) arrive now, while it is still watched: a window gone from
    // outside answers with errors. Then the next window, which may even get
    // the same number, starts whole. The handler itself stays.
    if (g_display != nullptr) XSync(g_display, False);
    g_window = 0;
    g_gone = false;
    g_display = nullptr;
}

bool isX11WindowGone() { return g_gone.load(); }

unsigned long watchedX11Window() { return g_window.load(); }

}  // namespace engine::platform

// A window destroyed from outside, as a window manager's kill or a tool
// that closes windows by force does: the program hears a close, where Xlib
// alone would end the process with status 1 at the next request about it.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

#include <cstring>
#include <string>

#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

// The window (below root) whose name is the title, or 0.
Window findWindowNamed(Display* display, Window root, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, root, &name) != 0 && name != nullptr) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return root;
    }
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = findWindowNamed(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

// Needs a display (the test command gives one); skipped without.
TEST(WindowView, DestroyedFromOutsideIsToldAsAClose) {
    if (!engine::platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
    testing_support::ScopedEnv size("ENGINE_FRAME_SIZE", "96x64");
    const char* title = "window destroyed from outside";
    engine::GLView* view = engine::GLView::create(title);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->getSurface()->isHeadless());
    view->pollInputEvents();

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window window = findWindowNamed(other, DefaultRootWindow(other), title);
    ASSERT_NE(window, 0u);
    XDestroyWindow(other, window);
    XSync(other, False);
    XCloseDisplay(other);

    // Frames go on as the game's would, until the close is heard.
    for (int frame = 0; frame < 120 && !view->isQuitRequested(); ++frame) {
        view->makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        view->pollInputEvents();
    }
    EXPECT_TRUE(view->isQuitRequested());
    // The tear-down's own requests about the window are passed over too.
    view->end();
}

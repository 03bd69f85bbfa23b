// A window acted on from outside, as a window manager or another client
// does. Destroyed (a window manager's kill, a tool that closes windows by
// force): the program ends as on a quit, where Xlib alone would end the
// process with status 1 at the next request about it. Asked to close (the
// close button): the application is asked first. Resized: the whole canvas
// is shown in the new frame.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/X11WindowWatch.h"

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

// The view's window, as another client sees it.
Window windowOf(engine::GLView* view) {
    view->pollInputEvents();
    return static_cast<Window>(engine::platform::watchedX11Window());
}

// A view in an X window. Under the virtual display the window system's start
// in a process that has already had windows at times fails to reach the X
// server and falls back to a window of another kind, which no other client
// can act on: such a view is ended and made again.
engine::GLView* createXWindowView(const char* title) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        engine::GLView* view = engine::GLView::create(title);
        if (view == nullptr || windowOf(view) != 0) return view;
        view->end();
    }
    return nullptr;
}

}  // namespace

namespace {

class NoApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    bool applicationShouldClose() override {
        ++closeRequests;
        return false;
    }
    int closeRequests = 0;
};

// Frames go on as the game's would, until the condition holds.
template <class Condition>
void drawFramesUntil(engine::GLView* view, Condition done) {
    for (int frame = 0; frame < 120 && !done(); ++frame) {
        view->makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        view->pollInputEvents();
    }
}

}  // namespace

TEST(WindowView, TheCloseButtonAsksTheApplication) {
    if (!engine::platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
    testing_support::ScopedEnv size("ENGINE_FRAME_SIZE", "320x568");
    const char* title = "window asked to close";
    NoApp app;
    engine::GLView* view = createXWindowView(title);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->getSurface()->isHeadless());
    view->pollInputEvents();

    // What a window manager sends when the close button is pressed.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window window = windowOf(view);
    ASSERT_NE(window, 0u);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, window, False, NoEventMask, &close);
    XSync(other, False);
    XCloseDisplay(other);

    drawFramesUntil(view, [&] { return app.closeRequests > 0; });
    EXPECT_EQ(app.closeRequests, 1);
    // The only window closing is no quit of its own.
    view->pollInputEvents();
    EXPECT_FALSE(view->isQuitRequested());
    view->end();
}

TEST(WindowView, ResizedFromOutsideShowsTheWholeCanvas) {
    if (!engine::platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
    testing_support::ScopedEnv size("ENGINE_FRAME_SIZE", "320x568");
    const char* title = "window resized from outside";
    engine::GLView* view = createXWindowView(title);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->getSurface()->isHeadless());
    const float scale = view->getContentScaleFactor();
    view->setDesignResolutionSize(view->getFrameSize().width, view->getFrameSize().height,
                                  engine::ResolutionPolicy::FIXED_WIDTH);
    const engine::Size canvas = view->getDesignResolutionSize();
    view->pollInputEvents();

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window window = windowOf(view);
    ASSERT_NE(window, 0u);
    XResizeWindow(other, window, 640, 568);
    XSync(other, False);
    XCloseDisplay(other);

    drawFramesUntil(view, [&] { return view->getFrameSize().width != canvas.width; });
    EXPECT_EQ(view->getFrameSize(), engine::Size(640 * scale, 568 * scale));
    EXPECT_EQ(view->getDesignResolutionSize(), canvas);
    EXPECT_FLOAT_EQ(view->getScaleX(), view->getScaleY());
    EXPECT_FLOAT_EQ(view->getViewPortRect().origin.x, 160 * scale) << "bars at the sides";
    view->end();
}

TEST(WindowView, ASizeBelowTheSmallestWindowIsRefused) {
    if (!engine::platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
    testing_support::ScopedEnv size("ENGINE_FRAME_SIZE", "1x568");
    engine::GLView* view = engine::GLView::create("window too small");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->getSurface()->isHeadless());
    const float scale = view->getContentScaleFactor();
    EXPECT_EQ(view->getFrameSize(), engine::Size(640 * scale, 1136 * scale));
    view->end();
}

// Needs a display (the test command gives one); skipped without. Last of
// the tests that act on the window as another client: after a window is
// destroyed from outside, the next start of the window system in this
// process at times fails to reach the X server and opens a window of
// another kind, which the tests after this one could not act on.
TEST(WindowView, DestroyedFromOutsideIsToldAsAClose) {
    if (!engine::platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
    testing_support::ScopedEnv size("ENGINE_FRAME_SIZE", "320x568");
    const char* title = "window destroyed from outside";
    engine::GLView* view = createXWindowView(title);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->getSurface()->isHeadless());
    view->pollInputEvents();

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window window = windowOf(view);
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

/*
 * Opens the default view through GLView::create, first off screen and then as a window, and closes
 * it again with end(). The settings must be in place before create is called, because the frame
 * size checked afterwards comes from them.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

#include <cstdlib>

#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "support/HeadlessGL.h"

using engine::GLView;
using engine::Size;

namespace {

using testing_support::ScopedEnv;

}  // namespace

TEST(DefaultView, SettingsChooseOffScreenDrawingAndTheFrameSize) {
    ScopedEnv headless("ENGINE_HEADLESS", "1");
    ScopedEnv size("ENGINE_FRAME_SIZE", "100x50");
    GLView* view = GLView::create("My Game");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getSurface()->isHeadless());
    EXPECT_EQ(view->getFrameSize(), Size(100, 50));
    view->end();
}

// Needs a display (for instance under xvfb-run); skipped without one.
TEST(WindowView, OpensDrawsAndPresents) {
    if (!engine::platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
    ScopedEnv size("ENGINE_FRAME_SIZE", "320x568");
    GLView* view = GLView::create("window test");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->getSurface()->isHeadless());
    const float scale = view->getContentScaleFactor();
    // The setting counts points and the frame counts pixels: at a content scale of 2, "320x568"
    // gives a frame of 640 x 1136.
    EXPECT_EQ(view->getFrameSize(), Size(320 * scale, 568 * scale));

    ASSERT_TRUE(view->makeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Read before swapBuffers, since a swap may leave the back buffer undefined. The value holds
    // red in its top byte and alpha in its lowest.
    EXPECT_EQ(testing_support::readPixels(0, 0, 1, 1).at(0, 0), 0x00ff00ffu);
    view->swapBuffers();

    view->setIMEKeyboardState(true);
    EXPECT_TRUE(view->getSurface()->isTextInputActive());
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(view->getSurface()->isTextInputActive());

    view->pollInputEvents();
    EXPECT_FALSE(view->isQuitRequested());
    view->end();
    EXPECT_FALSE(view->isOpenGLReady());
}

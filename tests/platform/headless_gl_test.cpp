/*
 * Runs off-screen GL views on the installed driver and asks GL what came of it. HeadlessGL or
 * GLView's own factories make the view, the test draws or sets state, and glGet calls, readPixels
 * or the view's getters give the answer. GL calls act on whichever context is current, so the test
 * with two views has to choose one before it draws. The driver test looks at the modules loaded in
 * the process instead, because that question outlives the view.
 */
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "support/HeadlessGL.h"

using engine::GLView;
using engine::Rect;
using engine::ResolutionPolicy;
using engine::Size;
using engine::platform::HeadlessBacking;
using testing_support::HeadlessGL;
using testing_support::readPixels;

namespace {

class HeadlessContext : public ::testing::TestWithParam<HeadlessBacking> {};

}  // namespace

// Both ways of backing an off-screen view must behave like a window: the
// formats asked for, drawing that reads back, and the full-size viewport.
TEST_P(HeadlessContext, ComesUpDrawsAndReadsBack) {
    HeadlessGL gl(64, 32, GetParam());
    ASSERT_TRUE(gl.ok());
    GLView* view = gl.view();
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view->getFrameSize(), Size(64, 32));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(64, 32));
    EXPECT_FLOAT_EQ(view->getContentScaleFactor(), 1.0f);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version, "OpenGL ES", 9), 0) << version;

    // bits[i] answers queries[i], so index 0 is red, 3 alpha, 4 depth and 5 stencil; reordering
    // one list means reordering the checks below.
    GLint bits[6] = {};
    const GLenum queries[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i) glGetIntegerv(queries[i], &bits[i]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_GE(bits[4], 24);
    EXPECT_EQ(bits[5], 8);

    // Drawing code that binds its own render targets binds this one back.
    GLint bound = -1;
    // A query that fails writes nothing, and the starting -1 then cannot pass for framebuffer 0,
    // the default one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), view->getSurface()->getFramebuffer());
    if (GetParam() == HeadlessBacking::FRAMEBUFFER_OBJECT) {
        EXPECT_NE(bound, 0);
    }

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    const auto pixels = readPixels(0, 0, 64, 32);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The points are two opposite corners and one inside; 63,31 is the last pixel of a 64 x 32
    // frame. Pixels are packed with red in the top byte and alpha in the lowest, so this clear
    // reads as about 0xff8000ff.
    for (auto [x, y] : {std::pair{0, 0}, {63, 31}, {20, 10}}) {
        const std::uint32_t rgba = pixels.at(x, y);
        EXPECT_EQ(rgba >> 24, 255u);
        // Green 0.5 is 127.5 of 255, which may be stored as 127 or 128.
        EXPECT_NEAR(static_cast<int>((rgba >> 16) & 0xff), 128, 1);
        EXPECT_EQ(rgba & 0xffff, 0x00ffu);
    }
}

INSTANTIATE_TEST_SUITE_P(Backings, HeadlessContext,
                         ::testing::Values(HeadlessBacking::AUTOMATIC, HeadlessBacking::FRAMEBUFFER_OBJECT),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ from one another.
                             return info.param == HeadlessBacking::AUTOMATIC ? std::string("Automatic")
                                                                             : std::string("FramebufferObject");
                         });

TEST(HeadlessView, TwoViewsLiveSideBySideAndEndingOneLeavesTheOther) {
    HeadlessGL first(8, 8);
    {
        HeadlessGL second(4, 4);
        ASSERT_TRUE(first.ok() && second.ok());
        second.view()->end();
        EXPECT_FALSE(second.view()->isOpenGLReady());
        second.view()->swapBuffers();  // harmless once ended
    }
    // Making and ending the second view may have changed the current context, so the first is
    // chosen again before any GL call.
    ASSERT_TRUE(first.view()->makeCurrent());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(readPixels(0, 0, 8, 8).at(7, 7), 0x0000ffffu);
}

TEST(HeadlessView, ImpossibleSizesGiveNoView) {
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {1 << 20, 4}}) {
        EXPECT_EQ(GLView::createHeadless(w, h), nullptr) << w << " x " << h;
    }
    EXPECT_EQ(GLView::createWithEAGLView(nullptr), nullptr);
}

// Frame 400 x 480 with a 160 x 240 canvas shown whole: scale 2, and the
// canvas sits 40 pixels in from the left.
TEST(HeadlessView, ViewportAndScissorAreSetInDesignPoints) {
    HeadlessGL gl(400, 480);
    ASSERT_TRUE(gl.ok());
    GLView* view = gl.view();
    view->setDesignResolutionSize(160, 240, ResolutionPolicy::SHOW_ALL);
    // The smaller ratio wins: 400 / 160 is 2.5 and 480 / 240 is 2. The canvas is then 320 wide,
    // and half of the 80 left over is the 40 here.
    ASSERT_EQ(view->getViewPortRect(), Rect(40, 0, 320, 480));

    // Scaling comes before the fraction is dropped: 10.7 * 2 + 40 = 61.4 gives 61, and 40.9 * 2 =
    // 81.8 gives 81.
    view->setViewPortInPoints(10.7f, 20, 30, 40.9f);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{61, 40, 60, 81}));

    EXPECT_FALSE(view->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);

    view->setScissorInPoints(10, 20, 30, 40.9f);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{60, 40, 60, 81}));
    // The rectangle is worked back from GL's whole pixels, so 81 / 2 returns 40.5 and not the 40.9
    // that was set.
    EXPECT_EQ(view->getScissorRect(), Rect(10, 20, 30, 40.5f));
    // Pixels in the bar left of the canvas lie at negative points.
    glScissor(0, 0, 8, 8);
    EXPECT_EQ(view->getScissorRect(), Rect(-20, 0, 4, 4));
}

TEST(HeadlessView, EndingStopsTheFrameTickAndDetachesTheView) {
    auto* tick = engine::platform::FrameTick::getInstance();
    HeadlessGL gl(4, 4);
    ASSERT_TRUE(gl.ok());
    EXPECT_EQ(tick->getAttachedView(), gl.view());
    tick->startMainLoop();
    gl.view()->end();
    EXPECT_FALSE(tick->isRunning());
    EXPECT_EQ(tick->getAttachedView(), nullptr);
}

namespace {

// Callback for dl_iterate_phdr, with data pointing at the int to raise. Returning 0 keeps the walk
// going; any other value would end it at that module.
int countDriverModules(dl_phdr_info* info, size_t, void* data) {
    const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (name.find("_dri.so") != std::string_view::npos || name.find("libgallium") != std::string_view::npos) {
        ++*static_cast<int*>(data);
    }
    return 0;
}

int driverModulesLoaded() {
    int count = 0;
    dl_iterate_phdr(countDriverModules, &count);
    return count;
}

}  // namespace

// The last display's end unloads the GL driver unless it is kept: loading it
// again costs every later surface, and what it kept until exit is then
// reported as a leak no suppression can name.
TEST(HeadlessView, TheDriverStaysLoadedAfterTheLastViewEnds) {
    {
        HeadlessGL gl(16, 16);
        ASSERT_TRUE(gl.ok());
        // Guards the check after the block: with no matching module loaded now, a count of 0 there
        // would say nothing about unloading.
        ASSERT_GT(driverModulesLoaded(), 0) << "no DRI driver module: is this GL Mesa's?";
    }
    EXPECT_GT(driverModulesLoaded(), 0);
}

// A window keeps its last picture: a frame that changes a small part draws
// and presents only that part, and what the window shows is the old
// picture everywhere else. The window's pixels are read as another client
// of the display reads them, not through the GL.
#include <gtest/gtest.h>

#include "support/FrameStepper.h"
#include "support/ScopedEnv.h"

#include <cstdint>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/X11WindowWatch.h"
#include "engine/render/GL.h"
#include "engine/render/GLStateCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace engine;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 568;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The window's pixel at (x, y) from its top left, as the X server holds it.
class ShownWindow {
public:
    ShownWindow() : _display(XOpenDisplay(nullptr)) {}
    ~ShownWindow() {
        if (_display != nullptr) XCloseDisplay(_display);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    bool read() {
        const auto window = static_cast<Window>(platform::watchedX11Window());
        if (_display == nullptr || window == 0) return false;
        XImage* image = XGetImage(_display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        _pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) _pixels[static_cast<std::size_t>(y) * kWidth + x] = XGetPixel(image, x, y);
        }
        XDestroyImage(image);
        return true;
    }
    Rgb at(int x, int y) const {
        const unsigned long pixel = _pixels[static_cast<std::size_t>(y) * kWidth + x];
        return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                static_cast<int>(pixel & 0xff)};
    }

private:
    Display* _display;
    std::vector<unsigned long> _pixels;
};

std::vector<std::uint32_t> g_faults;
void recordFault(std::uint32_t frame) { g_faults.push_back(frame); }

// A director drawing into a window of kWidth x kHeight pixels, points
// being pixels.
class WindowPicture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::isDisplayAvailable()) GTEST_SKIP() << "no display";
        director = Director::getInstance();
        GLStateCache::invalidate();
        view = GLView::createWindowed("window picture", kWidth, kHeight);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->getSurface()->isHeadless());
        ASSERT_EQ(view->getContentScaleFactor(), 1.0f);
        director->setOpenGLView(view);
        director->setProjection(Director::PROJECTION_2D);
        director->setSkipsUnchangedFrames(true);
        director->setDrawsWholeFrames(false);
        before = Director::setKeptFrameCheck(&recordFault);
        g_faults.clear();
    }
    void TearDown() override {
        if (director == nullptr) return;
        Director::setKeptFrameCheck(before);
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    GLView* view = nullptr;
    Director::KeptFrameFault before = nullptr;

    // Red over the whole window, but the present told of a small box only.
    void presentPartOfARedFrame() {
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view->setFrameScissor(10, 10, 8, 8);
        view->clearFrameScissor();
        view->swapBuffers();
    }
};

}  // namespace

TEST_F(WindowPicture, AFrameChangingASmallPartShowsItOverTheKeptPicture) {
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 160, 0, 255), kWidth, kHeight));
    auto* patch = LayerColor::create(Color4B(200, 0, 0, 255), 20, 20);
    // 40 pixels from the left, 60 from the bottom.
    patch->setPosition(Vec2(40, 60));
    scene->addChild(patch);
    director->runWithScene(scene);
    stepper.tickWithoutTime();
    stepper.step(3);
    // The server maps the window in its own time, and the exposure that
    // follows redraws the frame whole: wait until the window shows (each
    // read is a round trip to the server), then let the frames after it
    // take the exposure in, so that what the test changes next is the only
    // change.
    for (int frame = 0; frame < 120 && !ShownWindow().read(); ++frame) stepper.step();
    stepper.step(3);

    patch->setColor(Color3B(0, 0, 220));
    stepper.step();
    ASSERT_TRUE(director->isFrameDrawn());
    EXPECT_TRUE(director->isFrameDrawnInPart()) << "the window drew the whole frame again";
    const PixelBox& part = director->getDrawnPart();
    EXPECT_LT(part.width * part.height, kWidth * kHeight / 50);

    ShownWindow shown;
    ASSERT_TRUE(shown.read());
    // From the top: the patch spans rows kHeight - 80 to kHeight - 61.
    const struct {
        const char* where;
        int x, y;
        Rgb colour;
    } points[] = {
        {"the patch, changed", 50, kHeight - 70, {0, 0, 220}}, {"the patch's corner", 40, kHeight - 61, {0, 0, 220}},
        {"beside the patch", 70, kHeight - 70, {0, 160, 0}},   {"far from it", 300, 10, {0, 160, 0}},
        {"just above it", 50, kHeight - 82, {0, 160, 0}},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.where);
        EXPECT_EQ(shown.at(p.x, p.y), p.colour);
    }
    EXPECT_TRUE(g_faults.empty());
}

// Another client's window over part of this one: the server holds no
// pixels of this one there, so the check reads nothing rather than take
// the window on top for a wrong picture; uncovered, it checks again.
TEST_F(WindowPicture, ThePresentCheckSkipsAWindowPartlyCovered) {
    if (!view->getSurface()->keepsLastPicture()) GTEST_SKIP() << "this window is swapped whole";
    ASSERT_TRUE(view->makeCurrent());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto window = static_cast<Window>(platform::watchedX11Window());
    ASSERT_NE(window, 0u);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    unmanaged.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(display, DefaultRootWindow(display), x + 10, y + 10, 60, 60, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &unmanaged);
    XMapRaised(display, cover);
    XSync(display, False);

    glClearColor(0, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    EXPECT_TRUE(g_faults.empty()) << "a covered window's picture was taken for the one drawn";

    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    // Uncovered, a present that leaves out part of what changed is caught.
    presentPartOfARedFrame();
    EXPECT_EQ(g_faults.size(), 1u);
}

// The check of presents sees what the window shows: a present that leaves
// out part of what changed is a fault of the frame.
TEST_F(WindowPicture, ThePresentCheckSeesAPartLeftOut) {
    if (!view->getSurface()->keepsLastPicture()) GTEST_SKIP() << "this window is swapped whole";
    ASSERT_TRUE(view->makeCurrent());
    glClearColor(0, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();
    EXPECT_TRUE(g_faults.empty());

    presentPartOfARedFrame();
    EXPECT_EQ(g_faults.size(), 1u);
    g_faults.clear();

    // The next whole present shows it all again.
    view->swapBuffers();
    EXPECT_TRUE(g_faults.empty());
}

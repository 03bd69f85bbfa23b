// What a window asks of the view besides input: a close request goes to the
// application, which may keep the window open to ask the player first, and
// a new size is fitted with the whole canvas shown, its aspect kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "support/QueuedSurface.h"

using engine::GLView;
using engine::Size;
using engine::platform::SurfaceEvent;

namespace {

class AskingApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { hooks.push_back("background"); }
    void applicationWillEnterForeground() override { hooks.push_back("foreground"); }
    bool applicationShouldClose() override {
        hooks.push_back("close");
        ++closeRequests;
        return closesAtOnce;
    }
    void applicationScreenSizeChanged(int width, int height) override {
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    bool closesAtOnce = false;
    int closeRequests = 0;
    std::vector<std::string> hooks;
    std::vector<std::string> sizes;
};

class WindowRequests : public ::testing::Test {
protected:
    void SetUp() override {
        surface = new testing_support::QueuedSurface();
        surface->height = 568;
        view = GLView::createWithEAGLView(surface);
        ASSERT_NE(view, nullptr);
        view->retain();
    }
    void TearDown() override {
        view->end();
        view->release();
        engine::platform::FrameTick::destroyInstance();
    }
    void deliver(std::vector<SurfaceEvent> events) {
        surface->queued = std::move(events);
        view->pollInputEvents();
    }

    testing_support::QueuedSurface* surface = nullptr;  // the view's
    GLView* view = nullptr;
};

TEST_F(WindowRequests, ACloseRequestEndsTheRunOnlyWhenTheApplicationLetsIt) {
    using Type = SurfaceEvent::Type;
    AskingApp app;
    deliver({{Type::CLOSE}});
    EXPECT_EQ(app.closeRequests, 1);
    EXPECT_FALSE(view->isQuitRequested()) << "the application asks the player first";
    app.closesAtOnce = true;
    deliver({{Type::CLOSE}});
    EXPECT_EQ(app.closeRequests, 2);
    EXPECT_TRUE(view->isQuitRequested());
}

// The close button of a window in the background: the game comes back to
// draw its question, and a focus regained later is no second return.
TEST_F(WindowRequests, ACloseRequestInTheBackgroundBringsTheGameBackFirst) {
    using Type = SurfaceEvent::Type;
    AskingApp app;
    deliver({{Type::FOCUS_LOST}, {Type::CLOSE}, {Type::FOCUS_GAINED}});
    EXPECT_EQ(app.hooks, (std::vector<std::string>{"background", "foreground", "close"}));
}

TEST_F(WindowRequests, AQuitEndsTheRunWithoutAsking) {
    AskingApp app;
    deliver({{SurfaceEvent::Type::QUIT}});
    EXPECT_EQ(app.closeRequests, 0);
    EXPECT_TRUE(view->isQuitRequested());
}

TEST_F(WindowRequests, WithoutAnApplicationACloseRequestEndsTheRun) {
    deliver({{SurfaceEvent::Type::CLOSE}});
    EXPECT_TRUE(view->isQuitRequested());
}

TEST_F(WindowRequests, ANewSizeShowsTheWholeCanvasWithItsAspectKept) {
    AskingApp app;
    view->setDesignResolutionSize(320, 568, engine::ResolutionPolicy::FIXED_WIDTH);
    struct Case {
        int width, height;
        float scale;
        engine::Rect viewport;
    };
    const Case cases[] = {
        {640, 1136, 2.0f, {0, 0, 640, 1136}},   // the same shape, larger
        {640, 568, 1.0f, {160, 0, 320, 568}},   // wider: bars at the sides
        {320, 1136, 1.0f, {0, 284, 320, 568}},  // taller: bars above and below
        {160, 284, 0.5f, {0, 0, 160, 284}},     // smaller than the canvas
    };
    for (const Case& c : cases) {
        surface->width = c.width;
        surface->height = c.height;
        deliver({{SurfaceEvent::Type::EXPOSED}});
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(view->getFrameSize(), Size(c.width, c.height));
        EXPECT_EQ(view->getDesignResolutionSize(), Size(320, 568)) << "the canvas the scenes were laid out on";
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scale);
        const engine::Rect& viewport = view->getViewPortRect();
        EXPECT_FLOAT_EQ(viewport.origin.x, c.viewport.origin.x);
        EXPECT_FLOAT_EQ(viewport.origin.y, c.viewport.origin.y);
        EXPECT_FLOAT_EQ(viewport.size.width, c.viewport.size.width);
        EXPECT_FLOAT_EQ(viewport.size.height, c.viewport.size.height);
    }
    // A redraw of the same size changes nothing and tells nobody.
    deliver({{SurfaceEvent::Type::EXPOSED}});
    EXPECT_EQ(app.sizes, (std::vector<std::string>{"640x1136", "640x568", "320x1136", "160x284"}));
}

}  // namespace

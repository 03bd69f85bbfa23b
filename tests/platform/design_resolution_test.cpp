/*
 * Checks how a view turns a frame size, a design size and a policy into scales, a viewport and a
 * visible area, with numbers worked out by hand. The frame has to be set first, since
 * setDesignResolutionSize() derives the rest from it; a later change of the frame alone leaves
 * scales and viewport as they were. The observer of such changes is shared by all views, so the
 * test that sets one takes it away again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GLViewProtocol.h"

using engine::GLViewProtocol;
using engine::Rect;
using engine::ResolutionPolicy;
using engine::Size;
using engine::Vec2;

namespace {

// The geometry alone; nothing here touches GL.
class PlainView : public GLViewProtocol {
public:
    // These overrides exist only so that the class can be instantiated; no test depends on what
    // they do.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// One row of the table: the frame and policy that go in, and the scales, design size and viewport
// that must come out. The design size is listed because the fixed policies may change it from the
// 640 by 1136 asked for.
struct PolicyCase {
    const char* name;
    Size frame;
    ResolutionPolicy policy;
    float scaleX;
    float scaleY;
    Size design;  // after the policy
    Rect viewport;
};

// In frame pixels: the expected rectangles are float products such as 640 * 1.8028, so they are
// not compared bit for bit.
constexpr float kTolerance = 0.01f;

void expectNear(const Rect& actual, const Rect& expected, const char* name) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, kTolerance) << name;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, kTolerance) << name;
    EXPECT_NEAR(actual.size.width, expected.size.width, kTolerance) << name;
    EXPECT_NEAR(actual.size.height, expected.size.height, kTolerance) << name;
}

}  // namespace

TEST(DesignResolution, PoliciesFitTheDesignCanvasIntoTheFrame) {
    // A 1536 by 2048 frame gives 1536 / 640 = 2.4 across and 1.8028 down. SHOW_ALL takes the
    // smaller, leaving bars of about 191 at each side; NO_BORDER takes the larger, so the picture
    // is 2726.4 high and starts at -339.2.
    const float tall = 2048.0f / 1136.0f;  // 1.8028
    // Rounding 638.7 up to 639 makes the viewport about 750.4 wide, a little more than the frame,
    // so its x is slightly below zero.
    const float slim = 1334.0f / 1136.0f;  // 1.1743
    const PolicyCase cases[] = {
        {"same size, fixed width", {640, 1136}, ResolutionPolicy::FIXED_WIDTH, 1, 1, {640, 1136}, {0, 0, 640, 1136}},
        {"shorter frame, fixed width", {640, 960}, ResolutionPolicy::FIXED_WIDTH, 1, 1, {640, 960}, {0, 0, 640, 960}},
        {"tablet, show all",
         {1536, 2048},
         ResolutionPolicy::SHOW_ALL,
         tall,
         tall,
         {640, 1136},
         {(1536 - 640 * tall) / 2, 0, 640 * tall, 2048}},
        {"tablet, no border",
         {1536, 2048},
         ResolutionPolicy::NO_BORDER,
         2.4f,
         2.4f,
         {640, 1136},
         {0, (2048 - 1136 * 2.4f) / 2, 1536, 1136 * 2.4f}},
        {"tablet, exact fit", {1536, 2048}, ResolutionPolicy::EXACT_FIT, 2.4f, tall, {640, 1136}, {0, 0, 1536, 2048}},
        {"tablet, no policy", {1536, 2048}, ResolutionPolicy::NO_POLICY, 2.4f, tall, {640, 1136}, {0, 0, 1536, 2048}},
        // 750 / 1.1743 = 638.7, rounded up to a whole point.
        {"wider phone, fixed height",
         {750, 1334},
         ResolutionPolicy::FIXED_HEIGHT,
         slim,
         slim,
         {639, 1136},
         {(750 - 639 * slim) / 2, 0, 639 * slim, 1334}},
    };
    for (const PolicyCase& c : cases) {
        PlainView view;
        view.setFrameSize(c.frame.width, c.frame.height);
        view.setDesignResolutionSize(640, 1136, c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-4f) << c.name;
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-4f) << c.name;
        EXPECT_EQ(view.getDesignResolutionSize(), c.design) << c.name;
        expectNear(view.getViewPortRect(), c.viewport, c.name);
        // NO_BORDER cuts part of the canvas off, so there the visible area is smaller than the
        // design size; the next test has its numbers.
        if (c.policy != ResolutionPolicy::NO_BORDER) {
            EXPECT_EQ(view.getVisibleSize(), c.design) << c.name;
            EXPECT_EQ(view.getVisibleOrigin(), Vec2(0, 0)) << c.name;
        }
    }
}

TEST(DesignResolution, NoBorderShowsOnlyTheMiddleOfTheCanvas) {
    PlainView view;
    view.setFrameSize(1536, 2048);
    view.setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    // The 339.2 pixels cut off at each end are 339.2 / 2.4 = 141.333 points, and the frame shows
    // 2048 / 2.4 = 853.333 points of the height.
    expectNear(view.getVisibleRect(), Rect(0, 141.333f, 640, 853.333f), "visible rect");
}

TEST(DesignResolution, ZeroSidesAreIgnoredAndTheObserverHearsOnlyEffectiveChanges) {
    std::vector<Size> heard;
    // The observer belongs to the class and not to a view, and this one holds a reference to a
    // local list. It must be removed before the list goes out of scope.
    GLViewProtocol::setDesignResolutionObserver(
        [&heard](GLViewProtocol* view) { heard.push_back(view->getDesignResolutionSize()); });

    PlainView view;
    // Without a frame the request is stored but nothing can be derived.
    view.setDesignResolutionSize(320, 480, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view.getDesignResolutionSize(), Size(320, 480));
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(heard.empty());

    view.setFrameSize(640, 960);
    EXPECT_EQ(view.getDesignResolutionSize(), Size(640, 960));  // the frame size stands in
    view.setDesignResolutionSize(320, 480, ResolutionPolicy::SHOW_ALL);
    // The zero sides come with another policy on purpose: SHOW_ALL still standing afterwards
    // proves that the whole request was dropped, not just its size.
    view.setDesignResolutionSize(0, 480, ResolutionPolicy::EXACT_FIT);
    view.setDesignResolutionSize(320, 0, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view.getScaleX(), 2.0f);
    // One entry only: the request without a frame, the frame size itself and the two zero-sided
    // requests stayed silent.
    EXPECT_EQ(heard, std::vector<Size>{Size(320, 480)});

    GLViewProtocol::setDesignResolutionObserver(nullptr);
    // A valid change that the observer would have heard; the list stays at one entry because it
    // has been removed.
    view.setDesignResolutionSize(640, 960, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(DesignResolution, FrameSizeAloneLeavesScalesAndViewport) {
    PlainView view;
    view.setFrameSize(640, 960);
    view.setDesignResolutionSize(320, 480, ResolutionPolicy::SHOW_ALL);
    view.setFrameSize(100, 100);
    EXPECT_EQ(view.getFrameSize(), Size(100, 100));
    EXPECT_EQ(view.getDesignResolutionSize(), Size(100, 100));
    EXPECT_FLOAT_EQ(view.getScaleX(), 2.0f);
    // Still 320 * 2 by 480 * 2 from the earlier request, though the frame is now 100 by 100.
    EXPECT_EQ(view.getViewPortRect(), Rect(0, 0, 640, 960));
}

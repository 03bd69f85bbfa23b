// The scroll view driven by hand-made touches and exact 1/60 s frames: the
// move threshold, the rubber band, coasting and settling, several fingers,
// touches that end while the view is hidden, and nested clipping read back
// from a drawn frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WidgetStage.h"
#include "engine/core/Device.h"
#include "engine/render/GL.h"
#include "engine/scene/LayerColor.h"
#include "engine/widgets/ScrollView.h"
#include "render/render_fixtures.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using namespace engine::extension;

namespace {

// A 100 x 100 view at (50, 50) onto a 100 x 300 container: the container
// may rest between y = -200 (its top at the view's top) and 0, and coast
// 20 points past either end. Touch locations pass through the projection
// and lose a few millionths, hence the tolerances.
class ScrollViewTest : public widgettest::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        scroll = ScrollView::create(Size(100, 100));
        ASSERT_NE(scroll, nullptr);
        scroll->setPosition(50, 50);
        scroll->setDirection(ScrollView::Direction::VERTICAL);
        scroll->setContentSize(Size(100, 300));
        scene->addChild(scroll);
        // The move that starts a drag must exceed this many points.
        threshold = ScrollView::MOVE_THRESHOLD_INCHES * static_cast<float>(Device::getDPI());
        ASSERT_LT(threshold, 10.0f);
    }

    float containerY() const { return scroll->getContainer()->getPositionY(); }

    // A finger put down at (100, y0) and dragged past the threshold by 10
    // points, which moves nothing yet.
    Touch* startDrag(float y0, float direction) {
        Touch* t = finger(100, y0);
        down(t);
        moveTo(t, 100, y0 + 10 * direction);
        EXPECT_TRUE(scroll->isTouchMoved());
        return t;
    }

    ScrollView* scroll = nullptr;
    float threshold = 0;
};

}  // namespace

TEST_F(ScrollViewTest, CreatedViewHasItsDefaultsAndLimits) {
    ScrollView* plain = ScrollView::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getViewSize(), Size(200, 200));
    EXPECT_EQ(plain->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(plain->isBounceable());
    EXPECT_TRUE(plain->isClippingToBounds());
    EXPECT_EQ(plain->getContainer()->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(plain->getContainer()->isIgnoreAnchorPointForPosition());

    EXPECT_EQ(scroll->getContentSize(), Size(100, 300));
    EXPECT_EQ(scroll->minContainerOffset(), Vec2(0, -200));
    EXPECT_EQ(scroll->getBounceMaxLimit(), Vec2(20, 20));
    EXPECT_EQ(scroll->getBounceMinLimit(), Vec2(-20, -220));

    // Children other than the container go into it.
    Node* child = Node::create();
    scroll->addChild(child, 3);
    EXPECT_EQ(child->getParent(), scroll->getContainer());
    EXPECT_EQ(child->getLocalZOrder(), 3);

    // Without bounces the offset stays inside [min, 0].
    scroll->setBounceable(false);
    scroll->setContentOffset(Vec2(30, 50));
    EXPECT_EQ(scroll->getContentOffset(), Vec2(0, 0));
    scroll->setContentOffset(Vec2(0, -500));
    EXPECT_EQ(scroll->getContentOffset(), Vec2(0, -200));
}

TEST_F(ScrollViewTest, DragsStartPastTheThresholdAndMoveByAThirdBeyondTheLimits) {
    Touch* t = finger(100, 100);
    down(t);
    moveTo(t, 100, 100 + threshold - 0.5f);  // too short: ignored
    EXPECT_FALSE(scroll->isTouchMoved());
    EXPECT_EQ(containerY(), 0);
    moveTo(t, 100, 110);  // past it: the drag starts, nothing moves
    EXPECT_TRUE(scroll->isTouchMoved());
    EXPECT_EQ(containerY(), 0);

    moveTo(t, 100, 90);  // inside the limits: one to one
    EXPECT_NEAR(containerY(), -20, 1e-3);
    moveTo(t, 100, 130);  // the move starts inside, so all of it counts
    EXPECT_NEAR(containerY(), 20, 1e-3);
    moveTo(t, 100, 140);  // now above 0: a rubber band
    EXPECT_NEAR(containerY(), 23.5f, 1e-3);
    moveTo(t, 150, 140);  // across the direction: nothing
    EXPECT_NEAR(containerY(), 23.5f, 1e-3);
    EXPECT_EQ(scroll->getContainer()->getPositionX(), 0);
    cancel(t);  // no coasting after a cancel
    stepper.step(5);
    EXPECT_NEAR(containerY(), 23.5f, 1e-3);
    EXPECT_EQ(scroll->getTouchCount(), 0u);
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(ScrollViewTest, ReleaseCoastsAtNinetyFivePercentAFrameUntilSlowThenStaysInside) {
    scroll->setContentOffset(Vec2(0, -100));
    Touch* t = startDrag(100, -1);
    moveTo(t, 100, 85);  // 5 points down
    EXPECT_NEAR(containerY(), -105, 1e-3);
    up(t);

    float y = -105, speed = -5;
    stepper.step();  // the step's timer starts counting
    int frames = 0;
    for (; frames < 100; ++frames) {
        stepper.step();
        y += speed;
        speed *= 0.95f;
        ASSERT_NEAR(containerY(), y, 1e-3) << "frame " << frames;
        if (std::fabs(speed) <= 1) break;
    }
    EXPECT_EQ(frames, 31);  // 5 × 0.95^32 is the first speed at or below 1
    stepper.step(20);
    EXPECT_NEAR(containerY(), y, 1e-3);  // stopped, and inside: no settle
}

TEST_F(ScrollViewTest, AFlingPastTheBounceLimitStopsThereAndSettlesBackInAQuarterSecondAtMost) {
    scroll->setContentOffset(Vec2(0, -100));
    Touch* t = startDrag(100, 1);
    moveTo(t, 100, 140);  // 30 points up
    EXPECT_NEAR(containerY(), -70, 1e-3);
    up(t);

    stepper.step();
    const float expected[] = {-40, -11.5f, 15.575f, 41.29625f};  // the last passes the limit of 20
    for (float y : expected) {
        stepper.step();
        EXPECT_NEAR(containerY(), y, 1e-3);
    }
    // Settling: a 0.15 s move back to 0.
    stepper.step(4);
    EXPECT_GT(containerY(), 0);
    EXPECT_LT(containerY(), 41.0f);
    stepper.step(8);
    EXPECT_EQ(containerY(), 0);
    stepper.step(5);
    EXPECT_EQ(containerY(), 0);
}

TEST_F(ScrollViewTest, SettlingPutsASmallContainerAtTheLeftAndTop) {
    scroll->setDirection(ScrollView::Direction::BOTH);
    scroll->setContentSize(Size(50, 50));
    scroll->setContentOffset(Vec2(30, 10));
    scroll->settleContainer(true);
    stepper.step(12);
    EXPECT_EQ(scroll->getContentOffset(), Vec2(0, 50));

    scroll->setContentSize(Size(100, 300));
    scroll->setContentOffset(Vec2(0, -120));
    scroll->settleContainer(false);  // inside: nothing to do
    EXPECT_EQ(scroll->getContentOffset(), Vec2(0, -120));
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewAreNotTakenAndTakenOnesAreNotSwallowed) {
    listenBelow();
    tap(20, 20);
    EXPECT_EQ(takeTrace(), (widgettest::Trace{"below:began", "below:ended"}));
    EXPECT_EQ(scroll->getTouchCount(), 0u);

    Touch* t = finger(100, 100);
    down(t);
    EXPECT_EQ(scroll->getTouchCount(), 1u);
    EXPECT_EQ(takeTrace(), (widgettest::Trace{"below:began"}));
    up(t);
}

TEST_F(ScrollViewTest, ThreeFingersNeitherPanNorPinchAndAFourthIsRefused) {
    Touch* a = finger(80, 80);
    Touch* b = finger(100, 100);
    Touch* c = finger(120, 120);
    Touch* d = finger(130, 130);
    for (Touch* t : {a, b, c, d}) down(t);
    EXPECT_EQ(scroll->getTouchCount(), 3u);
    moveTo(a, 80, 40);
    moveTo(b, 100, 40);
    EXPECT_EQ(containerY(), 0);
    EXPECT_EQ(scroll->getZoomScale(), 1);

    // After a pinch, one finger left does not pan.
    up(c);
    up(b);
    moveTo(a, 80, 140);
    EXPECT_EQ(containerY(), 0);
    EXPECT_FALSE(scroll->isDragging());
    up(a);
    up(d);
    EXPECT_EQ(scroll->getTouchCount(), 0u);
    Touch* e = startDrag(100, 1);  // a new touch pans again
    moveTo(e, 100, 130);
    EXPECT_NEAR(containerY(), 20, 1e-3);
}

TEST_F(ScrollViewTest, PinchZoomsByTheChangeOfDistanceWithinTheRange) {
    scroll->setMinScale(0.5f);
    scroll->setMaxScale(2.0f);
    const struct {
        const char* name;
        Vec2 a, b, bTo;
        float scale;
    } cases[] = {
        {"twice as far", Vec2(90, 100), Vec2(110, 100), Vec2(130, 100), 2.0f},
        {"half as far", Vec2(80, 100), Vec2(120, 100), Vec2(100, 100), 0.5f},
        {"past the range", Vec2(95, 100), Vec2(105, 100), Vec2(145, 100), 2.0f},
        // Both fingers on one point: no distance to scale by.
        {"from one point", Vec2(100, 100), Vec2(100, 100), Vec2(140, 100), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->getContainer()->setScale(1.0f);
        Touch* a = finger(c.a.x, c.a.y);
        Touch* b = finger(c.b.x, c.b.y);
        down(a);
        down(b);
        moveTo(b, c.bTo.x, c.bTo.y);
        EXPECT_FLOAT_EQ(scroll->getZoomScale(), c.scale);
        EXPECT_TRUE(std::isfinite(containerY()));
        up(a);
        up(b);
    }
}

// A touch that ends or is cancelled while the view is hidden must still be
// forgotten, or the view would count it for ever.
TEST_F(ScrollViewTest, TouchesEndingWhileHiddenAreForgotten) {
    for (bool cancelIt : {false, true}) {
        SCOPED_TRACE(cancelIt ? "cancelled" : "ended");
        scroll->setContentOffset(Vec2(0, -100));
        Touch* t = startDrag(100, 1);
        scroll->setVisible(false);
        if (cancelIt) {
            cancel(t);
        } else {
            up(t);
        }
        EXPECT_EQ(scroll->getTouchCount(), 0u);
        EXPECT_FALSE(scroll->isDragging());
        scroll->setVisible(true);
        stepper.step(3);
        EXPECT_NEAR(containerY(), -100, 1e-3);  // no coasting for a hidden release

        Touch* next = startDrag(100, 1);
        moveTo(next, 100, 130);
        EXPECT_NEAR(containerY(), -80, 1e-3);
        cancel(next);
    }
}

TEST_F(ScrollViewTest, LeavingTheStageForgetsTheFingers) {
    Touch* t = startDrag(100, 1);
    scroll->retain();
    scroll->removeFromParent();
    up(t);  // unheard: the view is off stage
    EXPECT_EQ(scroll->getTouchCount(), 0u);
    scene->addChild(scroll);
    scroll->release();
    Touch* next = startDrag(100, 1);
    moveTo(next, 100, 130);
    EXPECT_NEAR(containerY(), 20, 1e-3);
    up(next);
}

namespace {

class Counter : public ScrollViewDelegate {
public:
    void onScrolled(ScrollView*) override { ++scrolled; }
    void onZoomed(ScrollView*) override { ++zoomed; }
    int scrolled = 0;
    int zoomed = 0;
};

}  // namespace

TEST_F(ScrollViewTest, ADelegateHearsOfScrollsAndZooms) {
    Counter counter;
    scroll->setDelegate(&counter);
    scroll->setContentOffset(Vec2(0, -10));
    EXPECT_EQ(counter.scrolled, 1);
    scroll->setContentOffset(Vec2(0, -50), true);
    stepper.step(12);  // every frame of the 0.15 s move, and its end
    EXPECT_GE(counter.scrolled, 9);
    EXPECT_NEAR(containerY(), -50, 1e-3);
    const int before = counter.scrolled;
    stepper.step(3);
    EXPECT_EQ(counter.scrolled, before);  // the animation's step is gone

    scroll->setMaxScale(2);
    scroll->setZoomScale(1.5f);
    EXPECT_EQ(counter.zoomed, 1);
    scroll->setZoomScale(1.5f);  // unchanged: nothing
    EXPECT_EQ(counter.zoomed, 1);
    scroll->setDelegate(nullptr);
}

TEST_F(ScrollViewTest, TheMoveThresholdIsMeasuredInInchesWithAFallbackDensity) {
    const struct {
        float distance, scaleX, scaleY;
        int dpi;
        float inches;
    } cases[] = {
        {16, 1, 1, 160, 0.1f}, {-16, 1, 1, 160, 0.1f}, {16, 2, 2, 320, 0.1f},
        {16, 1, 3, 160, 0.2f}, {16, 1, 1, 0, 0.1f},    {16, 1, 1, -5, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_FLOAT_EQ(ScrollView::pointsToInches(c.distance, c.scaleX, c.scaleY, c.dpi), c.inches);
    }
}

TEST_F(ScrollViewTest, TurningTouchOffForgetsTheFingersAndStopsListening) {
    Touch* t = finger(100, 100);
    down(t);
    scroll->setTouchEnabled(false);
    EXPECT_EQ(scroll->getTouchCount(), 0u);
    EXPECT_FALSE(scroll->isDragging());
    up(t);
    tap(100, 100);
    EXPECT_EQ(scroll->getTouchCount(), 0u);
    scroll->setTouchEnabled(true);
    Touch* again = finger(100, 100);
    down(again);
    EXPECT_EQ(scroll->getTouchCount(), 1u);
    up(again);
}

// An outer view (50..150 on both axes) over a red container holds an inner
// view at (120, 120) over a green one, then a blue square drawn after it at
// the outer view's corner: the inner view shows only where both views
// overlap, and the outer clip is back in force for the blue square.
TEST_F(ScrollViewTest, NestedViewsClipToTheIntersectionAndRestoreTheOuterBox) {
    scroll->removeFromParent();
    ScrollView* outer = ScrollView::create(Size(100, 100), LayerColor::create(Color4B(255, 0, 0, 255), 200, 200));
    outer->setPosition(50, 50);
    scene->addChild(outer);
    ScrollView* inner = ScrollView::create(Size(100, 100), LayerColor::create(Color4B(0, 255, 0, 255), 100, 100));
    inner->setPosition(70, 70);
    outer->addChild(inner);
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 10, 10);
    outer->addChild(blue, 1);
    stepper.step();

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kWidth, kHeight);
    testing_support::writePng("scroll_view_nested_clip.png", frame);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    const struct {
        int x, y;
        std::uint32_t rgba;
        const char* what;
    } expected[] = {
        {55, 55, 0x0000FFFF, "drawn after the inner view, inside the outer one"},
        {100, 100, 0xFF0000FF, "outer container"},
        {135, 135, 0x00FF00FF, "inner container where both views overlap"},
        {145, 122, 0x00FF00FF, "inner container near the outer edge"},
        {170, 170, 0x000000FF, "inner view outside the outer one"},
        {200, 60, 0x000000FF, "outer container outside its view"},
        {40, 40, 0x000000FF, "outside both"},
    };
    for (const auto& e : expected) {
        const std::uint32_t actual = frame.at(e.x, kHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba))
            << e.what << " at " << e.x << "," << e.y << ": " << render_test::hex(actual);
    }
}

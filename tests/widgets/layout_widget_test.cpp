// The widget base on a running stage: percent sizes, touches with clipping
// ancestors, the pressed look, layout parameters, focus and copies.
#include <gtest/gtest.h>

#include <vector>

#include "core/event_test_stage.h"
#include "engine/widgets/Widget.h"

using namespace engine;
using namespace engine::ui;
using Type = Widget::TouchEventType;

namespace {

// A widget that counts its look hooks and can act as a clipping container.
class Probe : public Widget {
public:
    static Probe* create(bool clips = false) {
        auto* probe = new Probe();
        // The flag is set before init so that both overrides below already give their final answer
        // if asked during set-up. The probe is autoreleased, so a caller that needs it beyond the
        // pool's next clear must retain it or add it to a parent.
        probe->_clips = clips;
        probe->init();
        probe->autorelease();
        return probe;
    }
    int pressed = 0;
    int normal = 0;

protected:
    void onPressedState() override { ++pressed; }
    void onNormalState() override { ++normal; }
    bool isLayoutWidget() const override { return _clips; }
    bool clipsChildren() const override { return _clips; }
    // The blank widget takes over the clipping flag, because create would otherwise fall back to a
    // probe that does not clip.
    Widget* createBlank() override { return Probe::create(_clips); }

private:
    bool _clips = false;
};

class WidgetTest : public eventtest::Stage {
protected:
    // A touch at a world point of the 320 x 480 view (y up).
    Touch* touchAt(float x, float y) {
        auto* touch = new Touch();
        // Touch positions count y downwards from the top, so a world y of 120 is passed as 480 -
        // 120 = 360. The id is 1 in each call, which makes every touch here the same finger.
        touch->setTouchInfo(1, x, 480.0f - y);
        touches.push_back(touch);
        return touch;
    }
    // Changes the position only. The widget learns of it when the test sends the touch with an
    // event.
    void move(Touch* touch, float x, float y) { touch->setTouchInfo(1, x, 480.0f - y); }

    // With the anchor at zero, rect.origin is the lower left corner of the touch area. Each event
    // the widget reports is appended to events, so a test can compare the whole sequence, order
    // included.
    Widget* touchable(Node* parent, Rect rect) {
        Widget* widget = Widget::create();
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setContentSize(rect.size);
        widget->setPosition(rect.origin);
        widget->setTouchEnabled(true);
        widget->addTouchEventListener([this](Ref*, Type type) { events.push_back(type); });
        parent->addChild(widget);
        return widget;
    }

    std::vector<Type> events;
};

TEST_F(WidgetTest, PercentSizeAndPositionFollowTheParent) {
    Widget* parent = Widget::create();
    parent->setContentSize(Size(200, 100));
    Widget* child = Widget::create();
    child->setFollowRendererSize(false);  // a base widget's renderer is itself
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));  // stored only: not running yet
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.5f, 0.5f));
    parent->addChild(child);
    // Without a running parent there is nothing to take a percentage of, so the fractions are kept
    // and the size stays zero.
    EXPECT_EQ(child->getContentSize(), Size::ZERO);

    scene->addChild(parent);
    // Entering the running scene applies the stored fractions to the 200 x 100 parent: the size is
    // 0.5 * 200 by 0.25 * 100, and the position is half of each side.
    EXPECT_EQ(child->getContentSize(), Size(100, 25));
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    // The parent's new size lays the child out again.
    parent->setContentSize(Size(400, 40));
    EXPECT_EQ(child->getContentSize(), Size(200, 10));
    EXPECT_EQ(child->getPosition(), Vec2(200, 20));

    // An absolute position while running records its fraction.
    Widget* absolute = Widget::create();
    absolute->setContentSize(Size(30, 30));
    parent->addChild(absolute);
    absolute->setPosition(Vec2(100, 10));
    // The fractions are the position over the parent's current size: 100 / 400 and 10 / 40 both
    // give 0.25.
    EXPECT_EQ(absolute->getPositionPercent(), Vec2(0.25f, 0.25f));
    EXPECT_EQ(absolute->getSizePercent(), Vec2(30.0f / 400, 30.0f / 40));
}

TEST_F(WidgetTest, ZeroSizedParentGivesZeroFractions) {
    Widget* parent = Widget::create();
    scene->addChild(parent);
    Widget* child = Widget::create();
    child->setContentSize(Size(30, 20));
    parent->addChild(child);
    child->setPosition(Vec2(10, 10));
    child->setContentSize(Size(40, 20));
    // The parent has no size, so a fraction would mean dividing by zero. Both are reported as
    // zero, and no infinity can reach a later layout.
    EXPECT_EQ(child->getSizePercent(), Vec2::ZERO);
    EXPECT_EQ(child->getPositionPercent(), Vec2::ZERO);
}

TEST_F(WidgetTest, TouchEndedOffTheWidgetIsCancelled) {
    Widget* widget = touchable(scene, Rect(100, 100, 50, 50));
    Touch* touch = touchAt(120, 120);
    send(EventTouch::EventCode::BEGAN, {touch});
    EXPECT_TRUE(widget->isHighlighted());
    // The finger leaves the 100..150 square. The widget loses its pressed look but still receives
    // MOVED, and lifting the finger out there is reported as CANCELED instead of ENDED.
    move(touch, 10, 10);
    send(EventTouch::EventCode::MOVED, {touch});
    EXPECT_FALSE(widget->isHighlighted());
    send(EventTouch::EventCode::ENDED, {touch});
    EXPECT_EQ(events, (std::vector<Type>{Type::BEGAN, Type::MOVED, Type::CANCELED}));

    events.clear();
    // (149, 149) is just inside the upper right corner, and this touch never moves off, so it
    // finishes with ENDED.
    Touch* again = touchAt(149, 149);
    send(EventTouch::EventCode::BEGAN, {again});
    send(EventTouch::EventCode::ENDED, {again});
    EXPECT_EQ(events, (std::vector<Type>{Type::BEGAN, Type::ENDED}));
}

TEST_F(WidgetTest, TouchesRespectEnabledVisibleAndClippingAncestors) {
    Probe* clipper = Probe::create(true);
    clipper->setAnchorPoint(Vec2::ZERO);
    clipper->setContentSize(Size(100, 100));
    clipper->setPosition(Vec2(0, 0));
    scene->addChild(clipper);
    // The widget reaches past the clipping box on the right.
    Widget* widget = touchable(clipper, Rect(50, 0, 100, 50));

    // The widget spans x 50..150 and the clip ends at 100, so x 120 hits the widget but is refused
    // by its clipping ancestor.
    send(EventTouch::EventCode::BEGAN, {touchAt(120, 20)});  // outside the clip
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(widget->isAffectedByClipping());
    send(EventTouch::EventCode::BEGAN, {touchAt(80, 20)});
    EXPECT_EQ(events, (std::vector<Type>{Type::BEGAN}));
    // touchAt stores each touch, so back() is the one that just began. Cancelling it closes that
    // touch before the next part and reports one more event, hence the clear that follows.
    send(EventTouch::EventCode::CANCELLED, {touches.back()});

    events.clear();
    clipper->setEnabled(false);
    send(EventTouch::EventCode::BEGAN, {touchAt(80, 20)});
    // Enabled again before the clipper is hidden, so that the second touch can be refused for
    // visibility alone.
    clipper->setEnabled(true);
    clipper->setVisible(false);
    send(EventTouch::EventCode::BEGAN, {touchAt(80, 20)});
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetTest, PressedLookChangesOncePerState) {
    Probe* probe = Probe::create();
    // Setting up the probe may already have called the normal hook, so the test counts from here
    // and not from zero.
    const int normalAfterInit = probe->normal;
    probe->setHighlighted(true);
    probe->setHighlighted(true);
    EXPECT_EQ(probe->pressed, 1);
    probe->setHighlighted(false);
    probe->setHighlighted(false);
    EXPECT_EQ(probe->normal, normalAfterInit + 1);
}

TEST_F(WidgetTest, LayoutParameterOfTheSameTypeReplacesAndReleasesTheOld) {
    Widget* widget = Widget::create();
    auto* first = LinearLayoutParameter::create();
    first->retain();
    widget->setLayoutParameter(first);
    EXPECT_EQ(first->getReferenceCount(), 3u);  // ours, the pool's, the widget's
    auto* second = LinearLayoutParameter::create();
    widget->setLayoutParameter(second);
    // Replacing the parameter drops the widget's reference, 3 - 1 = 2, which leaves ours and the
    // pool's.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(widget->getLayoutParameter(), second);
    auto* relative = RelativeLayoutParameter::create();
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    // The widget keeps one parameter per type, and the type set last is the current one. The
    // linear parameter is therefore still there after the relative one is set, and passing null
    // changes nothing.
    EXPECT_EQ(widget->getLayoutParameter(LayoutParameter::Type::LINEAR), second);
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    first->release();
}

TEST_F(WidgetTest, MovingFocusNotifiesBothWidgets) {
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    scene->addChild(a);
    scene->addChild(b);
    a->moveFocus(nullptr, a);
    EXPECT_TRUE(a->isFocused());
    EXPECT_EQ(Widget::getFocusedWidget(), a);

    a->moveFocus(a, b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getFocusedWidget(), b);

    // A next-focus callback decides where focus goes.
    b->onNextFocusedWidget = [a](Widget::FocusDirection) { return a; };
    EXPECT_EQ(b->findNextFocus(Widget::FocusDirection::LEFT, b), a);
    EXPECT_EQ(Widget::getFocusedWidget(), a);

    // The focused widget going away clears the shared focus.
    a->removeFromParent();
    // Removing a from the scene still leaves the reference held by the pool. Clearing the pool
    // destroys the widget, and that must reset the shared focus pointer so it does not dangle.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Widget::getFocusedWidget(), nullptr);
}

TEST_F(WidgetTest, CloneCopiesPropertiesChildrenAndParameters) {
    Widget* model = Widget::create();
    model->setContentSize(Size(80, 40));
    model->setPosition(Vec2(5, 6));
    model->setTag(7);
    model->setName("model");
    // Differs from the tag above, so a clone that mixed up the two would fail.
    model->setActionTag(9);
    model->setFlippedX(true);
    model->setOpacity(100);
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LinearLayoutParameter::RIGHT);
    model->setLayoutParameter(parameter);
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);
    model->addChild(Node::create());  // not a widget: not cloned

    Widget* copy = model->clone();
    EXPECT_EQ(copy->getContentSize(), Size(80, 40));
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getActionTag(), 9);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getOpacity(), 100);
    ASSERT_NE(copy->getLayoutParameter(), nullptr);
    // The clone owns a separate parameter with the same gravity, so changing one widget's layout
    // later leaves the other alone.
    EXPECT_NE(copy->getLayoutParameter(), parameter);
    EXPECT_EQ(static_cast<LinearLayoutParameter*>(copy->getLayoutParameter())->getGravity(),
              LinearLayoutParameter::RIGHT);
    // The model has two children, but the plain node is left out, so one remains.
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
}

}  // namespace

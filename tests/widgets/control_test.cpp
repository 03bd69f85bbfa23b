// The control base: target-actions per event bit, the order in which they
// run, their removal (also from inside a handler), the enabled state, and a
// base that claims no touch.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WidgetStage.h"
#include "engine/widgets/Control.h"

using namespace engine;
using namespace engine::extension;
using widgettest::Trace;

namespace {

// A handler target that writes "<name>:<event bit>" and then runs an
// optional action.
class Target : public Ref {
public:
    // Borrows the trace, which must outlive the target. The name tells several targets apart in
    // the one trace.
    Target(Trace* trace, std::string name) : _trace(trace), _name(std::move(name)) {}
    void onEvent(Ref*, ControlEvent event) {
        _trace->push_back(_name + ":" + std::to_string(static_cast<unsigned>(event)));
        // Runs after the entry is written, so the call is on record even when the action changes
        // the registrations or removes the control.
        if (then) then();
    }
    void onOther(Ref*, ControlEvent event) {
        _trace->push_back(_name + ".other:" + std::to_string(static_cast<unsigned>(event)));
    }
    std::function<void()> then;

private:
    Trace* _trace;
    std::string _name;
};

// Removal matches on the handler, so the tests use the same constants to register and to remove.
const ControlHandler kOnEvent = controlHandler(&Target::onEvent);
const ControlHandler kOnOther = controlHandler(&Target::onOther);

constexpr ControlEvent kUpInside = ControlEvent::TOUCH_UP_INSIDE;
constexpr ControlEvent kUpOutside = ControlEvent::TOUCH_UP_OUTSIDE;

// Gives a test one control on the running scene and two targets that write to the stage's trace,
// so the order of calls across both targets can be read from one list.
class ControlTest : public widgettest::WidgetStage {
protected:
    void SetUp() override {
        // Has to come first, because it creates the scene that the control is added to.
        WidgetStage::SetUp();
        control = Control::create();
        ASSERT_NE(control, nullptr);
        scene->addChild(control);
    }
    // Not owned by the fixture; once added, the scene keeps it alive.
    Control* control = nullptr;
    Target first{&trace, "first"};
    Target second{&trace, "second"};
};

}  // namespace

TEST_F(ControlTest, HandlersRunOncePerBitLowestBitFirstInRegistrationOrder) {
    control->addTargetAction(&first, kOnEvent, kUpInside | kUpOutside);
    control->addTargetAction(&second, kOnEvent, kUpInside);
    control->addTargetAction(&first, kOnEvent, ControlEvent::SPARE);
    control->addTargetAction(&first, kOnEvent, static_cast<ControlEvent>(0));  // registers nothing

    control->sendControlEvents(kUpInside);
    EXPECT_EQ(takeTrace(), (Trace{"first:32", "second:32"}));
    control->sendControlEvents(kUpOutside);
    EXPECT_EQ(takeTrace(), (Trace{"first:64"}));
    // The order of the bits in the expression does not matter: 32 runs first, for both targets,
    // then 64 and then 256, although kUpOutside is named first. The first target is called three
    // times, once for each bit.
    control->sendControlEvents(kUpOutside | kUpInside | ControlEvent::SPARE);
    EXPECT_EQ(takeTrace(), (Trace{"first:32", "second:32", "first:64", "first:256"}));
    // Sending an event that has no registration is allowed and calls nothing.
    control->sendControlEvents(ControlEvent::TOUCH_DOWN);
    EXPECT_TRUE(takeTrace().empty());

    // The same pair twice runs twice.
    control->addTargetAction(&second, kOnEvent, ControlEvent::TOUCH_DOWN);
    control->addTargetAction(&second, kOnEvent, ControlEvent::TOUCH_DOWN);
    control->sendControlEvents(ControlEvent::TOUCH_DOWN);
    EXPECT_EQ(takeTrace(), (Trace{"second:1", "second:1"}));
}

TEST_F(ControlTest, RemovalMatchesTargetAndHandlerWhereGivenAndAnyWhereNull) {
    const ControlEvent both = kUpInside | kUpOutside;
    // Removes what the previous row left on the two bits, then registers three pairs on both,
    // always in the same order. A row therefore starts from six calls, three for 32 and three for
    // 64.
    auto reset = [&] {
        control->removeTargetAction(nullptr, nullptr, both);
        control->addTargetAction(&first, kOnEvent, both);
        control->addTargetAction(&first, kOnOther, both);
        control->addTargetAction(&second, kOnEvent, both);
    };
    const struct {
        const char* name;
        // A null target or a null handler matches anything in that position; nulls in both empty
        // the given bits.
        Ref* target;
        ControlHandler handler;
        ControlEvent bits;
        Trace expected;  // after sending both bits
    } cases[] = {
        {"one pair on one bit",
         &first,
         kOnOther,
         kUpInside,
         {"first:32", "second:32", "first:64", "first.other:64", "second:64"}},
        {"a target, any handler", &first, nullptr, both, {"second:32", "second:64"}},
        {"any target, one handler", nullptr, kOnEvent, both, {"first.other:32", "first.other:64"}},
        {"everything of one bit", nullptr, nullptr, kUpOutside, {"first:32", "first.other:32", "second:32"}},
        {"a pair never registered",
         &second,
         kOnOther,
         both,
         {"first:32", "first.other:32", "second:32", "first:64", "first.other:64", "second:64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Only the given bits are affected. In the first row first.other is removed from 32 alone,
        // so it still shows up under 64.
        control->removeTargetAction(c.target, c.handler, c.bits);
        control->sendControlEvents(both);
        EXPECT_EQ(takeTrace(), c.expected);
    }
}

// Handlers may change the very list being dispatched: the round in progress
// goes on over the invocations it started with.
TEST_F(ControlTest, AHandlerMayRemoveAndAddTargetActionsOfItsOwnEvent) {
    Target late(&trace, "late");
    control->addTargetAction(&first, kOnEvent, kUpInside);
    control->addTargetAction(&second, kOnEvent, kUpInside);
    // Removes both registrations during the first call. The second target still runs in this
    // round, while the eight new entries wait for the next one.
    first.then = [&] {
        control->removeTargetAction(nullptr, nullptr, kUpInside);
        for (int i = 0; i < 8; ++i) control->addTargetAction(&late, kOnEvent, kUpInside);
    };
    control->sendControlEvents(kUpInside);
    EXPECT_EQ(takeTrace(), (Trace{"first:32", "second:32"}));
    // Drops the action, which refers to local variables of this test. In the next send only the
    // eight new entries are left to run.
    first.then = nullptr;
    control->sendControlEvents(kUpInside);
    EXPECT_EQ(takeTrace().size(), 8u);
}

TEST_F(ControlTest, AHandlerMayRemoveTheControlFromTheScene) {
    stepper.step();  // the control now lives by the scene alone
    control->addTargetAction(&first, kOnEvent, kUpInside);
    control->addTargetAction(&second, kOnEvent, kUpInside);
    // Gives up the scene's reference in the middle of the dispatch. The second handler must still
    // run, so the control has to stay alive until sendControlEvents is done.
    first.then = [&] { control->removeFromParent(); };
    control->sendControlEvents(kUpInside);
    EXPECT_EQ(takeTrace(), (Trace{"first:32", "second:32"}));
    // Asks the scene and not the control, which may no longer exist at this point.
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(ControlTest, EnablingSetsTheStateWhateverTheHighlight) {
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), Control::ControlState::NORMAL);
    // Highlight and selection are flags beside the state: setting them leaves it at NORMAL, and
    // they outlast a change to DISABLED and back.
    control->setHighlighted(true);
    control->setSelected(true);
    EXPECT_EQ(control->getState(), Control::ControlState::NORMAL);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::ControlState::DISABLED);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::ControlState::NORMAL);
    EXPECT_TRUE(control->isHighlighted());
    EXPECT_TRUE(control->isSelected());
}

TEST_F(ControlTest, TheBaseClaimsNoTouchAndLocatesTouchesInItsBox) {
    // With this off, the position places the anchor point, and so the centre, rather than the
    // lower left corner.
    control->setIgnoreAnchorPointForPosition(false);
    control->setContentSize(Size(100, 50));
    control->setPosition(60, 40);  // anchored at its centre: x 10 to 110, y 15 to 65
    listenBelow();
    // The tap is inside the box, yet it reaches the listener below, because the base leaves the
    // claiming of touches to derived controls such as the button.
    tap(60, 40);
    EXPECT_EQ(takeTrace(), (Trace{"below:began", "below:ended"}));

    // The edges belong to the box: the corners (10, 15) and (110, 65) are inside, while x 9 and y
    // 66, one pixel beyond, are not.
    const struct {
        float x, y;
        bool inside;
    } points[] = {{10, 15, true}, {110, 65, true}, {60, 40, true}, {9, 40, false}, {60, 66, false}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // finger only places a touch and dispatches nothing, so the test is on the location alone.
        EXPECT_EQ(control->isTouchInside(finger(p.x, p.y)), p.inside);
    }
    // The lower left corner of the box is the origin of the node's own space, so 10 - 10 and 15 -
    // 15 give (0, 0).
    EXPECT_EQ(control->touchLocationInNode(finger(10, 15)), Vec2(0, 0));
    EXPECT_TRUE(control->hasVisibleParents());
    // Hides the parent and not the control, so the changed answer has to come from walking up the
    // tree.
    scene->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

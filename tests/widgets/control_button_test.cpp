// Push buttons: the layout around the title (margins, preferred sizes, a
// missing background) as a table, per-state looks, the control events of
// one touch through the event dispatcher, the press zoom stepped in exact
// frames, and system-font titles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WidgetStage.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/text/LabelProtocol.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/Scale9Sprite.h"
#include "render/render_fixtures.h"

using namespace engine;
using namespace engine::extension;
using widgettest::Trace;
using State = ControlButton::State;

namespace {

// A text node of a fixed size, so that the layout's arithmetic is exact.
class FixedTitle : public Node, public LabelProtocol {
public:
    // The result is autoreleased and not owned by the caller, so a button has to take it before
    // the pool is next cleared. The expected sizes in the layout tests are built on the default
    // 100 x 20.
    static FixedTitle* make(const std::string& text, Size size = Size(100, 20)) {
        auto* title = new FixedTitle();
        title->init();
        title->_text = text;
        title->setContentSize(size);
        title->autorelease();
        return title;
    }
    // Leaves the content size alone, unlike a real label, so the length of a string has no effect
    // on the layouts expected below.
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

// Writes every control event it hears as its bit.
class EventLog : public Ref {
public:
    // The trace is borrowed and must outlive the log.
    explicit EventLog(Trace* trace) : _trace(trace) {}
    void onEvent(Ref*, ControlEvent event) { _trace->push_back(std::to_string(static_cast<unsigned>(event))); }

private:
    Trace* _trace;
};

// 511 is 1 + 2 + 4 and so on up to 256, the nine lowest bits together, so an event on one of these
// bits reaches the log.
constexpr ControlEvent kAllEvents = static_cast<ControlEvent>(511);

// Touches go through the dispatcher to the button, the button calls the log, and the log writes to
// the same trace that listenBelow uses. One trace thus shows both what the button sent and what it
// let through.
class ControlButtonTest : public widgettest::WidgetStage {
protected:
    // A button of a 100 x 20 title over an empty background, centred at
    // (160, 240), with every event logged.
    ControlButton* makeButton(Scale9Sprite* background = Scale9Sprite::create()) {
        // Replaced on each call, so title refers to the most recent button only.
        title = FixedTitle::make("Go");
        ControlButton* button = ControlButton::create(title, background);
        EXPECT_NE(button, nullptr);
        button->setPosition(160, 240);
        button->addTargetAction(&log, controlHandler(&EventLog::onEvent), kAllEvents);
        // The scene keeps the button alive across frames and brings it within reach of dispatched
        // touches.
        scene->addChild(button);
        return button;
    }

    FixedTitle* title = nullptr;
    // trace belongs to the base class and so exists before its address is taken here. TearDown
    // ends the director before either of them is destroyed.
    EventLog log{&trace};
};

}  // namespace

// The default margins are 8 and 2 on each side: 100 + 2 * 8 = 116 and 20 + 2 * 2 = 24. A preferred
// size replaces them, and a 0 in one direction takes the title's bare extent there, so (0, 30)
// gives 100 x 30. The background follows a preferred size even below the title's, but the button
// still covers both: a 50 x 10 background behind the 100 x 20 title leaves the button at 100 x 20.
TEST_F(ControlButtonTest, TheButtonWrapsItsTitleWithMarginsOrTakesThePreferredSize) {
    const struct {
        const char* name;
        // Null in the row that checks the untouched defaults, so the loop tests it before the
        // call.
        std::function<void(ControlButton*)> setup;
        Size background, button;
    } cases[] = {
        {"default margins", nullptr, Size(116, 24), Size(116, 24)},
        {"margins 4 and 1", [](ControlButton* b) { b->setMargins(4, 1); }, Size(108, 22), Size(108, 22)},
        {"preferred size", [](ControlButton* b) { b->setPreferredSize(Size(200, 50)); }, Size(200, 50), Size(200, 50)},
        {"preferred width 0", [](ControlButton* b) { b->setPreferredSize(Size(0, 30)); }, Size(100, 30), Size(100, 30)},
        {"preferred height 0", [](ControlButton* b) { b->setPreferredSize(Size(150, 0)); }, Size(150, 20),
         Size(150, 20)},
        {"preferred smaller than the title", [](ControlButton* b) { b->setPreferredSize(Size(50, 10)); }, Size(50, 10),
         Size(100, 20)},
        {"preferred, then back to wrapping",
         [](ControlButton* b) {
             // Set first so that there is something to undo: zero in both directions is no size of
             // its own but a return to title plus margins.
             b->setPreferredSize(Size(200, 50));
             b->setPreferredSize(Size::ZERO);
         },
         Size(116, 24), Size(116, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlButton* button = makeButton();
        if (c.setup) c.setup(button);
        Scale9Sprite* background = button->getBackgroundSprite();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->getContentSize(), c.background);
        EXPECT_EQ(button->getContentSize(), c.button);
        // Background and button differ in the 50 x 10 row, so both children are checked against
        // the centre of the button.
        const Vec2 centre(c.button.width / 2, c.button.height / 2);
        EXPECT_EQ(background->getPosition(), centre);
        EXPECT_EQ(title->getPosition(), centre);
        EXPECT_TRUE(title->isVisible());
        EXPECT_TRUE(background->isVisible());
        // The next row puts its button in the same place.
        button->removeFromParent();
    }
}

// A state without a background of its own, and no normal one either, lays
// out around the title alone.
TEST_F(ControlButtonTest, AMissingBackgroundLeavesTheTitleAlone) {
    render_test::LogRecorder lines;
    // Margins belong to the background. Without one the button has the title's own 100 x 20, not
    // 116 x 24.
    ControlButton* button = makeButton(nullptr);
    EXPECT_EQ(button->getBackgroundSprite(), nullptr);
    EXPECT_EQ(button->getContentSize(), Size(100, 20));
    // A null frame for a state that has no background is accepted and changes nothing, and the
    // preferred height of 30 has no background to act on.
    button->setBackgroundSpriteFrameForState(nullptr, State::NORMAL);
    button->setPreferredSize(Size(0, 30));
    EXPECT_EQ(button->getContentSize(), Size(100, 20));

    Scale9Sprite* pressedLook = Scale9Sprite::create();
    // Removes the preferred height, so that margins decide the size once the pressed look appears.
    button->setPreferredSize(Size::ZERO);
    button->setBackgroundSpriteForState(pressedLook, State::HIGHLIGHTED);
    // The press brings in the highlighted background and the release takes it away again, so
    // afterwards it is hidden but still set for its state.
    tap(160, 240);
    EXPECT_EQ(takeTrace(), (Trace{"1", "32"}));
    EXPECT_EQ(button->getBackgroundSprite(), nullptr);
    EXPECT_FALSE(pressedLook->isVisible());

    Touch* t = finger(160, 240);
    down(t);
    EXPECT_EQ(button->getBackgroundSprite(), pressedLook);
    // The margins apply as soon as there is a background, and the new size is there without a
    // frame being stepped.
    EXPECT_EQ(button->getContentSize(), Size(116, 24));
    up(t);
}

TEST_F(ControlButtonTest, OneTouchSendsTheEventsOfItsPath) {
    ControlButton* button = makeButton();  // x 102 to 218, y 228 to 252
    // Touches that the button claims go no further, so the first five rows have no "below" entry.
    // In the last row the press lands outside; the lower listener claims the touch and keeps it
    // while the finger moves over the button, which sends nothing.
    listenBelow();
    // Traced for "out and back in": the press sends 1, the move to x 300 passes the edge at 218
    // and sends 16, the move to 310 stays outside and sends 4, the return sends 8 and the release
    // 32. A move thus sends one event, chosen by where the finger was and where it is now.
    const struct {
        const char* name;
        std::vector<Vec2> path;  // where the finger goes down, then each move; it lifts where it last was
        bool cancelled;
        Trace expected;
    } cases[] = {
        {"tap", {{160, 240}}, false, {"1", "32"}},
        {"drag inside", {{160, 240}, {170, 245}}, false, {"1", "2", "32"}},
        {"out and back in", {{160, 240}, {300, 240}, {310, 240}, {160, 240}}, false, {"1", "16", "4", "8", "32"}},
        {"released outside", {{160, 240}, {300, 240}}, false, {"1", "16", "64"}},
        {"cancelled", {{160, 240}}, true, {"1", "128"}},
        {"begun outside", {{20, 20}, {160, 240}}, false, {"below:began", "below:moved", "below:ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Touch* t = finger(c.path[0].x, c.path[0].y);
        down(t);
        // Starts at 1 because the first point of the path was the press.
        for (std::size_t i = 1; i < c.path.size(); ++i) moveTo(t, c.path[i].x, c.path[i].y);
        if (c.cancelled) {
            cancel(t);
        } else {
            up(t);
        }
        // Taking the trace also empties it, so a row does not see the events of the one before.
        EXPECT_EQ(takeTrace(), c.expected);
        EXPECT_FALSE(button->isPushed());
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_EQ(button->getState(), State::NORMAL);
        // Without these frames the next row would press a button that is still scaled up, with its
        // edges further out than those worked out above.
        stepper.step(4);  // the zoom back ends
    }

    // A disabled or hidden button takes no touch.
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), State::DISABLED);
    tap(160, 240);
    // Enabled again before it is hidden, so that the second tap tests visibility alone.
    button->setEnabled(true);
    button->setVisible(false);
    tap(160, 240);
    EXPECT_EQ(takeTrace(), (Trace{"below:began", "below:ended", "below:began", "below:ended"}));
}

TEST_F(ControlButtonTest, PressingZoomsInAndReleasingZoomsBackEvenMidZoom) {
    ControlButton* button = makeButton();
    EXPECT_FLOAT_EQ(button->getZoomScale(), 1.1f);

    Touch* t = finger(160, 240);
    down(t);
    stepper.step(5);  // past 0.05 s
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    up(t);
    stepper.step(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // A quick tap: the release stops the zoom in and zooms back to 1.
    t = finger(160, 240);
    down(t);
    // Two frames end inside the zoom. The checks ask only for a scale strictly between the two
    // ends, so they do not depend on the exact curve.
    stepper.step(2);
    const float midway = button->getScale();
    EXPECT_GT(midway, 1.0f);
    EXPECT_LT(midway, 1.1f);
    up(t);
    // One action and not two: a zoom in left running would work against the zoom back on the same
    // scale.
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
    stepper.step(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Drops the events of the two touches above, so that the last check sees the selected press
    // alone.
    takeTrace();

    // A selected button highlights without zooming and a move only drops
    // the highlight.
    button->setSelected(true);
    t = finger(160, 240);
    down(t);
    EXPECT_TRUE(button->isHighlighted());
    stepper.step(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // The finger stays inside, yet the trace below has no 2, which an unselected button sends for
    // such a move.
    moveTo(t, 165, 240);
    EXPECT_FALSE(button->isHighlighted());
    up(t);
    EXPECT_EQ(takeTrace(), (Trace{"1", "32"}));
}

TEST_F(ControlButtonTest, EachStateShowsItsOwnLookOrTheNormalOne) {
    ControlButton* button = makeButton();
    Scale9Sprite* normalBackground = button->getBackgroundSprite();
    button->setTitleColorForState(Color3B(10, 20, 30), State::NORMAL);
    EXPECT_EQ(title->getColor(), Color3B(10, 20, 30));

    // Only normal-state looks: a press keeps them.
    Touch* t = finger(160, 240);
    down(t);
    EXPECT_EQ(button->getCurrentTitle(), "Go");
    EXPECT_EQ(button->getCurrentTitleColor(), Color3B(10, 20, 30));
    EXPECT_EQ(button->getBackgroundSprite(), normalBackground);
    up(t);

    // Made without text, so the "Pressed" found later can only come from the state's title. Title
    // and colour are set before the label, and the button has to hand them on when the label
    // arrives.
    FixedTitle* pressedTitle = FixedTitle::make("", Size(60, 30));
    Scale9Sprite* pressedBackground = Scale9Sprite::create();
    button->setTitleForState("Pressed", State::HIGHLIGHTED);
    button->setTitleColorForState(Color3B(255, 0, 0), State::HIGHLIGHTED);
    button->setTitleLabelForState(pressedTitle, State::HIGHLIGHTED);
    button->setBackgroundSpriteForState(pressedBackground, State::HIGHLIGHTED);
    // A state's label becomes a child as soon as it is set and stays hidden until its state is
    // shown.
    EXPECT_FALSE(pressedTitle->isVisible());
    EXPECT_EQ(pressedTitle->getParent(), button);

    t = finger(160, 240);
    down(t);
    EXPECT_EQ(button->getTitleLabel(), pressedTitle);
    EXPECT_EQ(pressedTitle->getString(), "Pressed");
    EXPECT_EQ(pressedTitle->getColor(), Color3B(255, 0, 0));
    EXPECT_TRUE(pressedTitle->isVisible());
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(button->getBackgroundSprite(), pressedBackground);
    EXPECT_FALSE(normalBackground->isVisible());
    // The pressed title's own size counts while it is shown: 60 + 16 by 30 + 4.
    EXPECT_EQ(button->getContentSize(), Size(76, 34));
    up(t);
    EXPECT_EQ(button->getTitleLabel(), title);
    EXPECT_EQ(button->getContentSize(), Size(116, 24));

    // An empty title falls back to the normal one.
    button->setTitleForState("", State::HIGHLIGHTED);
    EXPECT_EQ(button->getTitleForState(State::HIGHLIGHTED), "Go");
    // DISABLED was given no look at all, so its title and colour both come from the normal state.
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "Go");
    EXPECT_EQ(button->getTitleColorForState(State::DISABLED), Color3B(10, 20, 30));

    // Replacing a state's label or background drops the old one.
    button->setTitleLabelForState(FixedTitle::make("x"), State::HIGHLIGHTED);
    // No frame is stepped in this test, so the pool still holds the reference from make and the
    // dropped label can be asked for its parent. A step added above could leave pressedTitle
    // dangling.
    EXPECT_EQ(pressedTitle->getParent(), nullptr);
    button->setBackgroundSpriteForState(nullptr, State::HIGHLIGHTED);
    EXPECT_EQ(button->getBackgroundSpriteForState(State::HIGHLIGHTED), normalBackground);

    // Colour and opacity reach every state's label and background.
    button->setOpacity(90);
    EXPECT_EQ(normalBackground->getOpacity(), 255);  // an empty nine-slice sprite ignores it
    EXPECT_EQ(title->getOpacity(), 90);
    EXPECT_EQ(button->getTitleLabelForState(State::HIGHLIGHTED)->getOpacity(), 90);
}

TEST_F(ControlButtonTest, SpriteFrameBackgroundsAreNineSliceSprites) {
    const std::vector<unsigned char> white(30 * 30 * 4, 255);
    Texture2D* texture = render_test::makeTexture(30, 30, white, false);
    ControlButton* button = makeButton();
    button->setBackgroundSpriteFrameForState(SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30)),
                                             State::NORMAL);
    Scale9Sprite* background = button->getBackgroundSprite();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getOriginalSize(), Size(30, 30));
    // The frame's 30 x 30 does not set the size. The background is fitted to title plus margins,
    // here stretched in width and squeezed from 30 to 24 in height.
    EXPECT_EQ(background->getContentSize(), Size(116, 24));
    button->setOpacity(90);
    // With a frame the nine-slice sprite does take the button's opacity, in contrast to the empty
    // one in the test above.
    EXPECT_EQ(background->getOpacity(), 90);
}

TEST_F(ControlButtonTest, SystemFontTitlesSizeTheButton) {
    ControlButton* button = ControlButton::create("Play", "DejaVu Sans", 20);
    ASSERT_NE(button, nullptr);
    auto* label = dynamic_cast<Label*>(button->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(button->getTitleTTFForState(State::NORMAL), "DejaVu Sans");
    // Only the normal state has a label, so the highlighted one reports that label's size.
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::HIGHLIGHTED), 20);
    EXPECT_EQ(button->getTitleBMFontForState(State::NORMAL), "");

    // Text extents depend on the font, so they are measured; only the margins, 2 * 8 and 2 * 2,
    // are fixed numbers in the checks.
    const Size small = label->getBoundingBox().size;
    EXPECT_GT(small.width, 0);
    EXPECT_EQ(button->getContentSize(), Size(small.width + 16, small.height + 4));
    button->setTitleTTFSizeForState(40, State::NORMAL);
    // Read through the same pointer: the new size is applied to the existing label, and the button
    // has already laid itself out again.
    const Size big = label->getBoundingBox().size;
    EXPECT_GT(big.width, small.width);
    EXPECT_EQ(button->getContentSize(), Size(big.width + 16, big.height + 4));

    button->setTitleTTFForState("DejaVu Serif", State::HIGHLIGHTED);
    EXPECT_EQ(button->getTitleTTFForState(State::HIGHLIGHTED), "DejaVu Serif");
    // A font set for a state that was borrowing the normal label gives it one of its own, which
    // starts at 12 and not at the normal state's 40.
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::HIGHLIGHTED), 12);

    render_test::LogRecorder lines;
    button->setTitleBMFontForState("/nonexistent/font.fnt", State::DISABLED);
    // A font that cannot be loaded leaves the state without a label, so the lookup falls back to
    // the normal one.
    EXPECT_EQ(button->getTitleLabelForState(State::DISABLED), label);

    // The default button: an empty title in an empty background.
    ControlButton* plain = ControlButton::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTitleForState(State::NORMAL), "");
    EXPECT_EQ(plain->getHorizontalMargin(), 8);
    EXPECT_EQ(plain->getVerticalMargin(), 2);
    EXPECT_EQ(plain->getLabelAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(plain->getZoomOnTouchDown());
}

// Playing timelines: first frames, property actions and their easings,
// resets to base values, chaining, completion, re-entrant starts, and what
// the player holds on to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ActionProbe.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBKeyframe.h"

using namespace engine;
using namespace engine::scenefile;
using actiontest::pool;

namespace {

using Easing = CCBKeyframe::EasingType;

// Records what the delegate hears and lets a test act from inside it.
class RecordingDelegate : public CCBAnimationManagerDelegate {
public:
    // The name is recorded before the hook runs, so the order in heard stays right even when the
    // hook starts another sequence.
    void completedAnimationSequenceNamed(const std::string& name) override {
        heard.push_back(name);
        if (onCompleted) onCompleted(name);
    }
    std::vector<std::string> heard;
    std::function<void(const std::string&)> onCompleted;
};

// Counts its own destruction.
class CountedNode : public Node {
public:
    // As with any autoreleased node, the caller has to retain it or add it to a parent before the
    // pool is cleared.
    static CountedNode* create(int* deaths) {
        auto* node = new CountedNode(deaths);
        node->init();
        node->autorelease();
        return node;
    }
    ~CountedNode() override { ++*_deaths; }

private:
    explicit CountedNode(int* deaths) : _deaths(deaths) {}
    // Must outlive the node, since the destructor writes through it. Tests that use a local
    // counter let the node die before they return.
    int* _deaths;
};

// The root owns the manager through its user object, and the fixture owns the root. Tests may
// destroy the root themselves, but must then set the pointer to nullptr so that TearDown leaves it
// alone.
class TimelinePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool()->clear();
        root = CountedNode::create(&rootDeaths);
        root->retain();
        // The size is the container of the root's children and matters for positions measured from
        // a corner. It differs from the container size given to the manager below, so mixing the
        // two up changes the results.
        root->setContentSize(Size(200, 100));
        manager = new CCBAnimationManager();
        manager->setRootNode(root);
        manager->setRootContainerSize(Size(640, 1136));
        manager->setDelegate(&delegate);
        // As after a read: the root holds its manager.
        root->setUserObject(manager);
        // Gives up the reference from new; from here on the root's hold is the only one, and
        // dropping the user object destroys the manager.
        manager->release();
        root->onEnter();
    }
    void TearDown() override {
        // Null when the test has already let the root go.
        if (root != nullptr) {
            root->onExit();
            root->cleanup();  // as a removal with clean-up does
            root->release();
        }
        pool()->clear();
    }

    // Exact frames of the director's scheduler, which steps the actions.
    void frames(int count, float seconds = 1.0f / 60.0f) {
        // Calls the scheduler directly, so no real time enters. Because the first frame after a
        // start passes no time, 31 frames at the default step are 0.5 s, and 70 are 1.15 s, enough
        // to finish a 1 s sequence.
        for (int i = 0; i < count; ++i) Director::getInstance()->getScheduler()->update(seconds);
    }

    // The parent keeps the child alive, so the plain pointer is good while the node stays in the
    // tree.
    Node* addChild() {
        Node* node = Node::create();
        root->addChild(node);
        return node;
    }

    CCBSequence* addSequence(int id, const std::string& name, float duration, int chained = -1) {
        CCBSequence* sequence = CCBSequence::create();
        sequence->setSequenceId(id);
        sequence->setName(name);
        sequence->setDuration(duration);
        sequence->setChainedSequenceId(chained);
        manager->getSequences().pushBack(sequence);
        return sequence;
    }

    // The easing and its option shape the segment that begins at this keyframe, not the one that
    // leads up to it. On the last keyframe they have no effect.
    static CCBKeyframe* key(float time, const Value& value, Easing easing = Easing::Linear, float option = 0.0f) {
        CCBKeyframe* keyframe = CCBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setValue(value);
        keyframe->setEasingType(easing);
        keyframe->setEasingOpt(option);
        return keyframe;
    }

    // Adds one animated property of a node to a sequence, keeping what the
    // node had for other sequences and properties (as the reader does).
    void animate(Node* node, int sequenceId, const std::string& name, int type, std::vector<CCBKeyframe*> keys) {
        CCBSequenceProperty* property = CCBSequenceProperty::create();
        property->setName(name);
        property->setType(type);
        for (CCBKeyframe* k : keys) property->getKeyframes().pushBack(k);
        // A reference, so the new property is added to what earlier calls stored. The manager then
        // gets the node's whole table again, since a table with only the new property would lose
        // the others.
        CCBNodeTimelines& timelines = _timelines[node];
        timelines[sequenceId].insert(name, property);
        manager->addNode(node, timelines);
    }

    int rootDeaths = 0;
    Node* root = nullptr;
    CCBAnimationManager* manager = nullptr;
    RecordingDelegate delegate;

private:
    // The keys are plain pointers that hold no reference, so this table does not disturb the
    // counts that tests compare.
    std::unordered_map<Node*, CCBNodeTimelines> _timelines;
};

// ---------------------------------------------------------------------------
// Keyframes into actions

TEST_F(TimelinePlayerTest, SingleKeyframeSetsTheValueAtOnceAndRunsNothing) {
    Node* node = addChild();
    addSequence(0, "show", 1.0f);
    // The time of a lone keyframe is ignored: the angle is there right after the start, not after
    // 0.3 s.
    animate(node, 0, "rotation", 5, {key(0.3f, Value(45.0f))});
    animate(node, 0, "opacity", 12, {key(0.0f, Value(static_cast<unsigned char>(7)))});

    manager->runAnimationsForSequenceNamed("show");
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);
    EXPECT_EQ(node->getOpacity(), 7);
    // Counts the child's actions only. The timer for the sequence's end runs on the root.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimelinePlayerTest, PropertyWithoutKeyframesTakesItsBaseValue) {
    Node* node = addChild();
    addSequence(0, "base", 1.0f);
    manager->setBaseValue(Value(33.0f), node, "rotation");
    animate(node, 0, "rotation", 5, {});
    // Moves the node away from its base value, so that the check shows the start really wrote 33.
    node->setRotation(5.0f);
    manager->runAnimationsForSequenceId(0);
    EXPECT_FLOAT_EQ(node->getRotation(), 33.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimelinePlayerTest, PropertyWaitsForItsFirstKeyframeThenAnimatesWithItsEasing) {
    Node* node = addChild();
    addSequence(0, "move", 2.0f);
    // Keyframes at 0.5 s and 1.5 s, in quarter-second frames (exact in
    // binary): the first frame after a start passes no time.
    animate(node, 0, "position", 0,
            {key(0.5f, CCBKeyframe::makeFloatPair(10, 20)), key(1.5f, CCBKeyframe::makeFloatPair(50, 60))});
    manager->runAnimationsForSequenceId(0);
    // The first keyframe's value is applied at the start, before its 0.5 s wait has begun to run.
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));

    frames(3, 0.25f);  // 0.5 s: the wait is over
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    // Now at 1.0 s: x = 10 + 40 * 0.5 = 30 and y = 20 + 40 * 0.5 = 40.
    frames(2, 0.25f);  // halfway through the 1 s segment
    EXPECT_NEAR(node->getPosition().x, 30.0f, 1e-3f);
    EXPECT_NEAR(node->getPosition().y, 40.0f, 1e-3f);
    frames(2, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(50, 60));
}

// Each easing's curve, sampled a quarter and half-way through a one-second
// turn from 0 to 100 degrees.
TEST_F(TimelinePlayerTest, EachEasingShapesTheSegment) {
    struct Case {
        Easing easing;
        float option;
        float atQuarter;
        float atHalf;
    };
    // For the cubic curves the option is the exponent: with 3, CubicIn gives 0.25^3 = 0.015625, or
    // 1.5625 degrees, and CubicOut takes the cube root, 0.62996. Instant is at its target by the
    // first sample. Elastic and back curves leave the range from 0 to 100 on the way, so the
    // player must not clamp them.
    const Case cases[] = {
        {Easing::Instant, 0, 100, 100},
        {Easing::Linear, 0, 25, 50},
        {Easing::CubicIn, 3, 1.5625f, 12.5f},
        {Easing::CubicOut, 3, 62.9961f, 79.3701f},
        {Easing::CubicInOut, 3, 6.25f, 50},
        {Easing::ElasticIn, 0.3f, -0.55243f, -1.5625f},
        {Easing::ElasticOut, 0.3f, 91.1612f, 101.5625f},
        {Easing::ElasticInOut, 0.3f, -0.78125f, 50},
        {Easing::BounceIn, 0, 2.73438f, 23.4375f},
        {Easing::BounceOut, 0, 47.2656f, 76.5625f},
        {Easing::BounceInOut, 0, 11.71875f, 50},
        {Easing::BackIn, 0, -6.41366f, -8.76975f},
        {Easing::BackOut, 0, 81.741f, 108.76975f},
        {Easing::BackInOut, 0, -9.96818f, 50},
    };
    // Every case gets its own node and sequence id, so no earlier case can influence the angle
    // being sampled.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.easing));
        Node* node = addChild();
        addSequence(id, "turn" + std::to_string(id), 1.0f);
        animate(node, id, "rotation", 5, {key(0, Value(0.0f), c.easing, c.option), key(1, Value(100.0f))});
        manager->runAnimationsForSequenceId(id);
        ++id;

        frames(1, 0.125f);  // t = 0
        // Two steps of 0.125 s bring the turn to 0.25 s; the next two bring it to 0.5 s, and the
        // last four to its end at 1 s.
        frames(2, 0.125f);
        EXPECT_NEAR(node->getRotation(), c.atQuarter, 2e-3f);
        frames(2, 0.125f);
        EXPECT_NEAR(node->getRotation(), c.atHalf, 2e-3f);
        frames(4, 0.125f);
        EXPECT_NEAR(node->getRotation(), 100.0f, 1e-4f);
    }
}

TEST_F(TimelinePlayerTest, UnknownEasingIsLoggedAndPlaysLinear) {
    Node* node = addChild();
    addSequence(0, "turn", 1.0f);
    animate(node, 0, "rotation", 5, {key(0, Value(0.0f), static_cast<Easing>(14)), key(1, Value(100.0f))});
    actiontest::LogCapture log;
    manager->runAnimationsForSequenceId(0);
    // Exactly one line: the message comes once per start, not with every frame.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("CCBReader: Unkown easing type 14"), std::string::npos);
    // Four of the five frames pass time, so this is 0.5 s, where a linear turn stands at 50.
    frames(5, 0.125f);
    EXPECT_NEAR(node->getRotation(), 50.0f, 1e-3f);
}

// A boolean cannot be blended, so the value changes in one step when the next keyframe is reached.
// BounceOut on the middle key would make the node flicker if its curve were applied.
TEST_F(TimelinePlayerTest, VisibleSwitchesExactlyAtTheNextKeyframeWhateverTheEasing) {
    Node* node = addChild();
    addSequence(0, "blink", 2.0f);
    animate(node, 0, "visible", 9,
            {key(0, Value(true), Easing::Instant), key(1, Value(false), Easing::BounceOut), key(1.5f, Value(true))});
    manager->runAnimationsForSequenceId(0);
    EXPECT_TRUE(node->isVisible());
    frames(4, 0.25f);  // 0.75 s
    EXPECT_TRUE(node->isVisible());
    frames(1, 0.25f);  // 1.0 s
    EXPECT_FALSE(node->isVisible());
    frames(2, 0.25f);  // 1.5 s
    EXPECT_TRUE(node->isVisible());
}

TEST_F(TimelinePlayerTest, ColourSkewScaleAndTheRotationAxes) {
    Node* node = addChild();
    addSequence(0, "all", 1.0f);
    // One sequence drives five properties of one node at a time, which also shows that their
    // actions do not replace each other.
    animate(node, 0, "color", 13,
            {key(0, CCBKeyframe::makeColor(0, 0, 0)), key(1, CCBKeyframe::makeColor(200, 100, 50))});
    animate(node, 0, "skew", 27,
            {key(0, CCBKeyframe::makeFloatPair(0, 0)), key(1, CCBKeyframe::makeFloatPair(10, -20))});
    animate(node, 0, "scale", 4, {key(0, CCBKeyframe::makeFloatPair(1, 1)), key(1, CCBKeyframe::makeFloatPair(3, 5))});
    animate(node, 0, "rotationX", 5, {key(0, Value(0.0f)), key(1, Value(30.0f))});
    animate(node, 0, "rotationY", 5, {key(0, Value(0.0f)), key(1, Value(-30.0f))});
    // The third number is the scale type. Type 0 takes the keyframe values as they are.
    manager->setBaseValue(Value(ValueVector{Value(1.0f), Value(1.0f), Value(0)}), node, "scale");

    manager->runAnimationsForSequenceId(0);
    // Frames at 0, 0.25 and 0.5 s, so each property is at the mean of its two keys, for example
    // 200 / 2 = 100 for red.
    frames(3, 0.25f);  // halfway
    EXPECT_EQ(node->getColor(), Color3B(100, 50, 25));
    EXPECT_NEAR(node->getSkewX(), 5.0f, 1e-4f);
    EXPECT_NEAR(node->getSkewY(), -10.0f, 1e-4f);
    EXPECT_NEAR(node->getScaleX(), 2.0f, 1e-4f);
    EXPECT_NEAR(node->getScaleY(), 3.0f, 1e-4f);
    EXPECT_NEAR(node->getRotationSkewX(), 15.0f, 1e-4f);
    EXPECT_NEAR(node->getRotationSkewY(), -15.0f, 1e-4f);
}

TEST_F(TimelinePlayerTest, RotationTweensFromTheAngleTheNodeHasWhenTheSegmentStarts) {
    Node* node = addChild();
    addSequence(0, "turn", 2.0f);
    // The first keyframe comes late; meanwhile the game turns the node.
    animate(node, 0, "rotation", 5, {key(0.5f, Value(0.0f)), key(1.5f, Value(100.0f))});
    manager->runAnimationsForSequenceId(0);
    // Overwrites the 0 that the start has just applied from the first keyframe.
    node->setRotation(60.0f);
    frames(3, 0.25f);  // the segment starts here, from 60
    frames(2, 0.25f);
    // Halfway from 60 to 100. A tween that began at the keyframe's own value of 0 would give 50.
    EXPECT_NEAR(node->getRotation(), 80.0f, 1e-3f);
}

// The third element of a base value tells how the animated numbers are to be read, so it is needed
// even though every keyframe carries its own numbers.
TEST_F(TimelinePlayerTest, PositionsAndScalesFollowTheTypesOfTheirBaseValues) {
    Node* node = addChild();  // the root (200 x 100) is its container
    addSequence(0, "place", 1.0f);
    // Position type 1: from the top-left corner; scale type 1: times the
    // resolution scale (1).
    manager->setBaseValue(Value(ValueVector{Value(0.0f), Value(0.0f), Value(1)}), node, "position");
    manager->setBaseValue(Value(ValueVector{Value(1.0f), Value(1.0f), Value(1)}), node, "scale");
    animate(node, 0, "position", 0,
            {key(0, CCBKeyframe::makeFloatPair(10, 20)), key(1, CCBKeyframe::makeFloatPair(30, 40))});
    animate(node, 0, "scale", 4, {key(0, CCBKeyframe::makeFloatPair(2, 3)), key(1, CCBKeyframe::makeFloatPair(4, 6))});

    manager->runAnimationsForSequenceId(0);
    // The container is 100 high and y counts down from its top: 100 - 20 = 80. At the end it is
    // 100 - 40 = 60.
    EXPECT_EQ(node->getPosition(), Vec2(10, 80));
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    // Six frames reach 1.25 s, so the segments are over and the last keyframes have been converted
    // in the same way as the first.
    frames(6, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(30, 60));
    EXPECT_FLOAT_EQ(node->getScaleY(), 6.0f);
}

TEST_F(TimelinePlayerTest, UnknownPropertyNamesAreLogged) {
    Node* node = addChild();
    addSequence(0, "odd", 1.0f);
    animate(node, 0, "wobble", 7, {key(0, Value(1.0f)), key(1, Value(2.0f))});
    actiontest::LogCapture log;
    manager->runAnimationsForSequenceId(0);
    // Both messages come from the start itself, and the run goes on without an action for this
    // property instead of stopping.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("unsupported property name is wobble"), std::string::npos);
    EXPECT_NE(log.lines[1].find("CCBReader: Failed to create animation for property: wobble"), std::string::npos);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// ---------------------------------------------------------------------------
// Sequences

TEST_F(TimelinePlayerTest, StartingAnotherSequenceCancelsTheFirstAndResetsWhatOnlyItAnimated) {
    Node* node = addChild();
    addSequence(0, "A", 1.0f);
    addSequence(1, "B", 1.0f);
    manager->setBaseValue(Value(0.0f), node, "rotation");
    manager->setBaseValue(Value(static_cast<unsigned char>(255)), node, "opacity");
    animate(node, 0, "rotation", 5, {key(0, Value(90.0f)), key(1, Value(180.0f))});
    animate(node, 0, "skew", 27, {key(0, CCBKeyframe::makeFloatPair(5, 5))});
    animate(node, 1, "opacity", 12, {key(0, Value(static_cast<unsigned char>(10)))});

    manager->runAnimationsForSequenceNamed("A");
    // At 0.15 s the turn stands at about 103.5 degrees, so A is clearly under way when B starts.
    frames(10);
    EXPECT_GT(node->getRotation(), 90.0f);
    manager->runAnimationsForSequenceNamed("B");
    // B does not animate the rotation: back to its base value. Skew has no
    // base value, so A's skew stays.
    EXPECT_FLOAT_EQ(node->getRotation(), 0.0f);
    EXPECT_EQ(node->getOpacity(), 10);
    EXPECT_FLOAT_EQ(node->getSkewX(), 5.0f);
    // Long enough for A to end as well if it were still running. Only B may be heard, and the
    // rotation may not move again.
    frames(70);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"B"}));
    EXPECT_FLOAT_EQ(node->getRotation(), 0.0f);
}

TEST_F(TimelinePlayerTest, ChainedSequenceStartsBeforeTheDelegateHearsOfTheCompletedOne) {
    addSequence(0, "intro", 0.5f, 1);
    addSequence(1, "loop", 0.5f);
    std::vector<std::string> runningWhenHeard;
    // Asks for the running sequence at the very moment the delegate is called; afterwards the
    // order of the two steps could no longer be told.
    delegate.onCompleted = [&](const std::string&) { runningWhenHeard.push_back(manager->getRunningSequenceName()); };

    manager->runAnimationsForSequenceNamed("intro");
    EXPECT_EQ(manager->getRunningSequenceName(), "intro");
    // 34 steps of 1/60 s are about 0.57 s, past the end of "intro" but not of "loop".
    frames(35);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"intro"}));
    EXPECT_EQ(runningWhenHeard, (std::vector<std::string>{"loop"}));
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
    frames(35);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"intro", "loop"}));
    // Without a chained sequence nothing is running any more, and the name is empty.
    EXPECT_EQ(manager->getRunningSequenceName(), "");
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "loop");
}

// Duplicates are allowed and the earlier entry wins: id 4 leads to "twice", not to "sameId". A
// name that is not found gives -1 and an id that is not found gives nullptr, so callers have to
// check.
TEST_F(TimelinePlayerTest, NamesAndIdsFindTheFirstMatchInFileOrder) {
    addSequence(4, "twice", 1.0f);
    addSequence(5, "twice", 1.0f);
    addSequence(4, "sameId", 1.0f);
    EXPECT_EQ(manager->getSequenceId("twice"), 4);
    EXPECT_EQ(manager->getSequence(4)->getName(), "twice");
    EXPECT_EQ(manager->getSequenceId("none"), -1);
    EXPECT_EQ(manager->getSequence(9), nullptr);
}

TEST_F(TimelinePlayerTest, UnknownNamesAndIdsAreLoggedAndChangeNothing) {
    Node* node = addChild();
    addSequence(0, "A", 1.0f);
    animate(node, 0, "rotation", 5, {key(0, Value(0.0f)), key(1, Value(100.0f))});
    manager->runAnimationsForSequenceNamed("A");
    // A is now 0.5 s in, so a wrong restart or cancellation would show in the time it completes.
    frames(31);

    actiontest::LogCapture log;
    manager->runAnimationsForSequenceNamed("missing");
    manager->runAnimationsForSequenceId(42);
    manager->runAnimationsForSequenceId(-1);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.lines[0].find("missing"), std::string::npos);
    EXPECT_NE(log.lines[1].find("42"), std::string::npos);
    EXPECT_EQ(manager->getRunningSequenceName(), "A");
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // Brings A to just over 1 s. It completes on schedule; had one of the failed starts restarted
    // it, it would be only halfway.
    frames(31);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"A"}));
}

TEST_F(TimelinePlayerTest, DurationsThatAreNoTimeSpanCompleteAtOnce) {
    Node* node = addChild();
    // The setter turns the NaN into 0, so the completion is due right away while the node's own
    // actions still run.
    addSequence(0, "nan", std::numeric_limits<float>::quiet_NaN());
    // Keyframe times out of order or not numbers: no segment may hang.
    animate(
        node, 0, "rotation", 5,
        {key(0.5f, Value(10.0f)), key(0.25f, Value(20.0f)), key(std::numeric_limits<float>::quiet_NaN(), Value(30.0f)),
         key(std::numeric_limits<float>::infinity(), Value(40.0f))});
    manager->runAnimationsForSequenceId(0);
    frames(3);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"nan"}));
    frames(40);  // the first keyframe's wait, then only instant segments
    // The last keyframe's value, reached although the time after it was infinite; a segment whose
    // length is not a usable span takes no time.
    EXPECT_FLOAT_EQ(node->getRotation(), 40.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// ---------------------------------------------------------------------------
// Re-entrant starts

TEST_F(TimelinePlayerTest, DelegateMayStartSequencesFromTheCompletion) {
    Node* node = addChild();
    addSequence(0, "once", 0.25f);
    addSequence(1, "again", 0.25f);
    animate(node, 1, "rotation", 5, {key(0, Value(0.0f)), key(0.25f, Value(100.0f))});
    // The hook restarts "once" after its first and second completion. The third makes the counter
    // 3 and starts "again", whose own completion matches neither branch and ends the series.
    int runs = 0;
    delegate.onCompleted = [&](const std::string& name) {
        // The same sequence again twice, then another one.
        if (name == "once" && ++runs < 3) manager->runAnimationsForSequenceNamed("once");
        else if (name == "once")
            manager->runAnimationsForSequenceNamed("again");
    };
    manager->runAnimationsForSequenceNamed("once");
    // Four runs of 0.25 s need about 17 frames each, so 120 leave plenty to spare.
    frames(120);
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"once", "once", "once", "again"}));
    EXPECT_FLOAT_EQ(node->getRotation(), 100.0f);
}

// The chained id is the sequence's own. Every pass must still report its completion, although the
// running name never changes.
TEST_F(TimelinePlayerTest, SequenceChainedToItselfLoops) {
    addSequence(0, "loop", 0.25f, 0);
    manager->runAnimationsForSequenceId(0);
    frames(60);
    // A lower limit, not an exact count, because rounding in the sum of 1/60 s steps may cost a
    // pass one more frame.
    EXPECT_GE(delegate.heard.size(), 3u);
    EXPECT_EQ(manager->getRunningSequenceName(), "loop");
}

// ---------------------------------------------------------------------------
// What the player holds

TEST_F(TimelinePlayerTest, AnimatedNodesAreHeldButNotTheRoot) {
    int deaths = 0;
    Node* node = CountedNode::create(&deaths);
    root->addChild(node);
    // Both counts are taken before anything is animated, so the differences below come from
    // addNode alone.
    const auto rootRefs = root->getReferenceCount();
    const auto nodeRefs = node->getReferenceCount();
    addSequence(0, "A", 1.0f);
    animate(node, 0, "rotation", 5, {key(0, Value(0.0f)), key(1, Value(100.0f))});
    animate(root, 0, "opacity", 12, {key(0, Value(static_cast<unsigned char>(1)))});
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1);
    // The root holds the manager, so a reference back would form a cycle and neither would ever be
    // freed.
    EXPECT_EQ(root->getReferenceCount(), rootRefs);

    // Taken out of the tree meanwhile: still safe to reset and play on
    // (a node out of the tree holds its actions until it is back).
    node->setRotation(50.0f);
    node->removeFromParentAndCleanup(true);
    pool()->clear();
    // Parent and pool have let go, and the manager's reference alone keeps the node alive.
    EXPECT_EQ(deaths, 0);
    manager->runAnimationsForSequenceId(0);
    EXPECT_FLOAT_EQ(node->getRotation(), 0.0f);
    frames(70);
    // The turn could not advance outside the tree, so its action is still there. It is dropped
    // here so that the manager's hold is the last thing to end the node's life.
    node->stopAllActions();

    // The root goes and takes its manager, which lets the node go.
    root->onExit();
    root->release();
    // Tells TearDown that the root is gone.
    root = nullptr;
    pool()->clear();
    EXPECT_EQ(rootDeaths, 1);
    EXPECT_EQ(deaths, 1);
}

TEST_F(TimelinePlayerTest, ManagerThatOutlivesItsRootPlaysNothing) {
    Node* node = addChild();
    addSequence(0, "A", 1.0f);
    animate(node, 0, "rotation", 5, {key(0, Value(0.0f)), key(1, Value(100.0f))});
    // With this second reference the death of the root no longer destroys the manager.
    manager->retain();  // someone else keeps the manager
    manager->runAnimationsForSequenceId(0);

    root->onExit();
    root->cleanup();  // as a removal with clean-up does
    root->release();
    root = nullptr;
    pool()->clear();
    // Everything after this line depends on the root really being gone, so the test stops here if
    // something still holds it.
    ASSERT_EQ(rootDeaths, 1);
    // The manager does not retain its root, so its pointer must be cleared when the root dies; a
    // stale one would be used by the next start.
    EXPECT_EQ(manager->getRootNode(), nullptr);

    actiontest::LogCapture log;
    manager->runAnimationsForSequenceNamed("A");
    frames(70);
    // The refused start is the only message, and the sequence that was running when the root died
    // does not report a completion either.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(delegate.heard.empty());
    // Balances the retain above and ends the manager.
    manager->release();
}

TEST_F(TimelinePlayerTest, DestroyingTheManagerStopsTheRootsActions) {
    addSequence(0, "A", 1.0f);
    manager->runAnimationsForSequenceId(0);
    // The sequence animates nothing, so this one action is the timer for its end, which calls back
    // into the manager.
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);
    // Drops the last reference, so the manager is destroyed and the fixture's pointer must not be
    // used again. TearDown touches only the root.
    root->setUserObject(nullptr);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0u);
    // Runs past the time at which the sequence would have ended; a timer left behind would now
    // call a manager that no longer exists.
    frames(70);
}

TEST_F(TimelinePlayerTest, MovedAnimationsGoWithTheirHold) {
    int deaths = 0;
    Node* placeholder = CountedNode::create(&deaths);
    Node* embedded = addChild();
    root->addChild(placeholder);
    addSequence(0, "A", 1.0f);
    animate(placeholder, 0, "rotation", 5, {key(0, Value(30.0f))});
    manager->setBaseValue(Value(static_cast<unsigned char>(9)), placeholder, "opacity");
    // Any object will do as a base object, since only its presence is checked.
    manager->setBaseObject(Node::create(), placeholder, "displayFrame");

    // Timelines, base values, base objects and the manager's reference all pass from one node to
    // the other.
    manager->moveAnimationsFromNode(placeholder, embedded);
    EXPECT_EQ(manager->getBaseObject(placeholder, "displayFrame"), nullptr);
    EXPECT_NE(manager->getBaseObject(embedded, "displayFrame"), nullptr);
    EXPECT_EQ(manager->getBaseValue(embedded, "opacity").asByte(), 9);
    placeholder->removeFromParentAndCleanup(true);
    pool()->clear();
    // With the parent and the pool gone too, a reference the manager had forgotten to give up
    // would keep the count at 0.
    EXPECT_EQ(deaths, 1);  // no longer held

    manager->runAnimationsForSequenceId(0);
    // The turn that was registered for the placeholder is now applied to the other node.
    EXPECT_FLOAT_EQ(embedded->getRotation(), 30.0f);
}

}  // namespace

// The actions timelines are built from, and the relative positions and
// scales they share with the node loaders.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/ActionProbe.h"
#include "engine/core/Vector.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBKeyframeActions.h"
#include "engine/scenefile/CCBRelativePositioning.h"

using namespace engine;
using namespace engine::scenefile;
using actiontest::Journal;
using actiontest::pool;
using actiontest::Probe;

namespace {

// Drives timeline actions by hand, calling startWithTarget and then update with a fraction of the
// duration, with no scheduler involved, and checks the position and scale helpers directly. An
// action takes its starting value from the node when it starts, so tests set the node first. Nodes
// from makeNode stay in _nodes until TearDown lets them go and clears the pool, which is also
// cleared before each test of this fixture. The last two tests use no fixture and look after their
// own objects.
class TimelineActionsTest : public ::testing::Test {
protected:
    void SetUp() override { pool()->clear(); }
    void TearDown() override {
        _nodes.clear();
        pool()->clear();
    }
    Node* makeNode() {
        Node* node = Node::create();
        _nodes.pushBack(node);
        return node;
    }

private:
    Vector<Node*> _nodes;
};

TEST_F(TimelineActionsTest, RotationsStartFromTheCurrentAngleOfTheirOwnAxis) {
    struct Case {
        const char* name;
        CCBRotateTo* action;
        // Member pointers let one loop body check all three axes, each through its own getter and
        // setter.
        float (Node::*get)() const;
        void (Node::*set)(float);
    };
    const Case cases[] = {
        {"rotation", CCBRotateTo::create(1, 90), &Node::getRotation, &Node::setRotation},
        {"rotationX", CCBRotateXTo::create(1, 90), &Node::getRotationSkewX, &Node::setRotationSkewX},
        {"rotationY", CCBRotateYTo::create(1, 90), &Node::getRotationSkewY, &Node::setRotationSkewY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        (node->*c.set)(30);
        c.action->startWithTarget(node);
        c.action->update(0.5f);
        // Halfway from 30 to 90 is 60; a start taken as zero would give 45.
        EXPECT_FLOAT_EQ((node->*c.get)(), 60.0f);
        c.action->update(1.0f);
        EXPECT_FLOAT_EQ((node->*c.get)(), 90.0f);
        EXPECT_EQ(c.action->reverse(), nullptr);

        // A clone keeps the destination and takes its start afresh.
        CCBRotateTo* copy = c.action->clone();
        // The clone is made through a base pointer, so this checks that an X or Y rotation does
        // not come back as a plain one.
        EXPECT_EQ(typeid(*copy), typeid(*c.action));
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
        (node->*c.set)(-90);
        copy->startWithTarget(node);
        copy->update(0.5f);
        // From -90 to 90 the middle is 0. Had the clone kept the first start of 30, this would be
        // 60.
        EXPECT_FLOAT_EQ((node->*c.get)(), 0.0f);
    }
}

TEST_F(TimelineActionsTest, InstantEaseJumpsToTheEndUnlessTimeRunsBackwards) {
    Journal journal;
    Probe* inner = Probe::create("inner", 2.0f, &journal);
    CCBEaseInstant* ease = CCBEaseInstant::create(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    ease->startWithTarget(makeNode());
    ease->update(0.0f);
    ease->update(0.3f);
    ease->update(-0.1f);
    // Times 0 and 0.3 both reach the inner action as 1; only the negative time gives 0. Even the
    // very first update at zero therefore shows the end value.
    EXPECT_EQ(journal, (Journal{"inner.start", "inner.update(1)", "inner.update(1)", "inner.update(0)"}));

    // Clones and reverses wrap actions of their own.
    CCBEaseInstant* copy = ease->clone();
    EXPECT_NE(copy->getInnerAction(), inner);
    CCBEaseInstant* back = ease->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<Probe*>(back->getInnerAction())->name(), "inner'");
    EXPECT_EQ(CCBEaseInstant::create(nullptr), nullptr);
    // The journal is local to this test and is gone before TearDown clears the pool, so all three
    // probes are silenced while it still exists.
    inner->silence();
    static_cast<Probe*>(copy->getInnerAction())->silence();
    static_cast<Probe*>(back->getInnerAction())->silence();
}

TEST_F(TimelineActionsTest, SpriteFrameActionLeavesOtherNodesAlone) {
    // A plain node is no sprite, and a null frame shows nothing: neither
    // may fail.
    CCBSetSpriteFrame* none = CCBSetSpriteFrame::create(nullptr);
    ASSERT_NE(none, nullptr);
    none->startWithTarget(makeNode());
    none->update(1.0f);
    EXPECT_NE(none->clone(), nullptr);
    EXPECT_NE(none->reverse(), nullptr);
}

TEST_F(TimelineActionsTest, SoundEffectKeepsTheKeyframesSettingsInClones) {
    // The values after the file name are pitch, pan and gain. All three differ, so a mix-up
    // between them would show.
    CCBSoundEffect* effect = CCBSoundEffect::create("a.wav", 2.0f, -1.0f, 0.5f);
    CCBSoundEffect* copy = effect->clone();
    EXPECT_EQ(copy->getSoundFile(), "a.wav");
    EXPECT_FLOAT_EQ(copy->getPitch(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getPan(), -1.0f);
    EXPECT_FLOAT_EQ(effect->reverse()->getGain(), 0.5f);
}

TEST(TimelineRelativePositionTest, EachPositionTypeInAContainer) {
    const Size container(200, 100);
    struct Case {
        int type;
        Vec2 point;
        Vec2 expected;
    };
    // Types 1 to 3 measure from other corners of the 200 by 100 container: for type 2, 200 - 10 =
    // 190 and 100 - 20 = 80. Type 4 is a percentage: 33.3 of 200 is 66.6, cut to 66, and -66.6
    // becomes -66, where rounding down would give -67. The unknown types 6 and -1 give the origin.
    const Case cases[] = {
        {0, {10, 20}, {10, 20}},
        {1, {10, 20}, {10, 80}},
        {2, {10, 20}, {190, 80}},
        {3, {10, 20}, {190, 20}},
        {4, {50, 25}, {100, 25}},
        {4, {33.3f, 33.3f}, {66, 33}},  // whole points, cut toward zero
        {4, {-33.3f, -33.3f}, {-66, -33}},
        {5, {10, 20}, {10, 20}},  // resolution scale 1
        {6, {10, 20}, {0, 0}},
        {-1, {10, 20}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toAbsolutePosition(c.point, c.type, container), c.expected) << c.type;
    }
}

TEST(TimelineRelativePositionTest, ScaleTypesSetBothFactors) {
    Node* node = Node::create();
    // There is no fixture to hold this node, so the test retains it and releases it at the end.
    node->retain();
    setScaleWithType(node, 2, 3, 0);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    setScaleWithType(node, 4, 5, 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 4.0f * kResolutionScale);
    EXPECT_FLOAT_EQ(node->getScaleY(), 5.0f * kResolutionScale);
    // A null node must be tolerated; getting past this call is the whole check.
    setScaleWithType(nullptr, 1, 1, 0);
    node->release();
}

}  // namespace

// Protected children: the draw order between the two lists, separate
// lookups, lifecycle, removal and the parent pointers left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/ProtectedNode.h"
#include "node_test_nodes.h"

using namespace engine;
using nodetest::LogCapture;
using nodetest::only;
using nodetest::Trace;
using nodetest::TracedNode;
using nodetest::TracedProtectedNode;

namespace {

// Each test gets a fresh pool and an empty trace. Traced nodes all append to that one trace, so
// comparing it with a literal list checks the relative order of events across different nodes, not
// just that they happened.
class ProtectedNodeTest : public ::testing::Test {
protected:
    TracedNode* make(const std::string& name) { return TracedNode::create(name, &trace); }

    // Clears the trace first, so the result holds one visit pass and no lifecycle entries left
    // from setup.
    Trace draws(Node* root) {
        trace.clear();
        root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
        return only(trace, "");
    }

    // Holds the autoreleased nodes for the length of a test. A test that drains it early must
    // first retain whatever it still wants to touch.
    ReleasePool pool;
    Trace trace;
};

TEST_F(ProtectedNodeTest, DrawOrderBetweenTheTwoLists) {
    TracedProtectedNode* control = TracedProtectedNode::create("N", &trace);
    // Ordinary children arrive first, so arrival alone cannot explain the order.
    control->addChild(make("child0"), 0);
    control->addChild(make("child-1"), -1);
    control->addProtectedChild(make("part0"), 0);
    control->addProtectedChild(make("part-1"), -1);
    control->addProtectedChild(make("part2"), 2);
    // The z order is not merged across the lists: child0 at 0 draws after part2 at 2. Negative
    // children come first, then negative parts, the node itself, the remaining parts and last the
    // remaining children.
    EXPECT_EQ(draws(control), (Trace{"child-1", "part-1", "N", "part0", "part2", "child0"}));

    // Index 1 is part0 only because the draw above sorted the list to part-1, part0, part2. In
    // insertion order it would be part-1, so this line must stay after the first draw.
    control->reorderProtectedChild(control->getProtectedChildren().at(1), 3);  // part0 on top of the parts
    EXPECT_EQ(draws(control), (Trace{"child-1", "part-1", "N", "part2", "part0", "child0"}));
}

TEST_F(ProtectedNodeTest, LookupsDoNotCrossLists) {
    ProtectedNode* control = ProtectedNode::create();
    Node* child = Node::create();
    Node* part = Node::create();
    control->addChild(child, 0, 1);
    control->addProtectedChild(part, 0, 2);
    EXPECT_EQ(control->getChildByTag(1), child);
    EXPECT_EQ(control->getChildByTag(2), nullptr);
    EXPECT_EQ(control->getProtectedChildByTag(2), part);
    EXPECT_EQ(control->getProtectedChildByTag(1), nullptr);
    EXPECT_EQ(part->getParent(), control);
    EXPECT_EQ(control->getChildrenCount(), 1u);

    // Both lists share one parent rule.
    LogCapture log;
    // Each node already has a parent through the other list, so both adds are refused with one log
    // line each and neither list grows.
    control->addProtectedChild(child);
    control->addChild(part);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(control->getProtectedChildren().size(), 1u);
    EXPECT_EQ(control->getChildrenCount(), 1u);
}

TEST_F(ProtectedNodeTest, LifecycleReachesBothLists) {
    TracedProtectedNode* control = TracedProtectedNode::create("N", &trace);
    control->addChild(make("child"));
    control->addProtectedChild(make("part"));
    control->onEnter();
    control->onEnterTransitionDidFinish();
    // The node goes first, then its ordinary children, then its parts. The enter pass covers both
    // lists before the finish pass begins.
    EXPECT_EQ(trace, (Trace{"N.enter", "child.enter", "part.enter", "N.finish", "child.finish", "part.finish"}));

    trace.clear();
    // The control is already running and past its transition, so a late part must catch up on both
    // callbacks during the add itself.
    control->addProtectedChild(make("late"));
    EXPECT_EQ(trace, (Trace{"late.enter", "late.finish"}));

    trace.clear();
    control->onExitTransitionDidStart();
    control->onExit();
    control->cleanup();
    // The exitStart entries do not appear here, so the filter matches how an entry ends, not any
    // text inside it.
    EXPECT_EQ(only(trace, ".exit"), (Trace{"N.exit", "child.exit", "part.exit", "late.exit"}));
    EXPECT_EQ(only(trace, ".cleanup"), (Trace{"N.cleanup", "child.cleanup", "part.cleanup", "late.cleanup"}));
}

TEST_F(ProtectedNodeTest, RemoveAllProtectedLeavesOrdinaryChildrenAlone) {
    ProtectedNode* control = ProtectedNode::create();
    TracedNode* child = make("child");
    TracedNode* part = make("part");
    TracedNode* frame = make("frame");
    control->addChild(child);
    control->addProtectedChild(part);
    control->addProtectedChild(frame);
    control->onEnter();
    // Removal drops the list's references. These extra ones keep both parts valid for the parent
    // checks and are paired with the releases at the end.
    part->retain();
    frame->retain();

    trace.clear();
    control->removeAllProtectedChildren();
    // Each part completes exitStart, exit and cleanup before the next one starts, unlike a
    // lifecycle pass over the whole control, which runs one stage at a time.
    EXPECT_EQ(trace,
              (Trace{"part.exitStart", "part.exit", "part.cleanup", "frame.exitStart", "frame.exit", "frame.cleanup"}));
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(frame->getParent(), nullptr);
    EXPECT_TRUE(control->getProtectedChildren().empty());
    EXPECT_EQ(child->getParent(), control);
    EXPECT_TRUE(child->isRunning());

    control->onExit();
    part->release();
    frame->release();
}

TEST_F(ProtectedNodeTest, RemovalClearsParentPointers) {
    ProtectedNode* control = ProtectedNode::create();
    Node* part = Node::create();
    Node* kept = Node::create();
    control->addProtectedChild(part, 0, 4);
    control->addProtectedChild(kept);
    part->retain();
    kept->retain();

    control->removeProtectedChildByTag(4);
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(control->getProtectedChildren().size(), 1u);

    // A part that outlives its control must not point at it.
    control->retain();
    // Draining the pool leaves the test's reference as the last one on the control, so the release
    // below destroys it while kept stays alive through its own retain.
    pool.clear();
    control->release();
    EXPECT_EQ(kept->getParent(), nullptr);

    part->release();
    kept->release();
}

TEST_F(ProtectedNodeTest, RemoveAllSurvivesCallbacksThatChangeSiblings) {
    ProtectedNode* control = ProtectedNode::create();
    TracedNode* first = make("first");
    TracedNode* second = make("second");
    TracedNode* third = make("third");
    control->addProtectedChild(first);
    control->addProtectedChild(second);
    control->addProtectedChild(third);
    control->onEnter();
    // Removes a sibling from inside the removal loop. The loop must cope with second leaving
    // early: it exits exactly once, and third is still reached.
    first->setOnExitCallback([&] { control->removeProtectedChild(second); });
    second->retain();

    trace.clear();
    control->removeAllProtectedChildren();
    EXPECT_TRUE(control->getProtectedChildren().empty());
    EXPECT_EQ(only(trace, ".exit"), (Trace{"first.exit", "second.exit", "third.exit"}));
    EXPECT_EQ(second->getParent(), nullptr);
    control->onExit();
    second->release();
}

TEST_F(ProtectedNodeTest, CascadeReachesParts) {
    ProtectedNode* control = ProtectedNode::create();
    Node* child = Node::create();
    Node* part = Node::create();
    control->addChild(child);
    control->addProtectedChild(part);
    control->setCascadeOpacityEnabled(true);
    control->setCascadeColorEnabled(true);
    control->setOpacity(128);
    control->setColor(Color3B(128, 0, 255));
    // A child at full opacity under a parent at 128 displays 255 * 128 / 255 = 128. Colour scales
    // the same way per channel, so a white part shows the parent's colour unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(part->getDisplayedColor(), Color3B(128, 0, 255));

    control->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);
    // Switching opacity off resets the ordinary children only.
    control->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
}

}  // namespace

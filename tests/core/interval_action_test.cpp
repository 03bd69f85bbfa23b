// Interval actions on a node's properties, and the sequence that chains
// them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionProbe.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

using namespace engine;
using namespace actiontest;

namespace {

// Keeps nodes alive for the length of a test and collects what the probes write. Actions from
// create() are left to the pool, so a raw action pointer is good until the pool is cleared, unless
// something else retains it.
class IntervalActionTest : public ::testing::Test {
protected:
    // Starts from an empty pool, so objects left over from elsewhere don't mix with the ones this
    // test makes.
    void SetUp() override { pool()->clear(); }
    void TearDown() override {
        _nodes.clear();
        pool()->clear();
    }

    // The list holds a reference of its own, so a node outlives a pool()->clear() in the middle of
    // a test; the fade link test relies on that.
    Node* makeNode() {
        Node* node = Node::create();
        _nodes.pushBack(node);
        return node;
    }

    // Steps the action as the manager would and returns what the frame
    // journaled.
    Journal stepFrame(Action* action, float dt) {
        // The journal only grows here, so the entries past the old size are what this step added.
        // The action's probes must have been created with this fixture's journal, or the result is
        // empty.
        std::size_t before = journal.size();
        action->step(dt);
        return Journal(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end());
    }
    // Journal of a single update(t).
    Journal updateAt(Action* action, float t) {
        // Calls update directly with a fraction of the duration, past the elapsed time that step()
        // keeps. That lets a test go backwards in time or jump at will.
        std::size_t before = journal.size();
        action->update(t);
        return Journal(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end());
    }

    // Probes keep writing here through the pointer they were created with, so tests empty it with
    // clear() between phases and never replace it.
    Journal journal;

private:
    Vector<Node*> _nodes;
};

// ---------------------------------------------------------------------------
// Sequence

TEST_F(IntervalActionTest, SequenceStepping) {
    // Each row builds a sequence, steps it frame by frame and compares what each frame journaled.
    // The builders take the journal as a parameter because the lambdas capture nothing.
    struct Row {
        const char* what;
        std::function<Sequence*(Journal*)> make;
        std::vector<float> dts;
        std::vector<Journal> frames;
        // Number of the first frame, counted from 1, after which isDone() must be true; it must be
        // false before that. Zero leaves isDone() unchecked for the row.
        std::size_t doneAfter;  // frames
    };
    // The first step counts as time zero whatever its dt, so three steps of 0.5 reach 0, 0.5 and
    // 1. In the third row the sequence lasts 2 seconds and splits at 0.5: a step of 1.5 gives t =
    // 0.75, which finishes "a" with update(1) and hands "b" (0.75 - 0.5) / 0.5 = 0.5. The two
    // callbacks have almost no length, yet the sequence needs a second frame before its elapsed
    // time passes the end.
    const Row rows[] = {
        {"a move then a callback: the callback runs once, after the move's update(1)",
         [](Journal* j) { return Sequence::create(Probe::create("move", 1.0f, j), mark("call", j), nullptr); },
         {0.5f, 0.5f, 0.5f, 0.5f},
         {{"move.start", "move.update(0)"}, {"move.update(0.5)"}, {"move.update(1)", "move.stop", "call"}, {}},
         3},
        {"two callbacks run in the first update; the sequence ends one frame later",
         [](Journal* j) { return Sequence::create(mark("one", j), mark("two", j), nullptr); },
         {1.0f / 60, 1.0f / 60, 1.0f / 60},
         {{"one", "two"}, {}, {}},
         2},
        {"a frame that jumps over the whole first part still finishes it",
         [](Journal* j) { return Sequence::create(Probe::create("a", 1.0f, j), Probe::create("b", 1.0f, j), nullptr); },
         {0.0f, 1.5f, 1.0f},
         {{"a.start", "a.update(0)"}, {"a.update(1)", "a.stop", "b.start", "b.update(0.5)"}, {"b.update(1)"}},
         3},
        {"an instant first part runs completely on the first update",
         [](Journal* j) { return Sequence::create(mark("a", j), Probe::create("b", 1.0f, j), nullptr); },
         {0.0f, 0.5f},
         {{"a", "b.start", "b.update(0)"}, {"b.update(0.5)"}},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        journal.clear();
        Sequence* sequence = row.make(&journal);
        sequence->startWithTarget(makeNode());
        // Frames are counted from 1 to match doneAfter, hence the minus one in both lookups.
        for (std::size_t frame = 1; frame <= row.dts.size(); ++frame) {
            EXPECT_EQ(stepFrame(sequence, row.dts[frame - 1]), row.frames[frame - 1]) << "frame " << frame;
            if (row.doneAfter != 0) {
                EXPECT_EQ(sequence->isDone(), frame >= row.doneAfter) << "frame " << frame;
            }
        }
    }
}

TEST_F(IntervalActionTest, SequenceGoesBackIntoItsFirstPartWhenTimeDoes) {
    // An overshooting ease can hand a sequence an earlier time than the
    // last one: the second part is reset and stopped, the first restarted.
    Sequence* sequence =
        Sequence::create(Probe::create("a", 1.0f, &journal), Probe::create("b", 1.0f, &journal), nullptr);
    // Starting the sequence starts neither part. A part starts on the update that first reaches
    // it, which is why "a.start" shows up in the first row's journal.
    sequence->startWithTarget(makeNode());
    journal.clear();
    struct Row {
        float t;
        Journal expected;
    };
    // The rows are one continuous run, and each depends on the part the row before left active.
    // With two parts of equal length the split is at 0.5: t = 0.2 gives "a" 0.2 / 0.5 = 0.4, t =
    // 0.7 gives "b" 0.2 / 0.5 = 0.4, and t = 0.3 goes back to give "a" 0.6. On the way back "b"
    // gets update(0) before its stop, so its effect is undone first.
    const Row rows[] = {
        {0.2f, {"a.start", "a.update(0.4)"}},
        {0.7f, {"a.update(1)", "a.stop", "b.start", "b.update(0.4)"}},
        {0.3f, {"b.update(0)", "b.stop", "a.start", "a.update(0.6)"}},
        {1.0f, {"a.update(1)", "a.stop", "b.start", "b.update(1)"}},
    };
    for (const Row& row : rows) EXPECT_EQ(updateAt(sequence, row.t), row.expected) << "t = " << row.t;

    journal.clear();
    // Only the part that ran last is stopped. "a" had its stop when "b" took over, and a second
    // one would show in the journal.
    sequence->stop();
    EXPECT_EQ(journal, Journal{"b.stop"});
    EXPECT_EQ(sequence->getTarget(), nullptr);

    // Stopped before anything ran: the parts are left alone.
    Sequence* fresh = sequence->clone();
    // The clone starts with no part active, even though the sequence it was copied from has run to
    // its end.
    fresh->startWithTarget(makeNode());
    journal.clear();
    fresh->stop();
    EXPECT_TRUE(journal.empty());
}

// Covers what the create functions refuse and what they build. The same three probes are shared by
// several sequences, which works because the rows run one after another and each start begins
// afresh.
TEST_F(IntervalActionTest, SequenceConstruction) {
    Node* node = makeNode();
    LogCapture log;
    Probe* a = Probe::create("a", 1.0f, &journal);
    Probe* b = Probe::create("b", 2.0f, &journal);
    Probe* c = Probe::create("c", 0.5f, &journal);

    EXPECT_EQ(Sequence::create(static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(a, nullptr), nullptr);
    // The three refused calls above leave one log line between them, so not every refusal is
    // logged.
    EXPECT_EQ(log.lines.size(), 1u);

    struct Row {
        const char* what;
        Sequence* sequence;
        float duration;
        Journal run;  // journal of update(0) then update(1) after a start
    };
    // A part gets its stop when the next one takes over, so the last part of a run has none: "c"
    // ends on update(1) in the three-part rows. A lone action does get a stop, because the padding
    // behind it takes over at the end. The padding adds no length that the float comparison can
    // see. A sequence of two empty parts lasts FLT_EPSILON and not zero, which keeps its duration
    // usable as a divisor.
    const Row rows[] = {
        {"one action is padded",
         Sequence::create(a, nullptr),
         1.0f,
         {"a.start", "a.update(0)", "a.update(1)", "a.stop"}},
        {"the list ends at its first null",
         Sequence::create(a, nullptr, b),
         1.0f,
         {"a.start", "a.update(0)", "a.update(1)", "a.stop"}},
        {"three from a list",
         Sequence::create(a, b, c, nullptr),
         3.5f,
         {"a.start", "a.update(0)", "a.update(1)", "a.stop", "b.start", "b.update(1)", "b.stop", "c.start",
          "c.update(1)"}},
        {"three from a vector",
         Sequence::create(Vector<FiniteTimeAction*>{a, b, c}),
         3.5f,
         {"a.start", "a.update(0)", "a.update(1)", "a.stop", "b.start", "b.update(1)", "b.stop", "c.start",
          "c.update(1)"}},
        {"one from a vector",
         Sequence::create(Vector<FiniteTimeAction*>{c}),
         0.5f,
         {"c.start", "c.update(0)", "c.update(1)", "c.stop"}},
        {"zero length", Sequence::createWithTwoActions(ExtraAction::create(), ExtraAction::create()), FLT_EPSILON, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.sequence, nullptr);
        EXPECT_FLOAT_EQ(row.sequence->getDuration(), row.duration);
        journal.clear();
        row.sequence->startWithTarget(node);
        row.sequence->update(0.0f);
        // Jumps from the start straight to the end, so the middle part of three must still be
        // started, brought to update(1) and stopped within this one call.
        row.sequence->update(1.0f);
        EXPECT_EQ(journal, row.run);
    }
}

// Reversing turns the order of the parts round and reverses each part as well; the probes mark a
// reversed part with a prime.
TEST_F(IntervalActionTest, SequenceReverseAndClone) {
    Sequence* sequence =
        Sequence::create(Probe::create("a", 1.0f, &journal), Probe::create("b", 3.0f, &journal), nullptr);
    Sequence* reversed = sequence->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 4.0f);
    journal.clear();
    reversed->startWithTarget(makeNode());
    // The first update is already the last one, so b' has to be run through in full before a'
    // starts.
    reversed->update(1.0f);
    EXPECT_EQ(journal, (Journal{"b'.start", "b'.update(1)", "b'.stop", "a'.start", "a'.update(1)"}));

    Sequence* copy = sequence->clone();
    EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
    EXPECT_FLOAT_EQ(copy->getDuration(), 4.0f);

    // A part without a reverse leaves the whole without one.
    EXPECT_EQ(Sequence::create(MoveBy::create(1.0f, Vec2(1, 0)), TintTo::create(1.0f, 1, 2, 3), nullptr)->reverse(),
              nullptr);
}

// ---------------------------------------------------------------------------
// Node properties

TEST_F(IntervalActionTest, MovesAddUpAndMoveToFixesItsOffsetAtStart) {
    // Two moves of 100 on the same node at the same time must both count, giving 10 + 100 + 100 =
    // 210. A move that set its own start plus offset without regard to the other would end at 110.
    Node* node = makeNode();
    node->setPosition(Vec2(10, 10));
    auto* manager = new ActionManager();
    manager->addAction(MoveBy::create(1.0f, Vec2(100, 0)), node, false);
    manager->addAction(MoveBy::create(1.0f, Vec2(100, 0)), node, false);
    // Five updates for a one second move: the first counts as time zero, and the other four of
    // 0.25 reach the end.
    for (int i = 0; i < 5; ++i) manager->update(0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(210, 10));
    // The manager was made with new, so the test owns that reference and has to give it back.
    manager->release();

    node->setPosition(Vec2(10, 10));
    MoveTo* moveTo = MoveTo::create(2.0f, Vec2(110, 10));
    // Before a start only the duration of the reverse means anything, since the offset depends on
    // where the node is when the move starts.
    EXPECT_EQ(moveTo->reverse()->getDuration(), 2.0f);
    // The start fixes the offset at 110 - 10 = 100, so half way the node is at 60.
    moveTo->startWithTarget(node);
    moveTo->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(60, 10));
    moveTo->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(110, 10));

    // Taken after the start, the reverse carries the negated offset (-100, 0) and leads from 110
    // back to 10. It is a plain MoveBy, as it has an offset and no destination.
    MoveBy* back = moveTo->reverse();
    EXPECT_EQ(typeid(*back), typeid(MoveBy));
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    auto* copy = moveTo->clone();
    EXPECT_EQ(typeid(*copy), typeid(MoveTo));
}

TEST_F(IntervalActionTest, PropertyActionsAtSampleTimes) {
    // Each row prepares a node, starts an action on it, and checks a
    // property after update(t) for each sample.
    struct Sample {
        // Fraction of the duration, passed straight to update. It may lie outside 0..1, as an
        // overshooting ease would produce.
        float t;
        float expected;
    };
    struct Row {
        const char* what;
        std::function<void(Node*)> prepare;
        std::function<ActionInterval*()> make;
        std::function<float(Node*)> read;
        // Applied in order to one action on one node. Samples may go backwards, as in the red
        // channel's 1 and then -0.5, so a value must follow from the start and t and not from the
        // sample before.
        std::vector<Sample> samples;
    };
    auto x = [](Node* n) { return n->getPosition().x; };
    // A jump's height is added to its straight path: a rise of 40 with one hop of 10 is at 20 + 10
    // = 30 half way. With two hops, 0.25 is the top of the first and 0.5 is the landing between
    // them.
    auto y = [](Node* n) { return n->getPosition().y; };
    // The inner lambda copies px and py, because it is called long after this one has returned.
    auto at = [](float px, float py) { return [=](Node* n) { n->setPosition(Vec2(px, py)); }; };
    // Opacity is a whole byte and the fraction is cut off, not rounded: 100 to 255 is 177.5 half
    // way and reads 177.
    auto opacity = [](Node* n) { return static_cast<float>(n->getOpacity()); };
    // The two skew axes treat their start differently. On x, 190 is taken as 10, so a skew to 10
    // has nothing to do; on y, 190 stays, and the way to 10 is -180, giving 100 at half time. From
    // -170 to 170 the difference of 340 becomes -20, so the end reads -190, the same angle as 170.
    // Tints are held to the byte's range: red from 255 to 0 at t = -0.5 would be 382.5 and stays
    // at 255, while green at 1.5 is 255 - 232.5 = 22.5, cut to 22.
    const Row rows[] = {
        {"two hops of height 50: y",
         at(0, 0),
         [] { return JumpBy::create(1.0f, Vec2(100, 0), 50.0f, 2); },
         y,
         {{0.25f, 50}, {0.5f, 0}, {0.75f, 50}, {1.0f, 0}}},
        {"two hops of height 50: x",
         at(0, 0),
         [] { return JumpBy::create(1.0f, Vec2(100, 0), 50.0f, 2); },
         x,
         {{0.25f, 25}, {0.5f, 50}, {1.0f, 100}}},
        {"hops rise with the offset",
         at(0, 0),
         [] { return JumpBy::create(1.0f, Vec2(0, 40), 10.0f, 1); },
         y,
         {{0.5f, 30}, {1.0f, 40}}},
        {"negative hop count waits",
         at(5, 5),
         [] { return JumpBy::create(1.0f, Vec2(100, 100), 50.0f, -1); },
         y,
         {{0.25f, 5}, {1.0f, 5}}},
        {"jump to",
         at(10, 20),
         [] { return JumpTo::create(1.0f, Vec2(110, 20), 30.0f, 1); },
         x,
         {{0.5f, 60}, {1.0f, 110}}},
        {"jump to with a negative count waits",
         at(10, 20),
         [] { return JumpTo::create(1.0f, Vec2(110, 20), 30.0f, -2); },
         x,
         {{0.5f, 10}, {1.0f, 10}}},
        {"skew x 190 to 10 is already there",
         [](Node* n) { n->setSkewX(190); },
         [] { return SkewTo::create(1.0f, 10.0f, 0.0f); },
         [](Node* n) { return n->getSkewX(); },
         {{0.0f, 10}, {0.5f, 10}, {1.0f, 10}}},
        {"skew y 190 to 10 goes back 180",
         [](Node* n) { n->setSkewY(190); },
         [] { return SkewTo::create(1.0f, 0.0f, 10.0f); },
         [](Node* n) { return n->getSkewY(); },
         {{0.0f, 190}, {0.5f, 100}, {1.0f, 10}}},
        {"skew takes the short way round",
         [](Node* n) { n->setSkewX(-170); },
         [] { return SkewTo::create(1.0f, 170.0f, 0.0f); },
         [](Node* n) { return n->getSkewX(); },
         {{0.5f, -180}, {1.0f, -190}}},
        {"one scale drives z too",
         [](Node* n) { n->setScaleZ(3); },
         [] { return ScaleTo::create(1.0f, 2.0f); },
         [](Node* n) { return n->getScaleZ(); },
         {{0.5f, 2.5f}, {1.0f, 2}}},
        {"two scales drive z to 1",
         [](Node* n) { n->setScaleZ(3); },
         [] { return ScaleTo::create(1.0f, 2.0f, 4.0f); },
         [](Node* n) { return n->getScaleZ(); },
         {{0.5f, 2}, {1.0f, 1}}},
        {"two scales: y",
         [](Node*) {},
         [] { return ScaleTo::create(1.0f, 2.0f, 4.0f); },
         [](Node* n) { return n->getScaleY(); },
         {{0.5f, 2.5f}, {1.0f, 4}}},
        {"fade 255 to 0 truncates",
         [](Node* n) { n->setOpacity(255); },
         [] { return FadeTo::create(1.0f, 0); },
         opacity,
         {{0.5f, 127}, {0.999f, 0}, {1.0f, 0}}},
        {"fade in from 100",
         [](Node* n) { n->setOpacity(100); },
         [] { return FadeIn::create(1.0f); },
         opacity,
         {{0.5f, 177}, {1.0f, 255}}},
        {"fade out from 100",
         [](Node* n) { n->setOpacity(100); },
         [] { return FadeOut::create(1.0f); },
         opacity,
         {{0.5f, 50}, {1.0f, 0}}},
        // An overshooting ease hands times outside 0..1: the byte holds at
        // its ends instead of wrapping.
        {"fade below 0 holds at 0",
         [](Node* n) { n->setOpacity(0); },
         [] { return FadeTo::create(1.0f, 255); },
         opacity,
         {{-0.1f, 0}, {1.2f, 255}}},
        {"tint red channel",
         [](Node* n) { n->setColor(Color3B(255, 255, 255)); },
         [] { return TintTo::create(1.0f, 0, 100, 200); },
         [](Node* n) { return float(n->getColor().r); },
         {{0.5f, 127}, {1.0f, 0}, {-0.5f, 255}}},
        {"tint green channel",
         [](Node* n) { n->setColor(Color3B(255, 255, 255)); },
         [] { return TintTo::create(1.0f, 0, 100, 200); },
         [](Node* n) { return float(n->getColor().g); },
         {{0.5f, 177}, {1.0f, 100}, {1.5f, 22}}},
        {"tint blue channel",
         [](Node* n) { n->setColor(Color3B(255, 255, 255)); },
         [] { return TintTo::create(1.0f, 0, 100, 200); },
         [](Node* n) { return float(n->getColor().b); },
         {{0.5f, 227}, {1.0f, 200}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has its own node, so properties it doesn't prepare are at their defaults; the y
        // scale row counts on a start of 1.
        Node* node = makeNode();
        row.prepare(node);
        ActionInterval* action = row.make();
        action->startWithTarget(node);
        for (const Sample& sample : row.samples) {
            action->update(sample.t);
            // The tolerance absorbs float rounding in the interpolation and is far smaller than
            // one step of a color or opacity byte.
            EXPECT_NEAR(row.read(node), sample.expected, 1e-4) << "t = " << sample.t;
        }
    }
}

TEST_F(IntervalActionTest, ActionsWithoutATargetDoNothing) {
    // update before any start, and after a stop, touches no node.
    for (ActionInterval* action : std::vector<ActionInterval*>{
             MoveBy::create(1, Vec2(1, 1)), MoveTo::create(1, Vec2(1, 1)), JumpBy::create(1, Vec2(1, 1), 1, 1),
             SkewTo::create(1, 1, 1), ScaleTo::create(1, 2), FadeTo::create(1, 7), TintTo::create(1, 1, 2, 3)}) {
        // No target has been set yet, so an action that reached for its node here would go through
        // a null pointer.
        action->update(0.5f);
        Node* node = makeNode();
        action->startWithTarget(node);
        // Stopping drops the target. The update after it must leave the node at its default
        // position and opacity, though the start has already recorded values to work from.
        action->stop();
        action->update(0.5f);
        EXPECT_EQ(node->getPosition(), Vec2::ZERO);
        EXPECT_EQ(node->getOpacity(), 255);
    }
}

// A started jump has turned its destination into an offset, here 100 - 40 = 60. The clone must be
// made from the destination: with the copied offset it would take a node at 0 to 60 and not to
// 100.
TEST_F(IntervalActionTest, JumpToCloneTakenAfterAStartJumpsToTheSamePlace) {
    Node* node = makeNode();
    node->setPosition(Vec2(40, 0));
    JumpTo* jump = JumpTo::create(1.0f, Vec2(100, 0), 10.0f, 1);
    jump->startWithTarget(node);
    jump->update(1.0f);

    Node* other = makeNode();
    other->setPosition(Vec2(0, 0));
    JumpTo* copy = jump->clone();
    copy->startWithTarget(other);
    copy->update(1.0f);
    EXPECT_EQ(other->getPosition(), Vec2(100, 0));
}

TEST_F(IntervalActionTest, FadeAndItsReverseReturnToTheStartingOpacity) {
    Node* node = makeNode();
    node->setOpacity(100);
    FadeIn* in = FadeIn::create(1.0f);
    auto* manager = new ActionManager();
    // The reverse is created before the fade in has started, so the opacity to return to isn't
    // known yet. It is read through the link to the fade in once the second half starts.
    manager->addAction(Sequence::create(in, in->reverse(), nullptr), node, false);
    // The first update counts as time zero. It starts the fade in, which is when the 100 is
    // recorded.
    manager->update(0.0f);
    manager->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    manager->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 100);
    // The manager drops an action in the update that finishes it, so nothing is left running on
    // the node.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
    manager->release();

    // Likewise from a fade out, and the reverse of a reverse.
    node->setOpacity(180);
    // The reverse is again taken before the start. The 180 is recorded when the fade out starts,
    // and the FadeIn it returns ends there and not at its usual 255.
    FadeOut* out = FadeOut::create(1.0f);
    FadeTo* back = out->reverse();
    EXPECT_EQ(typeid(*back), typeid(FadeIn));
    out->startWithTarget(node);
    out->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 0);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 180);

    // Clones are unlinked: they fade all the way.
    FadeTo* unlinked = back->clone();
    // From 0 a linked copy would stop at 180 again; reaching 255 shows that the clone took the
    // opacity target but not the link.
    node->setOpacity(0);
    unlinked->startWithTarget(node);
    unlinked->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(IntervalActionTest, FadeReverseKeepsItsSourceAlive) {
    Node* node = makeNode();
    node->setOpacity(60);
    FadeIn* in = FadeIn::create(1.0f);
    in->startWithTarget(node);  // remembers 60
    FadeTo* back = in->reverse();
    // The test needs its own reference here, or clearing the pool would free the reverse along
    // with everything else. It is given back at the end of the test.
    back->retain();
    pool()->clear();  // the fade in's own reference goes

    // One reference left means the reverse is the only owner of the fade in, so the remembered 60
    // can still be read when the reverse starts.
    ASSERT_EQ(in->getReferenceCount(), 1u);  // held by the link
    node->setOpacity(255);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 60);
    back->release();
}

// Each row checks whether the action has a reverse, and that a clone keeps the type and duration.
// Most actions that end at a fixed value have no reverse; a move to does, through its offset, and
// the full fades do, through their opposites.
TEST_F(IntervalActionTest, ReversesAndClones) {
    struct Row {
        const char* what;
        ActionInterval* action;
        bool hasReverse;
    };
    const Row rows[] = {
        {"delay", DelayTime::create(2.0f), true},
        {"move by", MoveBy::create(2.0f, Vec2(3, 4)), true},
        {"move to", MoveTo::create(2.0f, Vec2(3, 4)), true},
        {"jump by", JumpBy::create(2.0f, Vec2(3, 4), 5, 2), true},
        {"jump to", JumpTo::create(2.0f, Vec2(3, 4), 5, 2), false},
        {"skew to", SkewTo::create(2.0f, 3, 4), false},
        {"scale to", ScaleTo::create(2.0f, 3), false},
        {"fade to", FadeTo::create(2.0f, 3), false},
        {"fade in", FadeIn::create(2.0f), true},
        {"fade out", FadeOut::create(2.0f), true},
        {"tint to", TintTo::create(2.0f, 3, 4, 5), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A tag other than the default, so that the check on the copy's tag can tell a tag that
        // was left behind from one that was copied.
        row.action->setTag(9);
        ActionInterval* reversed = row.action->reverse();
        EXPECT_EQ(reversed != nullptr, row.hasReverse);
        if (reversed != nullptr) {
            EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);
        }
        ActionInterval* copy = row.action->clone();
        // Compares the most derived types, so a FadeIn that cloned into a plain FadeTo would fail
        // here.
        EXPECT_EQ(typeid(*copy), typeid(*row.action));
        EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
        EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
    }

    // Offsets are negated.
    Node* node = makeNode();
    // At the end of the jump the hop height is back to zero, so only the negated offset (-30, -40)
    // is left.
    JumpBy* jump = JumpBy::create(1.0f, Vec2(30, 40), 5, 2)->reverse();
    jump->startWithTarget(node);
    jump->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(-30, -40));
    MoveBy* move = MoveBy::create(1.0f, Vec2(30, 40))->reverse();
    // Starts from where the jump ended, so the second negated offset brings the node to (-60,
    // -80).
    move->startWithTarget(node);
    move->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(-60, -80));
    // A move to that has not started has no offset yet.
    MoveBy* early = MoveTo::create(1.0f, Vec2(30, 40))->reverse();
    // With a zero offset the move runs without effect, and the node stays where the last one left
    // it.
    early->startWithTarget(node);
    early->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(-60, -80));
}

// The elastic curve divides by its period, so a period of zero would give infinite or undefined
// values, and those would end up in the node's position.
TEST_F(IntervalActionTest, ElasticEaseWithPeriodZeroKeepsPositionsFinite) {
    Node* node = makeNode();
    auto* ease = EaseElasticOut::create(MoveBy::create(1.0f, Vec2(100, 0)), 0.0f);
    ease->startWithTarget(node);
    for (float t : {0.1f, 0.4f, 0.7f, 1.0f}) {
        ease->update(t);
        EXPECT_TRUE(std::isfinite(node->getPosition().x)) << t;
    }
    // The last sample was t = 1, where the ease must land on the full offset whatever the period.
    EXPECT_NEAR(node->getPosition().x, 100.0f, 1e-4);
}

}  // namespace

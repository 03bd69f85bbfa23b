// The action manager's bookkeeping, the calling contract of actions (start,
// step, stop) and the instant actions, driven frame by frame without the
// director.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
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

// Runs a function when the last copy of the returned handle goes.
std::shared_ptr<void> deathHook(std::function<void()> hook) {
    return std::shared_ptr<void>(nullptr, [hook](void*) { hook(); });
}

// A node that runs a function from its destructor.
class DyingNode : public Node {
public:
    ~DyingNode() override {
        if (onDeath) onDeath();
    }
    std::function<void()> onDeath;
};

class ActionManagerTest : public ::testing::Test {
public:  // the row builders below reach the fixture through a reference
    void SetUp() override {
        pool()->clear();
        manager = new ActionManager();
    }
    void TearDown() override {
        manager->release();
        pool()->clear();
    }

    // A node that outlives the pool's clearing until the test ends.
    Node* makeNode() {
        Node* node = Node::create();
        _nodes.pushBack(node);
        return node;
    }
    void run(Action* action, Node* node) { manager->addAction(action, node, false); }
    std::size_t running(Node* node) const { return manager->getNumberOfRunningActionsInTarget(node); }

    // Steps one frame and returns what was journaled during it.
    Journal frame(float dt = 1.0f / 60.0f) {
        std::size_t before = journal.size();
        manager->update(dt);
        return Journal(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end());
    }

    ActionManager* manager = nullptr;
    Journal journal;

private:
    Vector<Node*> _nodes;
};

// ---------------------------------------------------------------------------
// Stepping

TEST_F(ActionManagerTest, IntervalStepsNormaliseTimeAndFinishWithUpdateOne) {
    struct Row {
        const char* what;
        float duration;
        std::vector<float> dts;
        std::vector<Journal> frames;
    };
    const Row rows[] = {
        {"1 s in halves", 1.0f, {0.5f, 0.5f, 0.5f}, {{"p.update(0)"}, {"p.update(0.5)"}, {"p.update(1)", "p.stop"}}},
        // Zero becomes FLT_EPSILON: two steps.
        {"0 s", 0.0f, {0.25f, 0.25f}, {{"p.update(0)"}, {"p.update(1)", "p.stop"}}},
        {"huge step clamps", 1.0f, {0.1f, 50.0f}, {{"p.update(0)"}, {"p.update(1)", "p.stop"}}},
        {"negative elapsed clamps",
         1.0f,
         {0.1f, -0.5f, 0.75f, 0.75f},
         {{"p.update(0)"}, {"p.update(0)"}, {"p.update(0.25)"}, {"p.update(1)", "p.stop"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        journal.clear();
        Node* node = makeNode();
        Probe* probe = Probe::create("p", row.duration, &journal);
        run(probe, node);
        ASSERT_EQ(journal, Journal{"p.start"});
        journal.clear();
        for (std::size_t i = 0; i < row.dts.size(); ++i) {
            EXPECT_EQ(frame(row.dts[i]), row.frames[i]) << "frame " << i + 1;
            bool last = i + 1 == row.dts.size();
            EXPECT_EQ(running(node), last ? 0u : 1u) << "frame " << i + 1;
        }
        // Finished: stopped (target cleared) but still bound to its node.
        EXPECT_EQ(probe->getTarget(), nullptr);
        EXPECT_EQ(probe->getBoundTarget(), node);
    }
}

TEST_F(ActionManagerTest, InstantActionRunsInTheFirstUpdateAndIsRemovedThere) {
    Node* node = makeNode();
    CallFunc* call = mark("call", &journal);
    run(call, node);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(frame(), Journal{"call"});
    EXPECT_EQ(running(node), 0u);
    EXPECT_EQ(call->getTarget(), nullptr);
    EXPECT_TRUE(frame().empty());
}

TEST_F(ActionManagerTest, PausedEntriesAreSkippedAndKeepTheirFlag) {
    Node* node = makeNode();
    manager->addAction(Probe::create("a", 10.0f, &journal), node, true);
    journal.clear();
    EXPECT_TRUE(frame().empty());

    // A later add does not change an existing entry's flag either way.
    manager->addAction(Probe::create("b", 10.0f, &journal), node, false);
    journal.clear();
    EXPECT_TRUE(frame().empty());

    manager->resumeTarget(node);
    EXPECT_EQ(frame(), (Journal{"a.update(0)", "b.update(0)"}));
    manager->addAction(Probe::create("c", 10.0f, &journal), node, true);
    journal.clear();
    EXPECT_EQ(frame(0.5f), (Journal{"a.update(0.05)", "b.update(0.05)", "c.update(0)"}));

    manager->pauseTarget(node);
    EXPECT_TRUE(frame().empty());
    // Nodes without actions are ignored.
    manager->pauseTarget(makeNode());
    manager->resumeTarget(nullptr);
}

TEST_F(ActionManagerTest, ActionsAddedDuringAnUpdate) {
    // Three nodes with entries in the order first, second, third; a
    // callback on second runs another callback on the node in the row.
    enum Where { Own, Later, Earlier, Fresh };
    struct Row {
        const char* what;
        Where where;
        int frameOfSecondRun;
    };
    const Row rows[] = {
        {"its own node", Own, 1},
        {"a node whose entry comes later", Later, 1},
        {"a node whose entry was passed", Earlier, 2},
        {"a node without an entry", Fresh, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* first = makeNode();
        Node* second = makeNode();
        Node* third = makeNode();
        Node* fresh = makeNode();
        run(Probe::create("first", 10.0f, nullptr), first);
        run(Probe::create("second", 10.0f, nullptr), second);
        run(Probe::create("third", 10.0f, nullptr), third);
        Node* where = row.where == Own ? second : row.where == Later ? third : row.where == Earlier ? first : fresh;
        journal.clear();
        run(mark("one", &journal, [&, where] { run(mark("two", &journal), where); }), second);

        Journal one = frame();
        Journal two = frame();
        EXPECT_EQ(one, row.frameOfSecondRun == 1 ? (Journal{"one", "two"}) : Journal{"one"});
        EXPECT_EQ(two, row.frameOfSecondRun == 2 ? Journal{"two"} : Journal{});
        manager->removeAllActionsFromTarget(first);
        manager->removeAllActionsFromTarget(second);
        manager->removeAllActionsFromTarget(third);
    }
}

TEST_F(ActionManagerTest, RemovalDuringAStepNeitherSkipsNorRepeatsAnAction) {
    // a, b, c run on one node; b removes one of them in its first step.
    // Removed actions are dropped, never stopped.
    struct Row {
        const char* what;
        char removed;
        Journal frame1;
        Journal frame2;
    };
    const Row rows[] = {
        {"before the current index",
         'a',
         {"a.update(0)", "b.update(0)", "c.update(0)"},
         {"b.update(0.5)", "c.update(0.5)"}},
        {"the current action itself",
         'b',
         {"a.update(0)", "b.update(0)", "c.update(0)"},
         {"a.update(0.5)", "c.update(0.5)"}},
        {"after the current index", 'c', {"a.update(0)", "b.update(0)"}, {"a.update(0.5)", "b.update(0.5)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* node = makeNode();
        Probe* a = Probe::create("a", 1.0f, &journal);
        Probe* b = Probe::create("b", 1.0f, &journal);
        Probe* c = Probe::create("c", 1.0f, &journal);
        Probe* victim = row.removed == 'a' ? a : row.removed == 'b' ? b : c;
        b->onUpdate = [this, victim, done = std::make_shared<bool>(false)](float) {
            if (!*done) manager->removeAction(victim);
            *done = true;
        };
        run(a, node);
        run(b, node);
        run(c, node);
        journal.clear();

        EXPECT_EQ(frame(0.0f), row.frame1);
        EXPECT_EQ(frame(0.5f), row.frame2);
        EXPECT_EQ(running(node), 2u);
        EXPECT_EQ(victim->getTarget(), node) << "a removed action is not stopped";
        manager->removeAllActionsFromTarget(node);
    }
}

TEST_F(ActionManagerTest, RemoveActionIgnoresWhatIsNotRunning) {
    Node* node = makeNode();
    Probe* running1 = Probe::create("p", 1.0f, &journal);
    run(running1, node);
    manager->removeAction(nullptr);
    manager->removeAction(Probe::create("never started", 1.0f, nullptr));
    Probe* elsewhere = Probe::create("q", 1.0f, nullptr);
    elsewhere->startWithTarget(node);  // bound to the node but not added
    manager->removeAction(elsewhere);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(makeNode());
    EXPECT_EQ(running(node), 1u);

    // A stopped action still finds its entry through the bound target.
    running1->stop();
    manager->removeAction(running1);
    EXPECT_EQ(running(node), 0u);
}

TEST_F(ActionManagerTest, TagsFindTheFirstMatchInOrder) {
    Node* node = makeNode();
    Probe* first = Probe::create("first", 1.0f, nullptr);
    Probe* second = Probe::create("second", 1.0f, nullptr);
    Probe* untagged = Probe::create("untagged", 1.0f, nullptr);
    first->setTag(7);
    second->setTag(7);
    run(untagged, node);
    run(first, node);
    run(second, node);

    EXPECT_EQ(manager->getActionByTag(7, node), first);
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);
    EXPECT_EQ(manager->getActionByTag(7, makeNode()), nullptr);
    EXPECT_EQ(manager->getActionByTag(7, nullptr), nullptr);

    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->getActionByTag(7, node), second);
    EXPECT_EQ(running(node), 2u);
}

TEST_F(ActionManagerTest, NullActionOrTargetAndDoubleAddsAreRefusedWithALogLine) {
    Node* node = makeNode();
    Node* other = makeNode();
    LogCapture log;
    Probe* probe = Probe::create("p", 1.0f, &journal);

    manager->addAction(nullptr, node, false);
    manager->addAction(probe, nullptr, false);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(running(node), 0u);
    EXPECT_EQ(probe->getTarget(), nullptr);

    // Stepping one action twice a frame would run it at double speed.
    run(probe, node);
    run(probe, node);
    run(probe, other);
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(running(node), 1u);
    EXPECT_EQ(probe->getTarget(), node);
    journal.clear();
    EXPECT_EQ(frame(0.0f), Journal{"p.update(0)"});
}

TEST_F(ActionManagerTest, TheManagerHoldsItsNodesAndActionsUntilTheyAreDropped) {
    Node* node = makeNode();
    auto baseline = node->getReferenceCount();
    Probe* probe = Probe::create("p", 1.0f, &journal);
    run(probe, node);
    run(Probe::create("q", 1.0f, &journal), node);
    EXPECT_EQ(node->getReferenceCount(), baseline + 1);
    EXPECT_EQ(probe->getReferenceCount(), 2u);  // the pool and the manager

    manager->removeAllActionsFromTarget(node);
    EXPECT_EQ(node->getReferenceCount(), baseline);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    EXPECT_EQ(running(node), 0u);

    // The destructor drops whatever still runs.
    run(Probe::create("r", 1.0f, &journal), node);
    pool()->clear();
    manager->release();
    manager = new ActionManager();
    EXPECT_EQ(node->getReferenceCount(), 1u);  // only the test's own hold
    EXPECT_EQ(journal, (Journal{"p.start", "q.start", "r.start", "p.dead", "q.dead", "r.dead"}));
}

// ---------------------------------------------------------------------------
// Stopping everything from inside a running action

TEST_F(ActionManagerTest, CallbackThatStopsItsOwnNode) {
    Node* node = makeNode();
    auto baseline = node->getReferenceCount();
    Probe* before = Probe::create("before", 1.0f, &journal);
    Probe* after = Probe::create("after", 1.0f, &journal);
    CallFunc* call = mark("call", &journal, [this, node] { manager->removeAllActionsFromTarget(node); });
    run(before, node);
    run(call, node);
    run(after, node);
    journal.clear();

    EXPECT_EQ(frame(), (Journal{"before.update(0)", "call"}));
    // Nothing was stopped: the call finished and was dropped, not stopped.
    EXPECT_EQ(call->getTarget(), node);
    EXPECT_EQ(before->getTarget(), node);
    EXPECT_EQ(call->getReferenceCount(), 1u);
    // The entry went at the end of its pass.
    EXPECT_EQ(running(node), 0u);
    EXPECT_EQ(node->getReferenceCount(), baseline);
    EXPECT_TRUE(frame().empty());
}

TEST_F(ActionManagerTest, StoppingAllActionsFromInsideARunningActionIsSafe) {
    // Each row builds a situation in which an action, while it runs, makes
    // some node drop all its actions; the address sanitizer watches for
    // freed entries and actions, the leak checker for salvaged ones.
    struct Row {
        const char* what;
        std::function<void(ActionManagerTest&)> build;
        Journal frame1;
        Journal frame2;
    };
    const Row rows[] = {
        {"a callback inside a sequence stops its node, then runs a new action there",
         [](ActionManagerTest& t) {
             Node* node = t.makeNode();
             Journal* j = &t.journal;
             t.run(Sequence::create(mark("call", j,
                                         [&t, node, j] {
                                             t.manager->removeAllActionsFromTarget(node);
                                             t.run(mark("fresh", j), node);
                                         }),
                                    Probe::create("tail", 1.0f, j), nullptr),
                   node);
         },
         // The sequence goes on to its second part in the same update.
         {"call", "tail.start", "tail.update(0)"},
         {"fresh"}},
        {"a callback stops the node whose entry comes next",
         [](ActionManagerTest& t) {
             Node* a = t.makeNode();
             Node* b = t.makeNode();
             Node* c = t.makeNode();
             Journal* j = &t.journal;
             t.run(mark("a", j, [&t, b] { t.manager->removeAllActionsFromTarget(b); }), a);
             t.run(Probe::create("b", 1.0f, j), b);
             t.run(Probe::create("c", 1.0f, j), c);
         },
         {"a", "c.update(0)"},
         {"c.update(0.0166667)"}},
        {"an action stops its node from its own stop when it finishes",
         [](ActionManagerTest& t) {
             Node* node = t.makeNode();
             Probe* ending = Probe::create("ending", 0.0f, &t.journal);
             ending->onStop = [&t, node] { t.manager->removeAllActionsFromTarget(node); };
             t.run(ending, node);
             t.run(Probe::create("other", 1.0f, &t.journal), node);
         },
         {"ending.update(0)", "other.update(0)"},
         // Only the manager holds them by then: both die, nothing leaks.
         {"ending.update(1)", "ending.stop", "other.dead", "ending.dead"}},
        {"dropping an action runs a destructor that stops the same node again",
         [](ActionManagerTest& t) {
             Node* node = t.makeNode();
             Probe* holder = Probe::create("holder", 1.0f, &t.journal);
             holder->onStop = [guard = deathHook([&t, node] { t.manager->removeAllActionsFromTarget(node); })] {};
             t.run(Probe::create("first", 1.0f, &t.journal), node);
             t.run(holder, node);
             t.run(Probe::create("last", 1.0f, &t.journal), node);
             pool()->clear();  // only the manager holds them now
             Probe* stopper = Probe::create("stopper", 1.0f, &t.journal);
             stopper->onUpdate = [&t, node](float) { t.manager->removeAllActionsFromTarget(node); };
             t.run(stopper, node);
         },
         {"first.update(0)", "holder.update(0)", "last.update(0)", "stopper.update(0)", "last.dead", "holder.dead",
          "first.dead"},
         {}},
        {"a node dropped at the end of its pass dies and stops the node after it",
         [](ActionManagerTest& t) {
             auto* dying = new DyingNode();
             Node* next = t.makeNode();
             dying->onDeath = [&t, next] { t.manager->removeAllActionsFromTarget(next); };
             t.run(mark("dying", &t.journal), dying);
             t.run(Probe::create("next", 1.0f, &t.journal), next);
             dying->release();  // only its entry holds it now
             pool()->clear();
         },
         {"dying", "next.update(0)", "next.dead"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        journal.clear();
        row.build(*this);
        journal.clear();
        EXPECT_EQ(frame(), row.frame1);
        pool()->clear();
        EXPECT_EQ(frame(), row.frame2);
        manager->release();
        manager = new ActionManager();
        pool()->clear();
    }
}

TEST_F(ActionManagerTest, DroppedActionsMayCallBackFromTheirDestructors) {
    // Outside an update the entry goes at once; a destructor that calls back
    // while the actions are being released must find it gone, not freed.
    struct Row {
        const char* what;
        bool removeAll;
        Journal dropped;
    };
    const Row rows[] = {
        {"remove all", true, {"last.dead", "holder.dead", "first.dead"}},
        {"remove the holder", false, {"holder.dead", "last.dead", "first.dead"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* node = makeNode();
        auto baseline = node->getReferenceCount();
        Probe* holder = Probe::create("holder", 1.0f, &journal);
        holder->onStop = [guard = deathHook([this, node] { manager->removeAllActionsFromTarget(node); })] {};
        run(Probe::create("first", 1.0f, &journal), node);
        run(holder, node);
        run(Probe::create("last", 1.0f, &journal), node);
        pool()->clear();
        journal.clear();

        if (row.removeAll) {
            manager->removeAllActionsFromTarget(node);
        } else {
            manager->removeAction(holder);
        }
        EXPECT_EQ(journal, row.dropped);
        EXPECT_EQ(running(node), 0u);
        EXPECT_EQ(node->getReferenceCount(), baseline - 1);  // less the pool's
    }
}

// ---------------------------------------------------------------------------
// Instant actions and the base contract

TEST_F(ActionManagerTest, ShowHideAndTheirReverses) {
    Node* node = makeNode();
    run(Hide::create(), node);
    frame();
    EXPECT_FALSE(node->isVisible());
    run(Show::create(), node);
    frame();
    EXPECT_TRUE(node->isVisible());

    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Show::create()->clone()), nullptr);
    EXPECT_FLOAT_EQ(Show::create()->getDuration(), 0.0f);
}

TEST_F(ActionManagerTest, CallFuncsCallTheirFunctionAndCloneOnlyTheFunction) {
    Node* node = makeNode();
    std::vector<Node*> seen;
    CallFuncN* withNode = CallFuncN::create([&seen](Node* n) { seen.push_back(n); });
    withNode->setTag(5);
    run(withNode, node);
    run(CallFunc::create(nullptr), node);  // an empty function is allowed
    frame();
    EXPECT_EQ(seen, std::vector<Node*>{node});

    CallFuncN* copy = withNode->clone();
    EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.0f);
    run(copy, node);
    run(withNode->reverse(), node);
    frame();
    EXPECT_EQ(seen, (std::vector<Node*>{node, node, node}));

    int calls = 0;
    CallFunc* plain = CallFunc::create([&calls] { ++calls; });
    plain->setTag(3);
    EXPECT_EQ(plain->clone()->getTag(), -1);
    plain->clone()->execute();
    plain->reverse()->execute();
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionManagerTest, DescriptionIsTheTagInAnOpenBracket) {
    Probe* probe = Probe::create("p", 1.0f, nullptr);
    EXPECT_EQ(probe->getDescription(), "<Action | Tag = -1");
    probe->setTag(42);
    EXPECT_EQ(probe->getDescription(), "<Action | Tag = 42");
    EXPECT_EQ(CallFunc::create(nullptr)->getDescription(), "<Action | Tag = -1");
}

// How long what runs stays quiet, as the frame loop may spend it: a wait
// through its end, a sequence until its next part that is not quiet,
// changes of a node that is not drawn (itself or a parent hidden) for
// good; what changes a drawn node or calls out, at once. Each row starts
// its action and steps it for a quarter of a second.
TEST_F(ActionManagerTest, QuietTimeLastsUntilTheFirstEffectAFrameOrAnyoneCouldNotice) {
    constexpr float kForever = std::numeric_limits<float>::infinity();
    enum class Place { Drawn, Hidden, UnderHidden };
    struct Row {
        const char* what;
        Place place;
        std::function<Action*()> make;
        float quiet;
    };
    auto move = [] { return MoveBy::create(0.5f, Vec2(10, 0)); };
    auto call = [] { return CallFunc::create([] {}); };
    const Row rows[] = {
        {"a wait", Place::Drawn, [] { return DelayTime::create(1.0f); }, kForever},
        {"a wait, then a call", Place::Drawn,
         [&] { return Sequence::create(DelayTime::create(1.0f), call(), nullptr); }, 0.75f},
        {"a call, then a wait", Place::Drawn,
         [&] { return Sequence::create(call(), DelayTime::create(1.0f), nullptr); }, kForever},
        {"a wait, then a move, drawn", Place::Drawn,
         [&] { return Sequence::create(DelayTime::create(1.0f), move(), nullptr); }, 0.75f},
        {"a wait, then a move, hidden", Place::Hidden,
         [&] { return Sequence::create(DelayTime::create(1.0f), move(), nullptr); }, kForever},
        {"a move, drawn", Place::Drawn, move, 0.0f},
        {"a move, hidden", Place::Hidden, move, kForever},
        {"a move under a hidden parent", Place::UnderHidden, move, kForever},
        {"an eased move, hidden", Place::Hidden, [&] { return EaseIn::create(move(), 2.0f); }, kForever},
        {"an eased move, drawn", Place::Drawn, [&] { return EaseIn::create(move(), 2.0f); }, 0.0f},
        {"a hidden move, then a call", Place::Hidden, [&] { return Sequence::create(move(), call(), nullptr); }, 0.25f},
        {"a fade, hidden", Place::Hidden, [] { return FadeTo::create(1.0f, 10); }, kForever},
        {"a show, a step later", Place::Hidden,
         [] { return Sequence::create(DelayTime::create(0.3f), Show::create(), nullptr); }, 0.05f},
    };
    for (const Row& row : rows) {
        Node* parent = makeNode();
        Node* node = Node::create();
        parent->addChild(node);
        if (row.place == Place::Hidden) node->setVisible(false);
        if (row.place == Place::UnderHidden) parent->setVisible(false);
        EXPECT_EQ(manager->getQuietTime(), kForever) << row.what << ": nothing runs";
        run(row.make(), node);
        EXPECT_EQ(manager->getQuietTime(), 0.0f) << row.what << ": its first step starts it";
        for (int i = 0; i < 16; ++i) frame();  // the start, then 15 frames: a quarter of a second
        const float quiet = manager->getQuietTime();
        if (row.quiet == kForever) {
            EXPECT_EQ(quiet, kForever) << row.what;
        } else {
            // Less the margin the manager keeps for rounding.
            EXPECT_NEAR(quiet, row.quiet, 0.003f) << row.what;
            EXPECT_LE(quiet, row.quiet) << row.what;
        }
        manager->removeAllActionsFromTarget(node);
    }
}

}  // namespace

// The node tree: adding and finding children, sibling order and the visit's
// draw order, the name search, the enter/exit lifecycle with its scheduler
// links, removal, components and the refusal of a second parent.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Component.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "node_test_nodes.h"

using namespace engine;
using nodetest::LogCapture;
using nodetest::only;
using nodetest::Trace;
using nodetest::TracedNode;

namespace {

// One frame at sixty per second, in seconds. The timers below are scheduled with interval 0.0f, so
// the tests count updates and do not depend on this exact length.
constexpr float kDt = 1.0f / 60.0f;

class NodeTreeTest : public ::testing::Test {
protected:
    TracedNode* make(const std::string& name) { return TracedNode::create(name, &trace); }

    // Draws the tree once and returns what that one visit logged. The trace is cleared first, so
    // enter lines or an earlier draw cannot leak into the result. The visit starts with the
    // identity matrix and flags 0, so a transform is recomputed because of the nodes' own state,
    // not because the caller asked for it.
    Trace draws(Node* root) {
        trace.clear();
        root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
        return only(trace, "");
    }

    // Lives as long as the test body, so autoreleased nodes are still there when the last checks
    // run. DestroyedParentLeavesNoStalePointer empties it by hand to drop those references early.
    ReleasePool pool;
    Trace trace;
};

// Children with a negative z draw before the parent, the others after it, and equal z values draw
// in order of arrival. With b at -1 and d at 1 around the two zeros a and c, the first draw gives
// b, P, a, c, d.
TEST_F(NodeTreeTest, VisitOrderBeforeAndAfterReordering) {
    TracedNode* parent = make("P");
    TracedNode* a = make("a");
    TracedNode* b = make("b");
    TracedNode* c = make("c");
    TracedNode* d = make("d");
    parent->addChild(a, 0);
    parent->addChild(b, -1);
    parent->addChild(c, 0);
    parent->addChild(d, 1);

    struct Step {
        const char* name;
        std::function<void()> change;
        Trace order;
    };
    // The steps share one tree and build on each other, so each expected order includes the
    // changes of all the steps before it. Moving or dropping a step changes what the later ones
    // must expect.
    const std::vector<Step> steps = {
        {"z 0, -1, 0, 1 in arrival order a, b, c, d", [] {}, {"b", "P", "a", "c", "d"}},
        {"reorder a to 0 again: it arrives last among the zeros",
         [&] { parent->reorderChild(a, 0); },
         {"b", "P", "c", "a", "d"}},
        {"d goes below everything", [&] { d->setLocalZOrder(-5); }, {"d", "b", "P", "c", "a"}},
        {"an invisible child hides its subtree", [&] { c->setVisible(false); }, {"d", "b", "P", "a"}},
        {"a grandchild draws inside its parent",
         [&] {
             // The step before hid c, so it has to be shown again to appear in this order. The new
             // a1 has z -1 within a, so it draws just before a itself and not among the children
             // of P.
             c->setVisible(true);
             a->addChild(make("a1"), -1);
         },
         {"d", "b", "P", "c", "a1", "a"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(draws(parent), step.order);
    }
}

TEST_F(NodeTreeTest, InvisibleParentHidesChildrenAndShowingRecomputes) {
    TracedNode* parent = make("P");
    TracedNode* child = make("c");
    parent->addChild(child);
    // A first draw computes the transforms, so the 0.0f checked after the hidden move comes from a
    // finished computation.
    draws(parent);

    parent->setVisible(false);
    // Moving the parent while it is hidden makes the child's matrix out of date without any draw
    // to refresh it. The move has to survive until the parent is shown again.
    parent->setPosition(100.0f, 0.0f);
    EXPECT_TRUE(draws(parent).empty());
    EXPECT_EQ(child->getModelViewTransform().m[12], 0.0f);

    parent->setVisible(true);
    EXPECT_EQ(draws(parent), (Trace{"P", "c"}));
    // Element 12 holds the x translation. The child itself stands at 0, so the 100 is the parent's
    // move made while hidden, picked up by the first visible draw.
    EXPECT_EQ(child->getModelViewTransform().m[12], 100.0f);
}

// Adding with a tag must keep the name set before, and adding with a name must keep the tag. A
// child that has both can then be found either way.
TEST_F(NodeTreeTest, AddKeepsTheOtherIdentifier) {
    Node* parent = Node::create();
    Node* named = Node::create();
    named->setName("door");
    parent->addChild(named, 5, 7);
    EXPECT_EQ(named->getName(), "door");
    EXPECT_EQ(named->getTag(), 7);
    EXPECT_EQ(named->getLocalZOrder(), 5);

    Node* tagged = Node::create();
    tagged->setTag(9);
    parent->addChild(tagged, 5, std::string("window"));
    EXPECT_EQ(tagged->getTag(), 9);
    EXPECT_EQ(tagged->getName(), "window");

    EXPECT_EQ(parent->getChildByTag(7), named);
    EXPECT_EQ(parent->getChildByName("window"), tagged);
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    EXPECT_EQ(parent->getChildByName("roof"), nullptr);
    // Both children have z 5, so the arrival number decides their order, and the later one must
    // have the greater number.
    EXPECT_GT(tagged->getOrderOfArrival(), named->getOrderOfArrival());

    parent->removeChildByTag(42);  // nothing matches: nothing happens
    parent->removeChildByName("window");
    EXPECT_EQ(tagged->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(NodeTreeTest, Description) {
    Node* node = Node::create();
    node->setTag(3);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 3");
}

// Names repeat in this tree on purpose, so a name alone cannot tell which node a search found.
// Each node therefore carries a unique label in its user data, and the tests compare labels.
class EnumerateTest : public NodeTreeTest {
protected:
    void SetUp() override {
        // root
        //  ├ door
        //  ├ box ── lid, door
        //  ├ ab
        //  ├ crate9 ── lid ── door
        //  └ box-2 ── lid
        root = Node::create();
        root->addChild(named("door", "door@root"));
        Node* box = named("box", "box");
        root->addChild(box);
        box->addChild(named("lid", "lid@box"));
        box->addChild(named("door", "door@box"));
        root->addChild(named("ab", "ab"));
        Node* crate = named("crate9", "crate9");
        root->addChild(crate);
        Node* crateLid = named("lid", "lid@crate9");
        crate->addChild(crateLid);
        crateLid->addChild(named("door", "door@lid@crate9"));
        Node* dashed = named("box-2", "box-2");
        root->addChild(dashed);
        dashed->addChild(named("lid", "lid@box-2"));
    }

    Node* named(const std::string& name, const std::string& label) {
        Node* node = Node::create();
        node->setName(name);
        labels.push_back(label);
        // The node keeps a plain pointer into labels, so that element must not move while the tree
        // is in use.
        node->setUserData(&labels.back());
        return node;
    }

    // Collects the labels in the order in which the search reports the nodes. With the default
    // stopAfter of -1 the comparison in the callback can't be true, as a size is not negative, so
    // the search runs to its end.
    std::vector<std::string> found(const std::string& pattern, int stopAfter = -1) {
        std::vector<std::string> result;
        root->enumerateChildren(pattern, [&](Node* node) {
            result.push_back(*static_cast<std::string*>(node->getUserData()));
            return static_cast<int>(result.size()) == stopAfter;
        });
        return result;
    }

    Node* root = nullptr;
    // A deque keeps its elements in place when one is appended at the end. In a vector, growth
    // would move the strings and leave the user data of earlier nodes pointing at freed memory.
    std::deque<std::string> labels;
};

TEST_F(EnumerateTest, PatternTable) {
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    // Each name part is a regular expression that must match the whole name: "b" finds neither box
    // nor ab, while "box.*" finds box and box-2. A leading "//" searches at every depth, so
    // "//door" finds three doors and "door" just the one under root. The pattern "lid/.." gives
    // the lids under box and crate9, but not the one under box-2, whose name has a hyphen.
    const std::vector<Case> cases = {
        {"//door", {"door@root", "door@box", "door@lid@crate9"}},
        {"door", {"door@root"}},
        {"ab", {"ab"}},
        {"box/lid", {"lid@box"}},
        {"lid/..", {"lid@box", "lid@crate9"}},
        {"//lid", {"lid@box", "lid@crate9", "lid@box-2"}},
        {"//lid/door", {"door@lid@crate9"}},
        {"box.*", {"box", "box-2"}},
        {"b", {}},
        {"", {}},
        {"//..", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(found(c.pattern), c.expected);
    }
}

TEST_F(EnumerateTest, TrueStopsTheSearchAndBadExpressionsThrow) {
    // The callback returns true at the first door, so the other two that "//door" would find are
    // not reported.
    EXPECT_EQ(found("//door", 1), (std::vector<std::string>{"door@root"}));
    EXPECT_EQ(found("//lid", 2), (std::vector<std::string>{"lid@box", "lid@crate9"}));
    EXPECT_THROW(found("["), std::regex_error);
    // The unclosed group stands in the second part of the path, so the error must come out even
    // when the broken part is not the first.
    EXPECT_THROW(found("//box/(lid"), std::regex_error);
}

// --- lifecycle ---

class LifecycleTest : public NodeTreeTest {
protected:
    // The tree is P with children a and b, and a1 below a. Nothing has entered yet, so each test
    // decides when the tree starts to run.
    void SetUp() override {
        root = make("P");
        a = make("a");
        b = make("b");
        root->addChild(a);
        root->addChild(b);
        a->addChild(make("a1"));
    }

    TracedNode* root = nullptr;
    TracedNode* a = nullptr;
    TracedNode* b = nullptr;
};

// Each operation reaches the parent first, then the children in order, with a child's own subtree
// done before its next sibling: P, a, a1, b. Exit and cleanup follow the same order as enter and
// are not reversed.
TEST_F(LifecycleTest, OrderOfEveryOperation) {
    struct Step {
        const char* name;
        std::function<void()> run;
        Trace expected;
    };
    const std::vector<Step> steps = {
        {"enter", [&] { root->onEnter(); }, {"P.enter", "a.enter", "a1.enter", "b.enter"}},
        {"transition finished",
         [&] { root->onEnterTransitionDidFinish(); },
         {"P.finish", "a.finish", "a1.finish", "b.finish"}},
        {"exit transition started",
         [&] { root->onExitTransitionDidStart(); },
         {"P.exitStart", "a.exitStart", "a1.exitStart", "b.exitStart"}},
        {"exit", [&] { root->onExit(); }, {"P.exit", "a.exit", "a1.exit", "b.exit"}},
        {"cleanup", [&] { root->cleanup(); }, {"P.cleanup", "a.cleanup", "a1.cleanup", "b.cleanup"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        trace.clear();
        step.run();
        EXPECT_EQ(trace, step.expected);
    }
    EXPECT_FALSE(root->isRunning());
}

TEST_F(LifecycleTest, RunningStateAndCallbacks) {
    Trace callbacks;
    // The callback records whether a counts as running at that moment. The expected entry is the
    // plain "enter", so the callback runs before isRunning turns true, and code in it can't rely
    // on that flag.
    a->setOnEnterCallback([&] { callbacks.push_back(a->isRunning() ? "enter while running" : "enter"); });
    a->setOnExitCallback([&] { callbacks.push_back("exit"); });
    a->setonEnterTransitionDidFinishCallback([&] { callbacks.push_back("finish"); });
    a->setonExitTransitionDidStartCallback([&] { callbacks.push_back("exitStart"); });
    root->onEnter();
    EXPECT_TRUE(root->isRunning());
    EXPECT_TRUE(a->isRunning());
    root->onEnterTransitionDidFinish();
    root->onExitTransitionDidStart();
    root->onExit();
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(callbacks, (Trace{"enter", "finish", "exitStart", "exit"}));
}

TEST_F(LifecycleTest, AddingUnderARunningParent) {
    root->onEnter();
    trace.clear();
    // The parent has entered but its transition has not finished, so the new child gets just its
    // enter. Its finish call is due later, together with the parent's.
    root->addChild(make("mid-transition"));
    EXPECT_EQ(trace, (Trace{"mid-transition.enter"}));

    root->onEnterTransitionDidFinish();
    trace.clear();
    TracedNode* late = make("late");
    late->addChild(make("late1"));
    root->addChild(late);
    // Once the parent's transition is over, a late child catches up on both stages. The whole
    // subtree enters before any node of it gets the finish call.
    EXPECT_EQ(trace, (Trace{"late.enter", "late1.enter", "late.finish", "late1.finish"}));
    EXPECT_TRUE(late->isRunning());
}

TEST_F(LifecycleTest, RemovalWithAndWithoutCleanup) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    root->onEnter();
    a->schedule(scheduleSelector(&TracedNode::tick), 0.0f);
    b->schedule(scheduleSelector(&TracedNode::tick), 0.0f);
    // These references belong to the test, so a and b can be examined after the tree has let them
    // go. Both are given back at the end.
    a->retain();
    b->retain();

    trace.clear();
    // Without cleanup the subtree leaves the stage but keeps its timers. They stay registered and
    // paused, so the update below must not tick a.
    root->removeChild(a, false);
    EXPECT_EQ(trace, (Trace{"a.exitStart", "a1.exitStart", "a.exit", "a1.exit"}));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_TRUE(a->isScheduled(scheduleSelector(&TracedNode::tick)));
    EXPECT_TRUE(scheduler->isTargetPaused(a));
    scheduler->update(kDt);
    EXPECT_EQ(a->ticks, 0);

    // Kept timers come back with the node.
    root->addChild(a);
    EXPECT_FALSE(scheduler->isTargetPaused(a));

    trace.clear();
    b->removeFromParent();
    EXPECT_EQ(trace, (Trace{"b.exitStart", "b.exit", "b.cleanup"}));
    EXPECT_FALSE(b->isScheduled(scheduleSelector(&TracedNode::tick)));

    // The Director's scheduler outlives this test and a still has a timer in it. Exit and cleanup
    // of the whole tree take that timer out before the nodes are released.
    root->onExit();
    root->cleanup();
    a->release();
    b->release();
}

TEST_F(LifecycleTest, PauseAndResumeFollowTheScene) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    a->schedule(scheduleSelector(&TracedNode::tick), 0.0f);
    scheduler->update(kDt);
    EXPECT_EQ(a->ticks, 0) << "scheduled before entering: paused";
    root->onEnter();
    scheduler->update(kDt);
    scheduler->update(kDt);
    // The check asks for some progress and not for a number, so it does not fix whether the first
    // update after resuming already counts as a tick.
    EXPECT_GT(a->ticks, 0);
    int ticks = a->ticks;
    root->onExit();
    scheduler->update(kDt);
    EXPECT_EQ(a->ticks, ticks);
    root->cleanup();
    EXPECT_FALSE(a->isScheduled(scheduleSelector(&TracedNode::tick)));
}

// --- faults: second parents and callbacks that change the tree ---

TEST_F(NodeTreeTest, SecondParentIsRefusedWithALogLine) {
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);

    LogCapture log;
    second->addChild(child, 0, 5);
    first->addChild(child);  // the same parent twice
    // The node first has no parent, so a test for an existing parent would let this call and the
    // next one through. Both would close a loop in the tree and have to be refused for that
    // reason.
    child->addChild(first);  // its own ancestor
    first->addChild(first);  // itself
    first->addChild(nullptr);
    // The capture starts after the one valid add, so there is exactly one line for each of the
    // five refused calls.
    EXPECT_EQ(log.lines.size(), 5u);
    EXPECT_NE(log.lines[0].find("already has a parent"), std::string::npos);

    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(first->getChildrenCount(), 1u);
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    // The refused add carried tag 5. The tag is still -1, so a refusal comes before any change to
    // the child.
    EXPECT_EQ(child->getTag(), -1);
}

TEST_F(LifecycleTest, EnterSurvivesCallbacksThatChangeSiblings) {
    // a's enter takes b out before b's turn and adds c.
    TracedNode* c = make("c");
    a->setOnEnterCallback([&] {
        b->removeFromParent();
        root->addChild(c);
    });
    root->onEnter();
    // The removed b does not enter at all. The added c enters once, after a1, and not a second
    // time although both the add and the running walk could have reached it.
    EXPECT_EQ(only(trace, ".enter"), (Trace{"P.enter", "a.enter", "a1.enter", "c.enter"}));
    EXPECT_FALSE(b->isRunning());
    EXPECT_TRUE(c->isRunning());
    EXPECT_EQ(root->getChildrenCount(), 2u);

    // On exit, a takes out c before its turn: c still exits, once.
    a->setOnExitCallback([&] { c->removeFromParent(); });
    trace.clear();
    root->onExit();
    // The exit of c happens inside a's callback, which is why it stands before a1.exit. The walk
    // must not exit c again when it comes to its place.
    EXPECT_EQ(only(trace, ".exit"), (Trace{"P.exit", "a.exit", "c.exit", "a1.exit"}));
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(root->getChildrenCount(), 1u);
}

TEST_F(LifecycleTest, RemoveAllSurvivesCallbacksThatChangeSiblings) {
    TracedNode* c = make("c");
    root->addChild(c);
    TracedNode* added = make("added");
    // The callback changes the list from both ends while removeAllChildren works on it. Walking
    // the live list by index or iterator would skip a child or touch one that is gone.
    a->setOnExitCallback([&] {
        b->removeFromParent();  // a later sibling, before its turn
        root->addChild(added);  // a new one while the walk runs
    });
    root->onEnter();
    for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(c)}) n->retain();

    trace.clear();
    root->removeAllChildren();
    EXPECT_EQ(root->getChildrenCount(), 0u);
    for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(c), static_cast<Node*>(added)}) {
        EXPECT_EQ(n->getParent(), nullptr);
        EXPECT_FALSE(n->isRunning());
    }
    // Each child exits once; b's exit comes from a's callback.
    EXPECT_EQ(only(trace, ".exit"), (Trace{"a.exit", "b.exit", "a1.exit", "c.exit", "added.exit"}));
    EXPECT_EQ(only(trace, ".enter"), (Trace{"added.enter"}));

    for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(c)}) n->release();
}

TEST_F(LifecycleTest, RemoveChildWhoseExitRemovesASibling) {
    TracedNode* c = make("c");
    root->addChild(c);
    root->onEnter();
    // The children are a, b and c, and b is found at index 1. Its exit then removes a, which
    // shifts b to index 0 and c to index 1, so erasing at the index found earlier would take out c
    // instead of b.
    b->setOnExitCallback([&] { a->removeFromParent(); });
    b->retain();
    root->removeChild(b);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren().at(0), c);
    EXPECT_EQ(b->getParent(), nullptr);
    b->release();
}

TEST_F(NodeTreeTest, DestroyedParentLeavesNoStalePointer) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->retain();
    parent->retain();
    // Drops the references left by create. The child is then held by its parent and the test, and
    // the parent by the test alone.
    pool.clear();
    parent->release();  // last reference: the parent goes
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

// A node whose storage is always the same slot, so that a second node sits
// exactly where the first one was, as a general-purpose allocator may place it.
class RecycledNode : public Node {
public:
    static void* operator new(std::size_t size);
    // The storage is a static array, so there is nothing to give back. Only one RecycledNode may
    // exist at a time, since a second would be built on top of the first.
    static void operator delete(void*) {}
    void tick(float) { ++ticks; }
    void update(float) override { ++updates; }
    int ticks = 0;
    int updates = 0;
};

alignas(RecycledNode) unsigned char g_recycledSlot[sizeof(RecycledNode)];

// Defined after the slot because the array needs the size of the complete class. The size check
// would catch a derived class that does not fit.
void* RecycledNode::operator new(std::size_t size) {
    EXPECT_LE(size, sizeof(g_recycledSlot));
    return g_recycledSlot;
}

TEST_F(NodeTreeTest, DestroyedNodeTakesItsTimersAlong) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* parent = Node::create();
    parent->onEnter();
    auto* first = new RecycledNode();
    parent->addChild(first);
    first->schedule(scheduleSelector(&RecycledNode::tick), 0.0f);
    first->scheduleUpdate();
    parent->removeChild(first, false);  // timers kept, paused
    // The node was made with new and not autoreleased, so after the removal this is the last
    // reference and the destructor runs here.
    first->release();                   // and the node goes

    auto* second = new RecycledNode();
    // An equal address is the premise of this test. With different addresses the checks below
    // would pass without proving anything, so the test stops here.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_FALSE(second->isScheduled(scheduleSelector(&RecycledNode::tick)));
    parent->addChild(second);  // resumes whatever the scheduler holds for this address
    scheduler->update(kDt);
    scheduler->update(kDt);
    EXPECT_EQ(second->ticks, 0);
    EXPECT_EQ(second->updates, 0);

    parent->onExit();
    parent->cleanup();
    parent->removeChild(second);
    second->release();
}

// --- components ---

class CountingComponent : public Component {
public:
    static CountingComponent* create(const std::string& name, Trace* trace) {
        auto* component = new CountingComponent();
        component->setName(name);
        // The callbacks use the trace without a null test, so a component has to come from create
        // to be usable.
        component->_trace = trace;
        component->autorelease();
        return component;
    }
    void onEnter() override { _trace->push_back(getName() + ".enter"); }
    void onExit() override { _trace->push_back(getName() + ".exit"); }
    void update(float) override { _trace->push_back(getName() + ".update"); }

private:
    Trace* _trace = nullptr;
};

class UpdateCounter : public Node {
public:
    static UpdateCounter* create() {
        auto* node = new UpdateCounter();
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        ++updates;
        // The base class passes the update on to the components. Without this call the node would
        // still count its updates, but the components would log none.
        Node::update(dt);
    }
    int updates = 0;
};

TEST_F(NodeTreeTest, ComponentsByName) {
    Node* node = Node::create();
    auto* first = CountingComponent::create("mover", &trace);
    auto* second = CountingComponent::create("mover", &trace);
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(node->getComponent("mover"), first);
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_FALSE(node->removeComponent("absent"));

    // The node has not entered and no scheduler is involved. The component's enter therefore comes
    // from addComponent, and its update from this direct call.
    node->update(kDt);
    EXPECT_EQ(trace, (Trace{"mover.enter", "mover.update"}));

    EXPECT_TRUE(node->removeComponent("mover"));
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(trace.back(), "mover.exit");
    EXPECT_FALSE(Node::create()->removeComponent("mover"));
}

TEST_F(NodeTreeTest, RemovingAllComponentsStopsTheUpdate) {
    // A scheduler of its own keeps other targets out of the count, so one update call means one
    // update of this node.
    Scheduler scheduler;
    UpdateCounter* node = UpdateCounter::create();
    node->setScheduler(&scheduler);
    node->onEnter();
    node->scheduleUpdate();
    node->addComponent(CountingComponent::create("a", &trace));
    node->addComponent(CountingComponent::create("b", &trace));
    scheduler.update(kDt);
    EXPECT_EQ(node->updates, 1);
    EXPECT_EQ(only(trace, ".update").size(), 2u);

    node->removeAllComponents();
    EXPECT_EQ(only(trace, ".exit").size(), 2u);
    scheduler.update(kDt);
    // The count stays at 1 although scheduleUpdate was also called by hand: taking out all
    // components ends the node's update whoever asked for it.
    EXPECT_EQ(node->updates, 1);
    node->onExit();
    // The autoreleased node outlives the local scheduler, so it must let go of it before the test
    // returns.
    node->setScheduler(nullptr);
}

}  // namespace

/*
 * Checks which listeners the event dispatcher calls, in what order, and when it lets go of them,
 * using nodes in a running scene. The tests register recording listeners, send touches or custom
 * events, and compare the trace the callbacks leave with the expected calls. Touches go through
 * the helpers of the shared stage, while the other tests mostly use a custom event called "ping".
 * Several callbacks remove, add or free listeners in the middle of a dispatch, and some tests
 * drain the release pool first so that an early release would matter. Reading the trace empties
 * it, so a comparison covers just the calls since the previous reading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/event_test_stage.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerTouch.h"

using namespace engine;
using eventtest::Trace;
using Code = EventTouch::EventCode;

namespace {

class DispatcherTest : public eventtest::Stage {
protected:
    // A custom listener for "ping" that writes its name and runs `also`.
    EventListenerCustom* pingListener(const std::string& name, std::function<void()> also = nullptr) {
        // The closure copies the name and `also`, because the listener is called long after this
        // helper has returned.
        return EventListenerCustom::create("ping", [this, name, also](EventCustom*) {
            trace.push_back(name);
            // The name is written before `also` runs, so entries from a nested dispatch come after
            // the entry of the callback that started it.
            if (also) also();
        });
    }
    void ping() { dispatcher->dispatchCustomEvent("ping"); }
};

// The front node claims the touch in both cases, so the swallow flag alone decides whether the
// back node sees it. With the flag set, the back listener misses the began and, having claimed
// nothing, the moved and ended too.
TEST_F(DispatcherTest, FrontListenerIsOfferedATouchFirstAndSwallowingHidesItFromTheBack) {
    struct Case {
        bool frontSwallows;
        Trace expected;
    };
    const Case cases[] = {
        {true, {"front:began0", "front:moved0", "front:ended0"}},
        {false, {"front:began0", "back:began0", "front:moved0", "back:moved0", "front:ended0", "back:ended0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontSwallows ? "swallowing" : "not swallowing");
        Node* back = addNode();
        Node* front = addNode();  // added later at the same z: drawn over the back one
        // The back listener is registered first, so a front-first trace can come from the drawing
        // order but not from the order of registration.
        oneByOne(back, "back", true);
        oneByOne(front, "front", c.frontSwallows);
        auto t = makeTouches({0});
        send(Code::BEGAN, t);
        send(Code::MOVED, t);
        send(Code::ENDED, t);
        EXPECT_EQ(takeTrace(), c.expected);
        // Both nodes go before the next case; otherwise their listeners would add entries to its
        // trace.
        back->removeFromParent();
        front->removeFromParent();
    }
}

// Both listeners sit on one node and neither swallows, so both are offered the began. The one that
// returns false gets nothing more, and the other hears one move and the cancel.
TEST_F(DispatcherTest, OnlyTheListenersThatClaimedATouchHearItsMovesAndEnd) {
    Node* node = addNode();
    oneByOne(node, "refuses", false, [](Touch*) { return false; });
    oneByOne(node, "claims", false);
    auto t = makeTouches({0});
    send(Code::BEGAN, t);
    send(Code::MOVED, t);
    send(Code::CANCELLED, t);
    send(Code::MOVED, t);  // after its cancel nobody claims it any more
    EXPECT_EQ(takeTrace(), (Trace{"refuses:began0", "claims:began0", "claims:moved0", "claims:cancelled0"}));
}

// One-by-one listeners are served before all-at-once ones, and a touch they claim and swallow is
// taken out of the list passed on. With touches 0, 1 and 2 and touch 1 swallowed, the multi-touch
// listener gets 0 and 2 and writes "multi:began02". When all three are swallowed it is not called
// at all, not even with an empty list.
TEST_F(DispatcherTest, MultiTouchListenersGetWhatTheSingleTouchListenersDidNotSwallow) {
    struct Case {
        const char* name;
        bool withOneByOne;
        std::function<bool(Touch*)> swallowed;  // the touches the front listener claims and swallows
        Trace expected;
    };
    const Case cases[] = {
        {"only multi-touch listeners", false, nullptr, {"multi:began012"}},
        {"one swallowed",
         true,
         [](Touch* t) { return t->getID() == 1; },
         {"single:began0", "single:began1", "single:began2", "multi:began02"}},
        {"none swallowed",
         true,
         [](Touch*) { return false; },
         {"single:began0", "single:began1", "single:began2", "multi:began012"}},
        {"all swallowed", true, [](Touch*) { return true; }, {"single:began0", "single:began1", "single:began2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* back = addNode();
        Node* front = addNode();
        allAtOnce(back, "multi");
        // Swallowing is on here, yet a touch the function refuses still passes through: the flag
        // counts only for claimed touches.
        if (c.withOneByOne) oneByOne(front, "single", true, c.swallowed);
        send(Code::BEGAN, makeTouches({0, 1, 2}));
        EXPECT_EQ(takeTrace(), c.expected);
        back->removeFromParent();
        front->removeFromParent();
    }
}

TEST_F(DispatcherTest, StoppingATouchEventEndsItForTheRemainingTouchesAndTheMultiTouchListeners) {
    Node* back = addNode();
    Node* front = addNode();
    allAtOnce(back, "multi");
    auto* stopper = oneByOne(front, "single", false);
    // Replaces the recording callback that the helper installed. It returns false and the listener
    // does not swallow, so the missing "multi" entry and the missing touch 1 can only come from
    // the stopped propagation.
    stopper->onTouchBegan = [this](Touch* t, Event* event) {
        trace.push_back("single:began" + std::to_string(t->getID()));
        event->stopPropagation();
        return false;
    };
    send(Code::BEGAN, makeTouches({0, 1}));
    EXPECT_EQ(takeTrace(), (Trace{"single:began0"}));
}

// The quitter claims touch 0 and then leaves, so it is neither offered touch 1 nor told of the end
// of touch 0. The other listener on the same node must still get both touches from start to end.
TEST_F(DispatcherTest, AListenerThatRemovesItselfIsNotCalledAgainAndIsReleasedAfterTheDispatch) {
    Node* node = addNode();
    auto* quitter = oneByOne(node, "quitter", false);
    // This closure is stored inside the listener it removes. The listener therefore has to outlive
    // the call, or the closure would be destroyed while it is still running.
    quitter->onTouchBegan = [this, quitter](Touch* t, Event*) {
        trace.push_back("quitter:began" + std::to_string(t->getID()));
        dispatcher->removeEventListener(quitter);
        return true;
    };
    oneByOne(node, "other", false);
    // Only the dispatcher keeps the listener once the pool is drained, so a
    // walk that touched it after its removal would read freed memory.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    auto t = makeTouches({0, 1});
    send(Code::BEGAN, t);
    send(Code::ENDED, t);
    EXPECT_EQ(takeTrace(), (Trace{"quitter:began0", "other:began0", "other:began1", "other:ended0", "other:ended1"}));
}

TEST_F(DispatcherTest, RemovedListenerIsHeldUntilTheDispatchEndsThenReleased) {
    Node* node = addNode();
    auto* victim = oneByOne(node, "victim", false);
    // An extra reference of the test's own keeps the victim readable after the dispatcher has let
    // go of it; the release at the end pairs with it.
    victim->retain();
    auto* remover = oneByOne(addNode(), "remover", false);  // on a node in front
    // The remover's node is in front, so it runs before the victim. It neither claims nor swallows
    // the touch, which means the victim would have been offered it had it stayed registered.
    remover->onTouchBegan = [this, victim](Touch*, Event*) {
        dispatcher->removeEventListener(victim);
        trace.push_back("removed");
        return false;
    };
    // Taken after registration, so the count includes the dispatcher's reference. The pool is not
    // drained before the second reading, which leaves that reference as the one expected
    // difference.
    const std::uint32_t before = victim->getReferenceCount();
    send(Code::BEGAN, makeTouches({0}));
    EXPECT_EQ(takeTrace(), (Trace{"removed"}));
    EXPECT_FALSE(victim->isRegistered());
    EXPECT_EQ(victim->getReferenceCount(), before - 1);  // the dispatcher's reference is gone
    victim->release();
}

TEST_F(DispatcherTest, AListenerRegisteredDuringADispatchWaitsForTheNextOne) {
    Node* node = addNode();
    bool added = false;
    auto* adder = pingListener("adder", [&] {
        // The second ping calls this again, and without the guard it would register another late
        // listener.
        if (added) return;
        added = true;
        dispatcher->addEventListenerWithSceneGraphPriority(pingListener("late"), node);
    });
    dispatcher->addEventListenerWithSceneGraphPriority(adder, node);
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"adder"}));
    ping();
    // Two entries mean that both the adder and the late listener were called; their order is left
    // open because they share a node.
    EXPECT_EQ(takeTrace().size(), 2u);
}

// The outer ping calls "first", which removes "second", adds "added" and pings again. The inner
// walk gives "first" and "third", then the outer one goes on to "third". "added" stays silent in
// both, since the inner dispatch still runs within the outer one, and is first heard at the next
// ping.
TEST_F(DispatcherTest, ACallbackThatRemovesAddsAndDispatchesAgainDoesNotDisturbTheWalk) {
    int depth = 0;
    // Declared ahead of the closure, which captures the variable by reference and reads it only
    // once the listener has been assigned.
    EventListenerCustom* second = nullptr;
    auto* first = pingListener("first", [&] {
        // The outer call sees 0 and goes on; the nested call sees 1 and returns, so the nesting
        // stops after one level.
        if (depth++ > 0) return;
        dispatcher->removeEventListener(second);
        dispatcher->addEventListenerWithFixedPriority(pingListener("added"), 4);
        ping();  // the inner dispatch erases the removed listener from the lists
        --depth;
    });
    second = pingListener("second");
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(second, 2);
    dispatcher->addEventListenerWithFixedPriority(pingListener("third"), 3);
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    ping();
    EXPECT_EQ(takeTrace(), (Trace{"first", "first", "third", "third"}));
    depth = 1;  // no more nesting
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"first", "third", "added"}));
}

// Negative priorities run before the node listeners and positive ones after them, each group from
// the lowest up: -10, -3, node, 1, 5.
TEST_F(DispatcherTest, FixedPrioritiesRunLowestFirstAroundTheNodeListeners) {
    Node* node = addNode();
    dispatcher->addEventListenerWithFixedPriority(pingListener("p5"), 5);
    auto* minus3 = pingListener("m3");
    dispatcher->addEventListenerWithFixedPriority(minus3, -3);
    dispatcher->addEventListenerWithFixedPriority(pingListener("p1"), 1);
    dispatcher->addEventListenerWithFixedPriority(pingListener("m10"), -10);
    auto* nodeListener = pingListener("node");
    dispatcher->addEventListenerWithSceneGraphPriority(nodeListener, node);
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"m10", "m3", "node", "p1", "p5"}));

    // Going from -3 to 7 moves the listener from before the node listeners to the very end, behind
    // priority 5.
    dispatcher->setPriority(minus3, 7);
    dispatcher->setPriority(nodeListener, -50);  // node listeners keep their place
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"m10", "node", "p1", "p5", "m3"}));
    EXPECT_EQ(nodeListener->getFixedPriority(), 0);
}

TEST_F(DispatcherTest, NodeListenersAreServedInReverseDrawingOrder) {
    // scene
    //   lifted      (global z 1, first child)
    //   parent
    //     behind    (local z -1)
    //     above     (local z 1)
    //   last        (local z 0, added after parent)
    Node* lifted = addNode();
    lifted->setGlobalZOrder(1.0f);
    Node* parent = addNode();
    Node* behind = addNode(parent, -1);
    Node* above = addNode(parent, 1);
    Node* last = addNode();
    stepper.step();  // a visit sorts the children

    // Registered in an order that matches neither the drawing order nor its reverse, so the trace
    // has to come from sorting the nodes.
    for (auto [node, name] : {std::pair<Node*, const char*>{behind, "behind"},
                              {parent, "parent"},
                              {above, "above"},
                              {lifted, "lifted"},
                              {last, "last"}}) {
        dispatcher->addEventListenerWithSceneGraphPriority(pingListener(name), node);
    }
    ping();
    // The global z of "lifted" outranks its place in the tree. The others are drawn as behind,
    // parent, above, last, because a child with negative z is drawn before its parent, and they
    // are served backwards.
    EXPECT_EQ(takeTrace(), (Trace{"lifted", "last", "above", "parent", "behind"}));

    // A z-order change re-sorts at the next dispatch.
    last->setLocalZOrder(-5);
    // At -5 "last" is drawn before "parent", so once the children are sorted again it is served
    // after that whole subtree.
    stepper.step();
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"lifted", "above", "parent", "behind", "last"}));
}

// Four pings come while the listener is disabled, enabled, off the stage and back on it. Only the
// second and fourth are heard, and nothing is registered again in between.
TEST_F(DispatcherTest, DisabledAndOffStageListenersAreSkippedButKept) {
    Node* node = addNode();
    auto* listener = pingListener("listener");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    listener->setEnabled(false);
    ping();
    listener->setEnabled(true);
    ping();

    // Keeps the node alive between leaving the scene and being added again, when no parent holds
    // it.
    node->retain();
    node->removeFromParentAndCleanup(false);
    ping();
    scene->addChild(node);
    node->release();
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"listener", "listener"}));

    // A node that is not on stage yet holds its listener paused.
    Node* loose = Node::create();
    auto* waiting = pingListener("waiting");
    dispatcher->addEventListenerWithSceneGraphPriority(waiting, loose);
    EXPECT_TRUE(waiting->isPaused());
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"listener"}));
}

TEST_F(DispatcherTest, CustomEventsReachOnlyListenersOfTheirNameAndUnknownTypesReachNobody) {
    Node* node = addNode();
    dispatcher->addEventListenerWithSceneGraphPriority(pingListener("ping"), node);
    auto* other = EventListenerCustom::create("pong", [this](EventCustom*) { trace.push_back("pong"); });
    dispatcher->addEventListenerWithSceneGraphPriority(other, node);
    auto* unnamed = EventListenerCustom::create("", [this](EventCustom*) { trace.push_back("unnamed"); });
    dispatcher->addEventListenerWithFixedPriority(unnamed, 1);

    ping();
    EXPECT_EQ(takeTrace(), (Trace{"ping"}));

    // An event type that no listener here is registered for must end without a call.
    Event unknown(static_cast<Event::Type>(42));
    dispatcher->dispatchEvent(&unknown);
    EXPECT_TRUE(takeTrace().empty());

    // A custom event named like a kind's id must not reach that kind's
    // listeners, which would read it as their own event class.
    oneByOne(node, "touch", false);
    dispatcher->dispatchCustomEvent(EventListenerTouchOneByOne::LISTENER_ID);
    EXPECT_TRUE(takeTrace().empty());
}

TEST_F(DispatcherTest, DisabledDispatcherDeliversNothing) {
    dispatcher->addEventListenerWithSceneGraphPriority(pingListener("ping"), addNode());
    dispatcher->setEnabled(false);
    ping();
    dispatcher->setEnabled(true);
    // Checked after switching on again, so an event held back and delivered late would be noticed
    // as well.
    EXPECT_TRUE(takeTrace().empty());
}

TEST_F(DispatcherTest, RegistrationRefusesUnavailableAndDuplicateListeners) {
    Node* node = addNode();
    auto* noBegan = EventListenerTouchOneByOne::create();
    // An ended callback does not make a one-by-one listener usable without a began callback, so
    // registration leaves it out.
    noBegan->onTouchEnded = [](Touch*, Event*) {};
    dispatcher->addEventListenerWithSceneGraphPriority(noBegan, node);
    EXPECT_FALSE(noBegan->isRegistered());

    auto* listener = pingListener("once");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // Registering the same listener twice must not make it heard twice, hence the single "once" in
    // the trace.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // Fixed priority 0 is refused; it is the value that node listeners report.
    dispatcher->addEventListenerWithFixedPriority(pingListener("zero"), 0);
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"once"}));
}

TEST_F(DispatcherTest, DestroyingANodeRemovesItsListenersEvenDuringADispatch) {
    Node* node = addNode();
    Node* doomed = addNode();
    dispatcher->addEventListenerWithSceneGraphPriority(pingListener("doomed"), doomed);
    // Served first (added later), this one takes the other node off the
    // stage; the pool drain in between frees it.
    dispatcher->addEventListenerWithSceneGraphPriority(
        pingListener("killer",
                     [&] {
                         // `doomed` is captured by reference and cleared after the removal, so the
                         // second ping does not touch the freed node.
                         if (doomed == nullptr) return;
                         doomed->removeFromParent();
                         doomed = nullptr;
                         ReleasePoolStack::getInstance()->getCurrentPool()->clear();
                     }),
        addNode());
    // Drops the pool's references, so that the scene is what keeps the nodes alive when the
    // callback runs.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    ping();
    ping();
    EXPECT_EQ(takeTrace(), (Trace{"killer", "killer"}));
    (void)node;
}

}  // namespace

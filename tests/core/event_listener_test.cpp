/*
 * Checks the listener kinds themselves: when each counts as usable, what its callback receives,
 * and which key releases a keyboard listener passes on. No scene is needed, because the tests that
 * dispatch make their own dispatcher and register with fixed priorities. Callbacks write into a
 * local list that is compared at the end. Listeners come from autoreleasing factories and are let
 * go when the pool is drained after each test, whereas dispatchers are made with new and released
 * by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Acceleration.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"

using namespace engine;

namespace {

class ListenerTest : public ::testing::Test {
protected:
    // Callbacks may still hold references to locals of the finished test. Draining the pool here
    // only destroys them, and nothing is dispatched afterwards that could call them.
    void TearDown() override { ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

// What each kind needs differs. One-by-one touch listeners require the began callback, and for the
// all-at-once and keyboard kinds a single late-phase callback is enough. A custom listener needs
// its callback, while an acceleration listener counts as available even with an empty one.
TEST_F(ListenerTest, AvailabilityDependsOnTheCallbacksEachKindNeeds) {
    struct Case {
        const char* name;
        // A factory rather than a finished listener, so that each case builds its own;
        // std::function converts the concrete pointer type to the base.
        std::function<EventListener*()> make;
        bool available;
    };
    const Case cases[] = {
        {"one-by-one, nothing set", [] { return EventListenerTouchOneByOne::create(); }, false},
        {"one-by-one, only ended",
         [] {
             // Without a began callback no touch could be claimed, so the ended callback alone
             // would never be reached.
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchEnded = [](Touch*, Event*) {};
             return l;
         },
         false},
        {"one-by-one, only began",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         true},
        {"all-at-once, nothing set", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once, only cancelled",
         [] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
             return l;
         },
         true},
        {"keyboard, nothing set", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard, only released",
         [] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
             return l;
         },
         true},
        {"acceleration, empty callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"custom, empty callback", [] { return EventListenerCustom::create("x", nullptr); }, false},
        {"custom, callback", [] { return EventListenerCustom::create("x", [](EventCustom*) {}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        // Stops the test here on null, since the lines below dereference the pointer.
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->checkAvailable(), c.available);
        // Every kind starts unregistered, paused and enabled, and so do clones.
        for (EventListener* l : {listener, listener->clone()}) {
            EXPECT_FALSE(l->isRegistered());
            EXPECT_TRUE(l->isPaused());
            EXPECT_TRUE(l->isEnabled());
            EXPECT_EQ(l->getAssociatedNode(), nullptr);
        }
    }
}

// Each kind casts the event to its own class and unpacks it: a key code, an acceleration sample,
// or the custom event itself.
TEST_F(ListenerTest, ForwardingCallbacksHandEachKindItsOwnArguments) {
    // Fixed-priority listeners need no scene, so a dispatcher of its own will do.
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<std::string> heard;
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        heard.push_back("released " + std::to_string(static_cast<int>(code)));
    };
    EventKeyboard press(EventKeyboard::KeyCode::KEY_SPACE, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_SPACE, false);
    dispatcher->addEventListenerWithFixedPriority(keys, 1);
    // The press still has to be sent although it records nothing, because a release is passed on
    // only after a press this listener received.
    dispatcher->dispatchEvent(&press);  // no press callback: nothing
    dispatcher->dispatchEvent(&release);

    Acceleration sample;
    sample.x = 0.5;
    sample.z = -1.0;
    sample.timestamp = 3.0;
    EventAcceleration tilt(sample);
    auto* accel = EventListenerAcceleration::create([&](Acceleration* a, Event* e) {
        heard.push_back("tilt " + std::to_string(a->x) + " " + std::to_string(a->z) + " " +
                        std::to_string(a->timestamp));
        // The callback is handed the event's own sample and not a copy, so the two addresses must
        // agree.
        EXPECT_EQ(a, static_cast<EventAcceleration*>(e)->getAcceleration());
    });
    // Registering the clone instead of the original shows that cloning carries the callback over.
    dispatcher->addEventListenerWithFixedPriority(accel->clone(), 1);
    dispatcher->dispatchEvent(&tilt);

    EventCustom custom("named");
    auto* named = EventListenerCustom::create("named", [&](EventCustom* e) { heard.push_back(e->getEventName()); });
    // A custom listener uses its event name as its id, which is how events of that name find it.
    EXPECT_EQ(named->getListenerID(), "named");
    dispatcher->addEventListenerWithFixedPriority(named->clone(), 1);
    dispatcher->dispatchEvent(&custom);

    // std::to_string prints six decimals, so 0.5 becomes "0.500000" and -1.0 becomes "-1.000000".
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "released " + std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_SPACE)),
                         "tilt 0.500000 -1.000000 3.000000", "named"}));
    // Pairs with the new above, as this dispatcher was never put in the pool.
    dispatcher->release();
}

// A release is heard only after the press this listener heard: a key
// pressed while nothing listened (before the listener's scene showed, or
// while the dispatcher was off for a fade) and let go afterwards acts on
// nothing; each key keeps its own press.
TEST_F(ListenerTest, KeyboardHearsOnlyTheReleasesOfPressesItHeard) {
    using Key = EventKeyboard::KeyCode;
    // The dispatcher is switched to `dispatcherOn` before the key event of the same step is sent.
    struct Step {
        Key key;
        bool pressed;
        bool dispatcherOn;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> heard;
    };
    // In "pressed while off" the press is lost, so the later release has no partner and nothing is
    // heard. In "released twice" the first release uses up the press and the second is ignored. In
    // "another key's press" the space press does not let the back release through, yet space still
    // gets its own release.
    const std::vector<Case> cases = {
        {"press and release", {{Key::KEY_BACK, true, true}, {Key::KEY_BACK, false, true}}, {"down back", "up back"}},
        {"a release alone", {{Key::KEY_BACK, false, true}}, {}},
        {"pressed while off", {{Key::KEY_BACK, true, false}, {Key::KEY_BACK, false, true}}, {}},
        {"released twice",
         {{Key::KEY_BACK, true, true}, {Key::KEY_BACK, false, true}, {Key::KEY_BACK, false, true}},
         {"down back", "up back"}},
        {"another key's press",
         {{Key::KEY_SPACE, true, true}, {Key::KEY_BACK, false, true}, {Key::KEY_SPACE, false, true}},
         {"down space", "up space"}},
    };
    auto name = [](Key key) { return std::string(key == Key::KEY_BACK ? "back" : "space"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dispatcher and listener for each case, so that a key still held in one case cannot
        // let a release through in the next.
        auto* dispatcher = new EventDispatcher();
        std::vector<std::string> heard;
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [&](Key key, Event*) { heard.push_back("down " + name(key)); };
        keys->onKeyReleased = [&](Key key, Event*) { heard.push_back("up " + name(key)); };
        dispatcher->addEventListenerWithFixedPriority(keys, 1);
        for (const Step& step : c.steps) {
            dispatcher->setEnabled(step.dispatcherOn);
            EventKeyboard event(step.key, step.pressed);
            dispatcher->dispatchEvent(&event);
        }
        EXPECT_EQ(heard, c.heard);
        // Released before `heard` goes out of scope, since the registered callbacks write into it
        // by reference.
        dispatcher->release();
    }
}

}  // namespace

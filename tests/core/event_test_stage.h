// A running scene with a headless GL view, and helpers that register
// recording listeners and feed hand-made touches, for the event tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Touch.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/FrameStepper.h"

namespace eventtest {

using Trace = std::vector<std::string>;

// Base fixture that owns the recorded trace and the touches made by hand. Listener callbacks hold
// a pointer to this object, so they must not be called once the fixture is gone.
class Stage : public ::testing::Test {
protected:
    void SetUp() override {
        director = engine::Director::getInstance();
        view = engine::GLView::createHeadless(320, 480);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a view.
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after a start draws nothing
        // Nodes count as on stage only in a running scene, and listeners on other nodes stay
        // paused.
        ASSERT_EQ(director->getRunningScene(), scene);
        dispatcher = director->getEventDispatcher();
    }

    // Asking the director to end is not enough by itself: the following tick carries out the
    // purge, and the pool is drained last to let go of what was still waiting there.
    void TearDown() override {
        for (engine::Touch* touch : touches) touch->release();
        director->end();
        stepper.tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // A node under the parent (the scene when null) on stage.
    engine::Node* addNode(engine::Node* parent = nullptr, int localZ = 0) {
        // The node comes from the autorelease pool and is held by its parent from addChild on, so
        // the returned pointer is good only while the node stays attached or is retained.
        engine::Node* node = engine::Node::create();
        (parent != nullptr ? parent : scene)->addChild(node, localZ);
        return node;
    }

    // A one-by-one listener on the node that writes "<name>:<phase><touch id>"
    // and claims the touches that `claims` accepts.
    engine::EventListenerTouchOneByOne* oneByOne(engine::Node* node, const std::string& name, bool swallow,
                                                 std::function<bool(engine::Touch*)> claims = nullptr) {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The began entry is written before `claims` decides, so a refused touch shows up in the
        // trace too.
        listener->onTouchBegan = [this, name, claims](engine::Touch* t, engine::Event*) {
            trace.push_back(name + ":began" + std::to_string(t->getID()));
            // Without a `claims` function every touch is accepted.
            return claims ? claims(t) : true;
        };
        listener->onTouchMoved = [this, name](engine::Touch* t, engine::Event*) {
            trace.push_back(name + ":moved" + std::to_string(t->getID()));
        };
        listener->onTouchEnded = [this, name](engine::Touch* t, engine::Event*) {
            trace.push_back(name + ":ended" + std::to_string(t->getID()));
        };
        listener->onTouchCancelled = [this, name](engine::Touch* t, engine::Event*) {
            trace.push_back(name + ":cancelled" + std::to_string(t->getID()));
        };
        // Registered after the callbacks are set, because the dispatcher refuses a one-by-one
        // listener that has no began callback. Tests may still swap a callback afterwards.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // An all-at-once listener that writes "<name>:<phase>" and the ids it got.
    engine::EventListenerTouchAllAtOnce* allAtOnce(engine::Node* node, const std::string& name) {
        auto* listener = engine::EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. The phase is kept as a plain pointer, which works because
        // the callers pass string literals.
        auto record = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<engine::Touch*>& got, engine::Event*) {
                std::string entry = name + ":" + phase;
                // Ids are joined without a separator in the order received, so touches 0 and 2
                // give "multi:began02"; this stays readable for one-digit ids.
                for (engine::Touch* t : got) entry += std::to_string(t->getID());
                trace.push_back(entry);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // Touches made by hand, with the given ids; released at tear-down.
    std::vector<engine::Touch*> makeTouches(std::initializer_list<int> ids) {
        std::vector<engine::Touch*> made;
        for (int id : ids) {
            auto* touch = new engine::Touch();
            // Spreads the touches along x by id, so touch 2 lies at x 20 and y 10.
            touch->setTouchInfo(id, 10.0f * static_cast<float>(id), 10.0f);
            // This list holds the reference from new until the tear-down; the returned vector only
            // borrows the pointers.
            touches.push_back(touch);
            made.push_back(touch);
        }
        return made;
    }

    // The event lives on the stack for one dispatch. To take a touch through its phases, call this
    // again with the same vector and another code.
    void send(engine::EventTouch::EventCode code, const std::vector<engine::Touch*>& sent) {
        engine::EventTouch event;
        event.setEventCode(code);
        event.setTouches(sent);
        dispatcher->dispatchEvent(&event);
    }

    Trace takeTrace() {
        Trace out;
        // Swapping with an empty list returns the entries and clears the trace in one step, so the
        // next check starts from nothing.
        out.swap(trace);
        return out;
    }

    testing_support::FrameStepper stepper;
    engine::Director* director = nullptr;
    engine::GLView* view = nullptr;
    engine::Scene* scene = nullptr;
    engine::EventDispatcher* dispatcher = nullptr;
    std::vector<engine::Touch*> touches;
    Trace trace;
};

}  // namespace eventtest

// A running scene on a small headless view with the 2D projection (so that
// points are pixels and touch locations are exact), a manual clock, and
// hand-made touches fed through the event dispatcher, for the widget tests.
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
#include "engine/scene/Scene.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"

namespace widgettest {

using Trace = std::vector<std::string>;

class WidgetStage : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    void SetUp() override {
        // Links the GL forwarders that keep the software rasteriser's own
        // allocations out of leak checks.
        testing_support::GLCallLog::stop();
        director = engine::Director::getInstance();
        view = engine::GLView::createHeadless(kWidth, kHeight);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        director->setProjection(engine::Director::PROJECTION_2D);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after a start draws nothing
        ASSERT_EQ(director->getRunningScene(), scene);
        dispatcher = director->getEventDispatcher();
    }

    void TearDown() override {
        for (engine::Touch* touch : touches) touch->release();
        director->end();
        stepper.tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // A new finger at (x, y) in GL coordinates (origin at the bottom left).
    engine::Touch* finger(float x, float y) {
        auto* touch = new engine::Touch();
        touch->setTouchInfo(static_cast<int>(touches.size()), x, kHeight - y);
        touches.push_back(touch);
        return touch;
    }

    void down(engine::Touch* t) { send(engine::EventTouch::EventCode::BEGAN, t); }
    void moveTo(engine::Touch* t, float x, float y) {
        t->setTouchInfo(t->getID(), x, kHeight - y);
        send(engine::EventTouch::EventCode::MOVED, t);
    }
    void up(engine::Touch* t) { send(engine::EventTouch::EventCode::ENDED, t); }
    void cancel(engine::Touch* t) { send(engine::EventTouch::EventCode::CANCELLED, t); }

    // A finger put down at (x, y) and lifted there.
    void tap(float x, float y) {
        engine::Touch* t = finger(x, y);
        down(t);
        up(t);
    }

    // A listener on the scene, below everything added to it, that records
    // the touches reaching it as "below:<phase>".
    void listenBelow() {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            trace.push_back("below:began");
            return true;
        };
        listener->onTouchMoved = [this](engine::Touch*, engine::Event*) { trace.push_back("below:moved"); };
        listener->onTouchEnded = [this](engine::Touch*, engine::Event*) { trace.push_back("below:ended"); };
        listener->onTouchCancelled = [this](engine::Touch*, engine::Event*) { trace.push_back("below:cancelled"); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, scene);
    }

    Trace takeTrace() {
        Trace out;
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

private:
    void send(engine::EventTouch::EventCode code, engine::Touch* t) {
        engine::EventTouch event;
        event.setEventCode(code);
        event.setTouches({t});
        dispatcher->dispatchEvent(&event);
    }
};

}  // namespace widgettest

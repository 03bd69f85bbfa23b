#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/PhysicsBody.h"
#include "engine/scene/TransitionFade.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

using Trace = std::vector<std::string>;

// A scene that writes its lifecycle calls into a shared trace as
// "<name>:<call>" and counts its timer ticks. Like a game screen, it
// listens for the "ping" notification from the end of its transition until
// it exits.
class TracedScene : public Scene {
public:
    static TracedScene* create(const std::string& name, Trace* trace) {
        auto* scene = new (std::nothrow) TracedScene(name, trace);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        note("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("finish");
        Scene::onEnterTransitionDidFinish();
        __NotificationCenter::getInstance()->addObserver(this, notificationSelector(&TracedScene::ping), "ping",
                                                         nullptr);
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        __NotificationCenter::getInstance()->removeObserver(this, "ping");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }
    void tick(float) { ++ticks; }
    void ping(Ref*) { ++pings; }
    int ticks = 0;
    int pings = 0;

private:
    TracedScene(std::string name, Trace* trace) : _name(std::move(name)), _trace(trace) {}
    void note(const char* call) { _trace->push_back(_name + ":" + call); }
    std::string _name;
    Trace* _trace;
};

// Counts the touches that begin on it.
class TapCounter : public Layer {
public:
    static TapCounter* create() {
        auto* layer = new (std::nothrow) TapCounter();
        layer->init();
        layer->autorelease();
        layer->setTouchMode(TouchMode::ONE_BY_ONE);
        layer->setTouchEnabled(true);
        return layer;
    }
    bool onTouchBegan(Touch*, Event*) override {
        ++taps;
        return true;
    }
    int taps = 0;
};

// Collects log lines while it lives.
using testing_support::LogCapture;

class SceneTransitionTest : public stagetest::StageFixture {
protected:
    Trace take() {
        Trace out;
        out.swap(trace);
        return out;
    }
    void tapOnce() {
        Touch touch;
        touch.retain();  // on the stack: never let a release free it
        touch.setTouchInfo(0, 10.0f, 10.0f);
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.addTouch(&touch);
            dispatcher()->dispatchEvent(&event);
        }
    }
    // The fade's colour layer, while the transition runs.
    LayerColor* fadeLayer(TransitionScene* transition) {
        return dynamic_cast<LayerColor*>(transition->getChildByTag(TransitionFade::FADE_LAYER_TAG));
    }

    Trace trace;
};

}  // namespace

TEST_F(SceneTransitionTest, SceneCoversTheWindowAndIsItsOwnScene) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getContentSize(), Size(640, 1136));
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(scene->getBoundingBox().origin, Vec2(0, 0)) << "placed by its corner despite the centred anchor";
    EXPECT_EQ(scene->getScene(), scene);
    EXPECT_EQ(scene->getPhysicsWorld(), nullptr);

    Node* child = Node::create();
    Node* grandchild = Node::create();
    child->addChild(grandchild);
    scene->addChild(child, 0, 3);
    EXPECT_EQ(grandchild->getScene(), scene);

    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");
    Scene* incoming = Scene::create();
    TransitionFade* fade = TransitionFade::create(1.0f, incoming, Color3B::BLACK);
    EXPECT_EQ(fade->getDescription(), "<Scene | tag = -1>");
}

namespace {

class CountingWorld : public PhysicsWorld {
public:
    void update(float dt) override { stepped += dt; }
    float stepped = 0.0f;
};

class PhysicsScene : public Scene {
public:
    static PhysicsScene* create() {
        auto* scene = new (std::nothrow) PhysicsScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    CountingWorld* world() { return static_cast<CountingWorld*>(_physicsWorld); }

private:
    PhysicsScene() { _physicsWorld = new CountingWorld(); }
};

}  // namespace

TEST_F(SceneTransitionTest, SceneWithAWorldAddsTheBodiesOfAWholeSubtree) {
    PhysicsScene* scene = PhysicsScene::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    PhysicsBody* childBody = PhysicsBody::create();
    PhysicsBody* grandchildBody = PhysicsBody::create();
    child->setPhysicsBody(childBody);
    grandchild->setPhysicsBody(grandchildBody);
    child->addChild(grandchild);

    scene->addChild(child, 0, "branch");
    EXPECT_EQ(childBody->getWorld(), scene->world());
    EXPECT_EQ(grandchildBody->getWorld(), scene->world());
    EXPECT_EQ(scene->world()->getBodies().size(), 2u);

    scene->update(0.25f);
    EXPECT_EQ(scene->world()->stepped, 0.25f);
}

// Frames of 1/8 s, which float arithmetic adds up exactly, so that the
// fade's half-way point falls on a frame.
class FadeInEighths : public SceneTransitionTest {
protected:
    FadeInEighths() { frameSeconds = 0.125; }
};

TEST_F(FadeInEighths, FadeCoversAtHalfTimeAndHandsOverAfterTheDuration) {
    auto* out = TracedScene::create("out", &trace);
    runScene(out);
    auto* in = TracedScene::create("in", &trace);  // after the pool was emptied
    take();

    TransitionFade* fade = TransitionFade::create(0.5f, in, Color3B::RED);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getFadeColor(), Color4B(255, 0, 0, 0));
    EXPECT_EQ(fade->getOutScene(), out);
    EXPECT_EQ(fade->getInScene(), in);
    director->replaceScene(fade);

    stepper->step();  // the director switches to the transition
    EXPECT_EQ(director->getRunningScene(), fade);
    EXPECT_EQ(take(), (Trace{"out:exitStart", "in:enter"}));
    EXPECT_FALSE(dispatcher()->isEnabled());
    ASSERT_NE(fadeLayer(fade), nullptr);
    EXPECT_EQ(fadeLayer(fade)->getColor(), Color3B::RED);
    EXPECT_EQ(fadeLayer(fade)->getOpacity(), 0);
    EXPECT_TRUE(out->isVisible());
    EXPECT_FALSE(in->isVisible());

    // The fade's actions start counting time at their first step.
    stepper->step(2);  // a quarter of the duration
    EXPECT_EQ(fadeLayer(fade)->getOpacity(), 127);
    EXPECT_TRUE(out->isVisible());

    stepper->step();  // half the duration: full colour, scenes swapped behind it
    EXPECT_EQ(fadeLayer(fade)->getOpacity(), 255);
    EXPECT_FALSE(out->isVisible());
    EXPECT_TRUE(in->isVisible());
    EXPECT_EQ(director->getRunningScene(), fade);

    stepper->step(2);  // the whole duration: clear again
    EXPECT_EQ(fadeLayer(fade)->getOpacity(), 0);
    EXPECT_TRUE(take().empty());

    // The following update hands over to the incoming scene.
    fade->retain();
    stepper->step();
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_EQ(take(), (Trace{"out:exit", "in:finish", "out:cleanup"}));
    EXPECT_TRUE(dispatcher()->isEnabled());
    EXPECT_EQ(fade->getChildByTag(TransitionFade::FADE_LAYER_TAG), nullptr);
    EXPECT_TRUE(out->isVisible()) << "put back as it was";
    EXPECT_EQ(fade->getReferenceCount(), 1u) << "the director let go of the transition";
    fade->release();

    stepper->step(3);
    EXPECT_TRUE(take().empty()) << "each scene heard each call once";
    EXPECT_TRUE(in->isRunning());
}

TEST_F(SceneTransitionTest, FadeAtSixtyFramesASecondTakesItsDurationPlusAnUpdate) {
    runScene(Scene::create());
    auto* in = Scene::create();
    director->replaceScene(TransitionFade::create(0.5f, in, Color3B::BLACK));

    int frames = 0;
    while (director->getRunningScene() != in && frames < 100) {
        stepper->step();
        ++frames;
    }
    // One frame to enter, one for the actions' first step, 30 for the fade,
    // one for the swap; a frame either way for rounding.
    EXPECT_NEAR(frames, 33, 1);
}

TEST_F(SceneTransitionTest, NoTouchesArriveWhileTheFadeRuns) {
    auto* out = Scene::create();
    TapCounter* outLayer = TapCounter::create();
    outLayer->retain();  // counted after its scene is gone
    out->addChild(outLayer);
    runScene(out);
    auto* in = Scene::create();
    TapCounter* inLayer = TapCounter::create();
    in->addChild(inLayer);
    tapOnce();
    EXPECT_EQ(outLayer->taps, 1);

    director->replaceScene(TransitionFade::create(0.5f, in, Color3B::BLACK));
    stepper->step(5);
    tapOnce();
    EXPECT_EQ(outLayer->taps + inLayer->taps, 1);

    while (director->getRunningScene() != in) stepper->step();
    tapOnce();
    EXPECT_EQ(inLayer->taps, 1) << "the dispatcher is on again";
    EXPECT_EQ(outLayer->taps, 1);
    outLayer->release();
}

TEST_F(SceneTransitionTest, FadeWithoutARunningSceneLeavesAnEmptyScene) {
    auto* in = Scene::create();
    TransitionFade* fade = TransitionFade::create(0.5f, in, Color3B::BLACK);
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), in);
    EXPECT_EQ(fade->getOutScene()->getChildrenCount(), 0u);

    // It can start the program too.
    director->runWithScene(fade);
    stepper->tickWithoutTime();
    while (director->getRunningScene() != in && director->getTotalFrames() < 100) stepper->step();
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_TRUE(in->isRunning());
}

TEST_F(SceneTransitionTest, FadeIntoNoSceneOrTheRunningSceneIsRefused) {
    auto* running = TracedScene::create("running", &trace);
    runScene(running);
    running->schedule(scheduleSelector(&TracedScene::tick), 0.0f);
    take();

    LogCapture log;
    EXPECT_EQ(TransitionFade::create(0.5f, nullptr, Color3B::BLACK), nullptr);
    EXPECT_EQ(TransitionFade::create(0.5f, running, Color3B::BLACK), nullptr);
    EXPECT_EQ(log.lines.size(), 2u);

    // The running scene carries on untouched, and a real fade still works.
    stepper->step();
    const int ticks = running->ticks;
    stepper->step(3);
    EXPECT_EQ(running->ticks, ticks + 3) << "not paused";
    EXPECT_TRUE(running->isRunning());
    EXPECT_TRUE(take().empty());

    auto* next = Scene::create();
    director->replaceScene(TransitionFade::create(0.1f, next, Color3B::BLACK));
    for (int i = 0; i < 20 && director->getRunningScene() != next; ++i) stepper->step();
    EXPECT_EQ(director->getRunningScene(), next);
}

namespace {

bool listens(TracedScene* scene) { return __NotificationCenter::getInstance()->hasObserver(scene, "ping", nullptr); }

}  // namespace

// A scene asked for while a fade runs (a story that ends twice, a timer of
// the scene fading out) waits for the fade to hand over, then replaces the
// scene handed over: every scene entered is exited and cleaned up once,
// hears the end of its transition once, and stops listening as it goes.
TEST_F(FadeInEighths, ASceneAskedForDuringAFadeFollowsOnceTheFadeHasHandedOver) {
    auto* old = TracedScene::create("old", &trace);
    runScene(old);
    auto* first = TracedScene::create("first", &trace);
    auto* second = TracedScene::create("second", &trace);
    first->retain();  // looked at after the director let go of them
    second->retain();
    take();

    auto* firstFade = TransitionFade::create(0.5f, first, Color3B::BLACK);
    director->replaceScene(firstFade);
    stepper->step(3);  // into the fade
    auto* secondFade = TransitionFade::create(0.5f, second, Color3B::BLACK);
    ASSERT_NE(secondFade, nullptr);
    director->replaceScene(secondFade);

    int frames = 3;
    int firstArrived = -1;
    while (director->getRunningScene() != second && frames < 60) {
        stepper->step();
        ++frames;
        if (director->getRunningScene() == first && firstArrived < 0) firstArrived = frames;
    }
    // A fade hands over seven frames after it was asked for (as above); the
    // second one counts from the first one's hand-over.
    EXPECT_EQ(firstArrived, 7) << "the first fade ran its course";
    EXPECT_EQ(frames, 14) << "the second fade followed it";
    EXPECT_EQ(take(), (Trace{"old:exitStart", "first:enter", "old:exit", "first:finish", "old:cleanup",
                             "first:exitStart", "second:enter", "first:exit", "second:finish", "first:cleanup"}));
    EXPECT_TRUE(dispatcher()->isEnabled());
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(listens(first));

    __NotificationCenter::getInstance()->postNotification("ping");
    EXPECT_EQ(first->pings, 0);
    EXPECT_EQ(second->pings, 1);
    // Whatever went wrong, nothing listens for a scene that is about to go.
    for (TracedScene* scene : {first, second}) {
        __NotificationCenter::getInstance()->removeAllObservers(scene);
        scene->release();
    }
}

// While a fade runs, a plain scene waits the same way; of two wishes the
// later one wins, and the earlier one, never entered, is only cleaned up,
// with the scene it would have faded into.
TEST_F(FadeInEighths, OfTwoScenesAskedForDuringAFadeTheLaterFollowsIt) {
    struct Case {
        const char* what;
        bool earlierIsAFade;
    };
    runScene(Scene::create());
    for (const Case& c : {Case{"a plain scene", false}, Case{"a fade dropped for a plain scene", true}}) {
        SCOPED_TRACE(c.what);
        auto* old = TracedScene::create("old", &trace);
        director->replaceScene(old);
        stepper->step();
        ASSERT_EQ(director->getRunningScene(), old);
        auto* first = TracedScene::create("first", &trace);
        auto* dropped = TracedScene::create("dropped", &trace);
        auto* last = TracedScene::create("last", &trace);
        last->retain();  // looked at after the director let go of it
        take();

        director->replaceScene(TransitionFade::create(0.5f, first, Color3B::BLACK));
        auto* droppedFade = TransitionFade::create(0.5f, dropped, Color3B::BLACK);
        droppedFade->retain();  // made before the frames empty the pool
        stepper->step(2);
        if (c.earlierIsAFade) {
            director->replaceScene(droppedFade);
            stepper->step();
        }
        droppedFade->release();
        director->replaceScene(last);
        for (int i = 0; i < 20 && director->getRunningScene() != last; ++i) stepper->step();
        EXPECT_EQ(director->getRunningScene(), last);
        Trace expected{"old:exitStart",   "first:enter", "old:exit",      "first:finish", "old:cleanup",
                       "first:exitStart", "first:exit",  "first:cleanup", "last:enter",   "last:finish"};
        if (c.earlierIsAFade) expected.insert(expected.begin() + 2, "dropped:cleanup");
        EXPECT_EQ(take(), expected);
        EXPECT_EQ(director->getSceneStack().size(), 1u);
        last->release();
    }
}

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "engine/core/Acceleration.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/core/ScriptEngineManager.h"
#include "engine/core/Touch.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"

using namespace engine;

namespace {

using Trace = std::vector<std::string>;

// A layer that writes every input it hears into a shared trace as
// "<name>:<handler>".
class InputLayer : public Layer {
public:
    static InputLayer* create(const std::string& name, Trace* trace) {
        auto* layer = new (std::nothrow) InputLayer(name, trace);
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(Touch*, Event*) override {
        note("began");
        return claims;
    }
    void onTouchMoved(Touch*, Event*) override { note("moved"); }
    void onTouchEnded(Touch*, Event*) override { note("ended"); }
    void onTouchCancelled(Touch*, Event*) override { note("cancelled"); }
    void onTouchesBegan(const std::vector<Touch*>& t, Event*) override { note("touchesBegan", t.size()); }
    void onTouchesMoved(const std::vector<Touch*>& t, Event*) override { note("touchesMoved", t.size()); }
    void onTouchesEnded(const std::vector<Touch*>& t, Event*) override { note("touchesEnded", t.size()); }
    void onTouchesCancelled(const std::vector<Touch*>& t, Event*) override { note("touchesCancelled", t.size()); }
    void onAcceleration(Acceleration* a, Event*) override { note("acceleration", static_cast<std::size_t>(a->x)); }
    void onKeyPressed(EventKeyboard::KeyCode key, Event*) override {
        note("keyPressed", static_cast<std::size_t>(key));
    }
    void onKeyReleased(EventKeyboard::KeyCode key, Event*) override {
        note("keyReleased", static_cast<std::size_t>(key));
    }

    EventListener* touchListener() const { return _touchListener; }
    EventListener* keyboardListener() const { return _keyboardListener; }
    EventListener* accelerationListener() const { return _accelerationListener; }

    bool claims = true;

private:
    InputLayer(std::string name, Trace* trace) : _name(std::move(name)), _trace(trace) {}
    void note(const std::string& what) { _trace->push_back(_name + ":" + what); }
    void note(const std::string& what, std::size_t n) { note(what + "(" + std::to_string(n) + ")"); }

    std::string _name;
    Trace* _trace;
};

class LayerTest : public stagetest::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        scene = Scene::create();
        runScene(scene);
    }
    void TearDown() override {
        for (Touch* touch : touches) touch->release();
        StageFixture::TearDown();
    }

    Touch* newTouch(int id) {
        auto* touch = new Touch();
        touch->setTouchInfo(id, 100.0f, 100.0f);
        touches.push_back(touch);
        return touch;
    }
    void sendTouches(EventTouch::EventCode code, const std::vector<Touch*>& list) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher()->dispatchEvent(&event);
    }
    // A whole tap: began, moved, ended.
    void tap(Touch* touch) {
        sendTouches(EventTouch::EventCode::BEGAN, {touch});
        sendTouches(EventTouch::EventCode::MOVED, {touch});
        sendTouches(EventTouch::EventCode::ENDED, {touch});
    }
    Trace take() {
        Trace out;
        out.swap(trace);
        return out;
    }

    Scene* scene = nullptr;
    Trace trace;
    std::vector<Touch*> touches;
};

}  // namespace

TEST_F(LayerTest, CoversTheWindowAndIsPlacedByItsCorner) {
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), Size(640, 1136));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getBoundingBox().origin, Vec2(0, 0));

    // Scaling happens about the centre, while the position keeps placing the
    // lower-left corner of the unscaled layer.
    layer->setScale(0.5f);
    EXPECT_EQ(layer->getBoundingBox(), Rect(160, 284, 320, 568));

    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), Layer::TouchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
}

TEST_F(LayerTest, DescriptionsNameTheClass) {
    Layer* layer = Layer::create();
    LayerColor* color = LayerColor::create();
    LayerGradient* gradient = LayerGradient::create();
    layer->setTag(7);
    color->setTag(-1);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
    EXPECT_EQ(color->getDescription(), "<LayerColor | Tag = -1>");
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = -1>");
}

TEST_F(LayerTest, TouchListenerIsRegisteredOnceAndRemovedOnce) {
    auto* layer = InputLayer::create("a", &trace);
    scene->addChild(layer);
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);

    layer->setTouchEnabled(true);
    EventListener* listener = layer->touchListener();
    ASSERT_NE(listener, nullptr);
    layer->setTouchEnabled(true);
    EXPECT_EQ(layer->touchListener(), listener);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_EQ(listener->getAssociatedNode(), layer);
    EXPECT_EQ(listener->getFixedPriority(), 0) << "ordered by the node tree";

    Touch* touch = newTouch(0);
    tap(touch);
    Touch* second = newTouch(1);
    sendTouches(EventTouch::EventCode::BEGAN, {second});
    sendTouches(EventTouch::EventCode::CANCELLED, {second});
    EXPECT_EQ(take(), (Trace{"a:began", "a:moved", "a:ended", "a:began", "a:cancelled"}));

    stepper->step();     // empties the pool: the dispatcher holds the only reference
    listener->retain();  // watch it after the dispatcher lets go
    layer->setTouchEnabled(false);
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->touchListener(), nullptr);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u) << "released exactly once";
    listener->release();
    tap(touch);
    EXPECT_TRUE(take().empty());

    layer->setTouchEnabled(true);
    tap(touch);
    EXPECT_EQ(take(), (Trace{"a:began", "a:moved", "a:ended"}));
}

TEST_F(LayerTest, AllAtOnceTouchesReachTheOverrides) {
    auto* layer = InputLayer::create("a", &trace);
    scene->addChild(layer);
    layer->setTouchEnabled(true);
    ASSERT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(layer->touchListener()), nullptr);

    std::vector<Touch*> fingers{newTouch(0), newTouch(1)};
    sendTouches(EventTouch::EventCode::BEGAN, fingers);
    sendTouches(EventTouch::EventCode::MOVED, fingers);
    sendTouches(EventTouch::EventCode::ENDED, {fingers[0]});
    sendTouches(EventTouch::EventCode::CANCELLED, {fingers[1]});
    EXPECT_EQ(take(), (Trace{"a:touchesBegan(2)", "a:touchesMoved(2)", "a:touchesEnded(1)", "a:touchesCancelled(1)"}));
}

TEST_F(LayerTest, SwallowingFollowsTheFlagAndChangesRecreateTheListener) {
    auto* back = InputLayer::create("back", &trace);
    auto* front = InputLayer::create("front", &trace);
    scene->addChild(back);
    scene->addChild(front);  // added later: drawn on top, hears touches first
    for (Layer* layer : {static_cast<Layer*>(back), static_cast<Layer*>(front)}) {
        layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
        layer->setTouchEnabled(true);
    }

    Touch* touch = newTouch(0);
    sendTouches(EventTouch::EventCode::BEGAN, {touch});
    sendTouches(EventTouch::EventCode::ENDED, {touch});
    EXPECT_EQ(take(), (Trace{"front:began", "front:ended"})) << "a layer swallows what it claims";

    EventListener* old = front->touchListener();
    old->retain();
    front->setSwallowsTouches(false);
    EXPECT_NE(front->touchListener(), old);
    EXPECT_FALSE(old->isRegistered());
    old->release();
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(front->touchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_FALSE(oneByOne->isSwallowTouches());

    sendTouches(EventTouch::EventCode::BEGAN, {touch});
    sendTouches(EventTouch::EventCode::ENDED, {touch});
    EXPECT_EQ(take(), (Trace{"front:began", "back:began", "front:ended", "back:ended"}));

    // A layer that declines a touch leaves it to the next one.
    front->setSwallowsTouches(true);
    front->claims = false;
    sendTouches(EventTouch::EventCode::BEGAN, {touch});
    sendTouches(EventTouch::EventCode::ENDED, {touch});
    EXPECT_EQ(take(), (Trace{"front:began", "back:began", "back:ended"}));

    // In all-at-once mode the listener is re-created too, without a flag to
    // take it.
    front->setTouchMode(Layer::TouchMode::ALL_AT_ONCE);
    old = front->touchListener();
    old->retain();
    front->setSwallowsTouches(false);
    EXPECT_NE(front->touchListener(), old);
    EXPECT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(front->touchListener()), nullptr);
    old->release();

    // Settings made while touch is off only take effect when it comes on.
    back->setTouchEnabled(false);
    back->setSwallowsTouches(false);
    EXPECT_EQ(back->touchListener(), nullptr);
}

TEST_F(LayerTest, InputReachesALayerOnlyWhileItIsOnStage) {
    auto* layer = InputLayer::create("a", &trace);
    layer->retain();
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    Touch* touch = newTouch(0);

    tap(touch);
    EXPECT_TRUE(take().empty()) << "not running yet";

    scene->addChild(layer);
    tap(touch);
    EXPECT_EQ(take(), (Trace{"a:began", "a:moved", "a:ended"}));

    layer->removeFromParent();
    tap(touch);
    EXPECT_TRUE(take().empty()) << "off stage again";
    layer->release();
}

TEST_F(LayerTest, KeyboardAndKeypadShareOneListener) {
    auto* layer = InputLayer::create("a", &trace);
    scene->addChild(layer);
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_TRUE(layer->isKeypadEnabled());
    EventListener* listener = layer->keyboardListener();
    ASSERT_NE(listener, nullptr);
    layer->setKeyboardEnabled(true);
    EXPECT_EQ(layer->keyboardListener(), listener);

    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher()->dispatchEvent(&press);
    dispatcher()->dispatchEvent(&release);
    const std::string back = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK));
    EXPECT_EQ(take(), (Trace{"a:keyPressed(" + back + ")", "a:keyReleased(" + back + ")"}));

    layer->setKeypadEnabled(false);
    EXPECT_EQ(layer->keyboardListener(), nullptr);
    dispatcher()->dispatchEvent(&press);
    EXPECT_TRUE(take().empty());
}

TEST_F(LayerTest, AccelerometerSwitchesTheDeviceAndForwardsSamples) {
    auto* feed = platform::AccelerometerFeed::getInstance();
    const float defaultInterval = feed->getInterval();
    auto* layer = InputLayer::create("a", &trace);

    layer->setAccelerometerInterval(0.5);
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(feed->isEnabled());
    layer->setAccelerometerInterval(0.5);
    EXPECT_EQ(feed->getInterval(), defaultInterval) << "dropped while the layer is not running";

    scene->addChild(layer);
    layer->setAccelerometerInterval(0.5);
    EXPECT_EQ(feed->getInterval(), 0.5f);

    Acceleration sample;
    sample.x = 3.0;
    EventAcceleration event(sample);
    dispatcher()->dispatchEvent(&event);
    EXPECT_EQ(take(), (Trace{"a:acceleration(3)"}));

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(feed->isEnabled());
    EXPECT_EQ(layer->accelerationListener(), nullptr);
    dispatcher()->dispatchEvent(&event);
    EXPECT_TRUE(take().empty());
    layer->setAccelerometerInterval(0.25);
    EXPECT_EQ(feed->getInterval(), 0.5f) << "dropped while the accelerometer is off";

    feed->setInterval(defaultInterval);
}

namespace {

// A script engine of the first kind that records the layer input it is
// handed and answers touches with a chosen value.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    explicit RecordingScriptEngine(Trace* trace) : _trace(trace) {}
    ScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(const ScriptEvent& event) override {
        std::string line = "kind" + std::to_string(event.type);
        switch (event.type) {
            case kTouchEvent:
                line += " phase" + std::to_string(static_cast<LayerTouchScriptData*>(event.data)->phase);
                break;
            case kTouchesEvent: {
                auto* data = static_cast<LayerTouchesScriptData*>(event.data);
                line += " phase" + std::to_string(data->phase) + " n" + std::to_string(data->touches->size());
                break;
            }
            case kKeypadEvent:
                line +=
                    " key" + std::to_string(static_cast<int>(static_cast<LayerKeypadScriptData*>(event.data)->keyCode));
                break;
            case kAccelerometerEvent:
                line += " x" + std::to_string(static_cast<int>(
                                   static_cast<LayerAccelerationScriptData*>(event.data)->acceleration->x));
                break;
        }
        _trace->push_back(line);
        return answer;
    }
    int answer = 0;

private:
    Trace* _trace;
};

}  // namespace

TEST_F(LayerTest, PlainLayerClaimsTouchesUnlessAScriptEngineAnswers) {
    Touch* touch = newTouch(0);
    Layer* plain = Layer::create();
    EXPECT_TRUE(plain->onTouchBegan(touch, nullptr));

    auto* engine = new RecordingScriptEngine(&trace);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Layer* scripted = Layer::create();  // takes its script type when built
    ASSERT_EQ(scripted->getScriptType(), kScriptTypeLua);

    EXPECT_FALSE(scripted->onTouchBegan(touch, nullptr)) << "the script's answer decides the claim";
    engine->answer = 1;
    EXPECT_TRUE(scripted->onTouchBegan(touch, nullptr));
    scripted->onTouchEnded(touch, nullptr);
    scripted->onTouchesMoved({touch, touch}, nullptr);
    scripted->onKeyReleased(EventKeyboard::KeyCode::KEY_MENU, nullptr);
    scripted->onKeyPressed(EventKeyboard::KeyCode::KEY_MENU, nullptr);  // never forwarded
    Acceleration sample;
    sample.x = 2.0;
    scripted->onAcceleration(&sample, nullptr);
    ScriptEngineManager::getInstance()->removeScriptEngine();

    const std::string menu = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_MENU));
    EXPECT_EQ(take(), (Trace{"kind4 phase0", "kind4 phase0", "kind4 phase2", "kind5 phase1 n2", "kind6 key" + menu,
                             "kind7 x2"}));
}

// --- colour layers ---

TEST_F(LayerTest, ColourLayerTakesColourOpacityAndSize) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), Size(100, 50));
    EXPECT_EQ(layer->getColor(), Color3B::RED);
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    for (int corner = 0; corner < 4; ++corner) {
        const Color4F& c = layer->getCornerColor(corner);
        EXPECT_FLOAT_EQ(c.r, 1.0f);
        EXPECT_FLOAT_EQ(c.g, 0.0f);
        EXPECT_FLOAT_EQ(c.b, 0.0f);
        EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
    }
    EXPECT_EQ(layer->getCornerPosition(LayerColor::TOP_RIGHT), Vec2(100, 50));

    layer->setContentSize(Size(30, 40));
    EXPECT_EQ(layer->getCornerPosition(LayerColor::BOTTOM_LEFT), Vec2(0, 0));
    EXPECT_EQ(layer->getCornerPosition(LayerColor::BOTTOM_RIGHT), Vec2(30, 0));
    EXPECT_EQ(layer->getCornerPosition(LayerColor::TOP_LEFT), Vec2(0, 40));
    EXPECT_EQ(layer->getCornerPosition(LayerColor::TOP_RIGHT), Vec2(30, 40));

    // Colour and opacity changes reach the corners (a fade runs through
    // them).
    layer->setOpacity(0);
    layer->setColor(Color3B::BLUE);
    EXPECT_EQ(layer->getCornerColor(LayerColor::TOP_LEFT), Color4F(0, 0, 1, 0));

    layer->setBlendFunc(BlendFactors::ADDITIVE);
    EXPECT_EQ(static_cast<BlendProtocol*>(layer)->getBlendFunc(), BlendFactors::ADDITIVE);

    LayerColor* plain = LayerColor::create();
    EXPECT_EQ(plain->getContentSize(), Size(640, 1136));
    EXPECT_EQ(plain->getCornerColor(LayerColor::TOP_RIGHT), Color4F(0, 0, 0, 0));
    EXPECT_EQ(LayerColor::create(Color4B::WHITE)->getContentSize(), Size(640, 1136));
}

TEST_F(LayerTest, ColourLayerCornersFollowTheNodeIntoWorldSpace) {
    LayerColor* layer = LayerColor::create(Color4B::WHITE, 100, 50);
    layer->setPosition(10, 20);
    scene->addChild(layer);
    stepper->step();
    EXPECT_EQ(layer->getCornerInWorld(LayerColor::BOTTOM_LEFT), Vec3(10, 20, 0));
    EXPECT_EQ(layer->getCornerInWorld(LayerColor::TOP_RIGHT), Vec3(110, 70, 0));

    layer->setScale(2.0f);  // about the centre (60, 45)
    stepper->step();
    EXPECT_EQ(layer->getCornerInWorld(LayerColor::BOTTOM_LEFT), Vec3(-40, -5, 0));
    EXPECT_EQ(layer->getCornerInWorld(LayerColor::TOP_RIGHT), Vec3(160, 95, 0));
}

namespace {

struct GradientCase {
    const char* name;
    Color4B start;
    Color4B end;
    Vec2 vector;
    bool compressed;
    // Expected corners: bottom-left, bottom-right, top-left, top-right.
    Color4F corners[4];
};

const Color4F kWhite(1, 1, 1, 1);
const Color4F kClear(0, 0, 0, 0);
const Color4F kRed(1, 0, 0, 1);
const Color4F kBlue(0, 0, 1, 1);
const Color4F kPurple(0.5f, 0, 0.5f, 1);

}  // namespace

TEST_F(LayerTest, GradientCornerColours) {
    // t = 0.853553: how far the left corners get towards the start colour
    // along (1, 0) when the direction is not stretched.
    const float t = 0.853553f;
    const GradientCase cases[] = {
        {"white to clear, rightwards",
         Color4B(255, 255, 255, 255),
         Color4B(0, 0, 0, 0),
         Vec2(1, 0),
         true,
         {kWhite, kClear, kWhite, kClear}},
        {"downwards by default", Color4B::RED, Color4B::BLUE, Vec2(0, -1), true, {kBlue, kBlue, kRed, kRed}},
        {"diagonal: far corners full, the others half way",
         Color4B::RED,
         Color4B::BLUE,
         Vec2(1, 1),
         true,
         {kRed, kPurple, kPurple, kBlue}},
        {"zero vector: the flat start colour", Color4B::RED, Color4B::BLUE, Vec2(0, 0), true, {kRed, kRed, kRed, kRed}},
        {"not stretched: the corners fall short",
         Color4B::RED,
         Color4B::BLUE,
         Vec2(1, 0),
         false,
         {Color4F(t, 0, 1 - t, 1), Color4F(1 - t, 0, t, 1), Color4F(t, 0, 1 - t, 1), Color4F(1 - t, 0, t, 1)}},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(c.start, c.end, c.vector);
        ASSERT_NE(layer, nullptr);
        layer->setCompressedInterpolation(c.compressed);
        for (int corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(corner);
            const Color4F& got = layer->getCornerColor(corner);
            EXPECT_NEAR(got.r, c.corners[corner].r, 1e-5f);
            EXPECT_NEAR(got.g, c.corners[corner].g, 1e-5f);
            EXPECT_NEAR(got.b, c.corners[corner].b, 1e-5f);
            EXPECT_NEAR(got.a, c.corners[corner].a, 1e-5f);
        }
    }
}

TEST_F(LayerTest, GradientStartIsTheNodeColourAndOpacityScalesBothEnds) {
    LayerGradient* layer = LayerGradient::create();
    EXPECT_EQ(layer->getContentSize(), Size(640, 1136));
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    EXPECT_EQ(layer->getCornerColor(LayerColor::TOP_LEFT), Color4F(0, 0, 0, 1));

    layer->setStartColor(Color3B::GREEN);
    EXPECT_EQ(layer->getColor(), Color3B::GREEN);
    layer->setEndColor(Color3B::RED);
    layer->setStartOpacity(255);
    layer->setEndOpacity(0);
    EXPECT_EQ(layer->getCornerColor(LayerColor::TOP_LEFT), Color4F(0, 1, 0, 1));
    EXPECT_EQ(layer->getCornerColor(LayerColor::BOTTOM_RIGHT), Color4F(1, 0, 0, 0));

    layer->setOpacity(51);  // a fifth
    EXPECT_NEAR(layer->getCornerColor(LayerColor::TOP_RIGHT).a, 0.2f, 1e-6f);
    EXPECT_NEAR(layer->getCornerColor(LayerColor::BOTTOM_LEFT).a, 0.0f, 1e-6f);

    layer->setVector(Vec2(0, 1));  // turned over: the start colour at the bottom
    EXPECT_EQ(layer->getCornerColor(LayerColor::BOTTOM_LEFT).g, 1.0f);
    EXPECT_EQ(layer->getCornerColor(LayerColor::TOP_LEFT).r, 1.0f);
}

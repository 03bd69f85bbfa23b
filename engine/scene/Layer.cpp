/*
 * Gives a window-sized node its input: touches, acceleration and keys each arrive through an event
 * listener that exists only while that input is enabled. Each setter makes or drops its listener,
 * registers it with the event dispatcher at the layer's place in the scene graph, and has its
 * callbacks call the virtual handlers. The default handlers pass most events on to the installed
 * script engine, depending on the layer's script type. Touch mode and swallowing are fixed when
 * the touch listener is built, so changing either one rebuilds it.
 */
#include "engine/scene/Layer.h"

#include <new>

#include "engine/core/Device.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/ScriptEngineManager.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Looked up at each event rather than kept, so an engine installed or removed later is noticed.
// The senders below check the answer for null.
ScriptEngineProtocol* installedScriptEngine() { return ScriptEngineManager::getInstance()->getScriptEngine(); }

}  // namespace

Layer* Layer::create() {
    // The nothrow form yields null when memory runs out, which the test below catches. A layer
    // whose init fails is deleted directly, as it has not been given to the autorelease pool yet;
    // deleting null does nothing.
    auto* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    // The anchor is the middle: for a layer of 480 by 320 that is the point (240, 160). The flag
    // above says that positioning ignores it.
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Layer::init() {
    // The size is read once, here; nothing in this code follows a later change of the window's
    // size. getInstance creates the director if there is none yet.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return formatString("<Layer | Tag = %d>", _tag); }

// --- touch ---

void Layer::setTouchEnabled(bool enabled) {
    // Asking for the current state does nothing, so repeated calls cannot register a second
    // listener. It is also why the mode and swallow setters must switch off before they switch on.
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;

    if (!enabled) {
        // Removal comes before the pointer is cleared, since the dispatcher is told which listener
        // to drop by that pointer.
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
        return;
    }
    if (_touchListener) return;

    // The callbacks go through the virtual handlers so that a subclass's
    // overrides receive the touches.
    if (_touchMode == TouchMode::ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(_swallowsTouches);
        // The callbacks hold a bare this, which does not keep the layer alive, so the listener
        // must not fire once the layer is destroyed.
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
    } else {
        // This kind is given no swallow setting, so _swallowsTouches has no effect in this mode.
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(TouchMode mode) {
    if (_touchMode == mode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        // The mode decides which kind of listener is built, so a live one cannot be converted. A
        // disabled layer just stores the mode for the next time touch is enabled.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

Layer::TouchMode Layer::getTouchMode() const { return _touchMode; }

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        // The flag was copied into the listener when it was built; the off and on makes a new one
        // that carries the new value.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::isSwallowsTouches() const { return _swallowsTouches; }

// Phases are 0 began, 1 moved, 2 ended and 3 cancelled, as the handlers below pass them. Returns
// true only when an engine is installed and answers with something other than zero.
bool Layer::sendTouchToScript(int phase, Touch* touch, Event* event) {
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (engine == nullptr) return false;
    // The record lives on the stack and holds plain pointers, so it is valid only until sendEvent
    // returns.
    LayerTouchScriptData data{phase, this, touch, event};
    return engine->sendEvent(ScriptEvent{kTouchEvent, &data}) != 0;
}

bool Layer::sendTouchesToScript(int phase, const std::vector<Touch*>& touches, Event* event) {
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (engine == nullptr) return false;
    LayerTouchesScriptData data{phase, this, &touches, event};
    return engine->sendEvent(ScriptEvent{kTouchesEvent, &data}) != 0;
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    // For a Lua layer the script's answer is the result, and with no engine installed that is
    // false. Other layers answer true.
    if (_scriptType == kScriptTypeLua) return sendTouchToScript(0, touch, event);
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchToScript(1, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchToScript(2, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchToScript(3, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchesToScript(0, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchesToScript(1, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchesToScript(2, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeLua) sendTouchesToScript(3, touches, event);
}

// --- accelerometer ---

bool Layer::isAccelerometerEnabled() const { return _accelerometerEnabled; }

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;

    // The device is switched by a static call that names no layer, apart from this layer's own
    // listener, which is handled below.
    Device::setAccelerometerEnabled(enabled);

    if (_accelerationListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_accelerationListener);
        _accelerationListener = nullptr;
    }
    if (enabled) {
        _accelerationListener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
        if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call made while the accelerometer is off or the layer is not
    // running is lost and has to be repeated later.
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::onAcceleration(Acceleration* acceleration, Event*) {
    // Any script type but none is served here, whereas the touch handlers above serve Lua alone.
    if (_scriptType == kScriptTypeNone) return;
    if (ScriptEngineProtocol* engine = installedScriptEngine()) {
        LayerAccelerationScriptData data{this, acceleration};
        engine->sendEvent(ScriptEvent{kAccelerometerEvent, &data});
    }
}

// --- keyboard ---

bool Layer::isKeyboardEnabled() const { return _keyboardEnabled; }

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) return;
    _keyboardEnabled = enabled;

    // An old listener is dropped before a new one is made, so the layer has at most one.
    if (_keyboardListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_keyboardListener);
        _keyboardListener = nullptr;
    }
    if (enabled) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
        _keyboardListener = listener;
        if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
    }
}

bool Layer::isKeypadEnabled() const { return _keyboardEnabled; }

// Keypad and keyboard share one flag and one listener: switching either off switches off both.
void Layer::setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

// Presses do nothing by default; a script hears of a key only when it is released.
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    if (ScriptEngineProtocol* engine = installedScriptEngine()) {
        LayerKeypadScriptData data{keyCode, this};
        engine->sendEvent(ScriptEvent{kKeypadEvent, &data});
    }
}

// --- hooks that nothing calls ---

bool Layer::legacyTouchBegan(Touch*, Event*) { return false; }
void Layer::legacyTouchMoved(Touch*, Event*) {}
void Layer::legacyTouchEnded(Touch*, Event*) {}
void Layer::legacyTouchCancelled(Touch*, Event*) {}
void Layer::legacyTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::legacyAccelerometerHook(Acceleration*) {}
void Layer::legacyTouchHook() {}
void Layer::legacyKeyPressed(int) {}
void Layer::legacyKeyReleased(int) {}
void Layer::legacyKeypadHookA() {}
void Layer::legacyKeypadHookB() {}

}  // namespace engine

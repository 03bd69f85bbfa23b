#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EventKeyboard.h"
#include "engine/scene/Node.h"

namespace engine {

class Acceleration;
class Event;
class EventListener;
class Touch;

// A full-window node that can take touches, device tilt and keys. Each
// input switch registers one listener with the event dispatcher, bound to
// this node, so the order in which layers hear input follows the node tree
// (frontmost first) and input reaches a layer only while it is on stage.
// The listeners call this layer's virtual handlers, so a subclass overrides
// those to receive the input. Subclasses may register listeners of their
// own besides these.
//
// Anchored at the centre but placed by the lower-left corner: position
// (0, 0) puts the layer over the window, and scaling and rotation happen
// about its middle.
//
// The order of the virtual operations below is part of the interface.
class Layer : public Node {
public:
    enum class TouchMode : std::int32_t {
        ALL_AT_ONCE = 0,  // one listener for all fingers of a report
        ONE_BY_ONE = 1,   // one touch at a time, claimed at its beginning
    };

    // An autoreleased layer the size of the window, or null.
    static Layer* create();

    // "<Layer | Tag = %d>".
    std::string getDescription() const override;
    // Content size = the director's window size.
    bool init() override;

    // --- Virtual operations added by the layer, in table order ---

    // Kept for the table's order; nothing calls them and they do nothing.
    virtual bool legacyTouchBegan(Touch* touch, Event* event);
    virtual void legacyTouchMoved(Touch* touch, Event* event);
    virtual void legacyTouchEnded(Touch* touch, Event* event);
    virtual void legacyTouchCancelled(Touch* touch, Event* event);
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // One-by-one touches. A plain layer claims every touch that reaches it.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // All-at-once touches.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyAccelerometerHook(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyTouchHook();

    // Changing the mode or the swallowing while touch is on re-creates the
    // touch listener.
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const;
    // Whether a one-by-one listener keeps the touches it claims from the
    // listeners after it. All-at-once listeners do not swallow.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const;

    virtual bool isAccelerometerEnabled() const;
    // Also switches the device's accelerometer on or off.
    virtual void setAccelerometerEnabled(bool enabled);
    // Seconds between samples. Applied only while the accelerometer is on
    // and the layer is running; otherwise dropped.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const;
    virtual void setKeyboardEnabled(bool enabled);

    virtual void legacyKeyPressed(int keyCode);
    virtual void legacyKeyReleased(int keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    // The keypad is the keyboard.
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);

    virtual void legacyKeypadHookA();
    virtual void legacyKeypadHookB();

    // --- Non-virtual operations ---

    bool isTouchEnabled() const { return _touchEnabled; }
    void setTouchEnabled(bool enabled);

protected:
    Layer();
    // The listeners belong to the dispatcher, which drops them when the node
    // goes; this layer only forgets its pointers.
    ~Layer() override = default;

    // Hands a touch of a phase (0 began, 1 moved, 2 ended, 3 cancelled) to
    // the installed script engine; true when it handled (claimed) it.
    bool sendTouchToScript(int phase, Touch* touch, Event* event);
    bool sendTouchesToScript(int phase, const std::vector<Touch*>& touches, Event* event);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;         // owned by the dispatcher
    EventListener* _keyboardListener = nullptr;      // owned by the dispatcher
    EventListener* _accelerationListener = nullptr;  // owned by the dispatcher
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

// What a layer hands to the script engine with each kind of input event.
struct LayerTouchScriptData {
    int phase;  // 0 began, 1 moved, 2 ended, 3 cancelled
    Layer* layer;
    Touch* touch;
    Event* event;
};

struct LayerTouchesScriptData {
    int phase;
    Layer* layer;
    const std::vector<Touch*>* touches;
    Event* event;
};

struct LayerKeypadScriptData {
    EventKeyboard::KeyCode keyCode;
    Layer* layer;
};

struct LayerAccelerationScriptData {
    Layer* layer;
    Acceleration* acceleration;
};

}  // namespace engine

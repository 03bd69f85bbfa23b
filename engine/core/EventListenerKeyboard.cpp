/*
 * Turns key events into press and release callbacks, using a set of held keys to pair them. init
 * installs a forwarder bound to this object, which fills and empties the set.
 */
#include "engine/core/EventListenerKeyboard.h"

#include <new>

namespace engine {

const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener != nullptr && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerKeyboard::init() {
    auto forward = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        const EventKeyboard::KeyCode key = keyboardEvent->getKeyCode();
        if (keyboardEvent->isPressed()) {
            // Recorded even without onKeyPressed, so a listener with only onKeyReleased still gets
            // its releases. A repeated press calls onKeyPressed again but leaves one entry, so one
            // release follows.
            _held.insert(key);
            if (onKeyPressed) onKeyPressed(key, event);
        } else if (_held.erase(key) != 0) {
            if (onKeyReleased) onKeyReleased(key, event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, forward);
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed || onKeyReleased; }

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* copy = new (std::nothrow) EventListenerKeyboard();
    if (copy == nullptr || !copy->init()) {
        delete copy;
        return nullptr;
    }
    copy->autorelease();
    // _held is not copied: a key down now gives the copy no release until it hears a press itself.
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace engine

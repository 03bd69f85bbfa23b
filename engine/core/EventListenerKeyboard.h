#pragma once

#include <functional>
#include <set>

#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListener.h"

namespace engine {

// Hears key presses and releases. A release is heard only when this
// listener heard the key's press: a key pressed before its scene was shown
// (during the scene before, or a fade, when nothing is heard) and let go
// once it is up acts on nothing, as a tap begun elsewhere does.
class EventListenerKeyboard : public EventListener {
public:
    static const ListenerID LISTENER_ID;  // "__cc_keyboard"

    static EventListenerKeyboard* create();

    // Available when either callback is set.
    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();

private:
    std::set<EventKeyboard::KeyCode> _held;
};

}  // namespace engine

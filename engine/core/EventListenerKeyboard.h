#pragma once

#include <functional>

#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListener.h"

namespace engine {

// Hears key presses and releases.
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
};

}  // namespace engine

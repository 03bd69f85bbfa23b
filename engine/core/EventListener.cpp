/*
 * Sets the routing id, generic callback and starting state that listeners share.
 */
#include "engine/core/EventListener.h"

namespace engine {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

// Leaves _fixedPriority and _node alone, so a repeated call keeps their earlier values.
bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable() { return static_cast<bool>(_onEvent); }

}  // namespace engine

/*
 * Adapts a typed acceleration callback to the generic one the dispatcher calls. The adapter reads
 * onAcceleration at each event, so replacing that member later takes effect without another init.
 */
#include "engine/core/EventListenerAcceleration.h"

#include <new>

#include "engine/core/EventAcceleration.h"

namespace engine {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener != nullptr && listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    // Also reached with null after a failed allocation, which delete accepts.
    delete listener;
    return nullptr;
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    // Captures this rather than the callback; the lambda lives in the listener's own _onEvent.
    auto forward = [this](Event* event) {
        // A listener handed an empty callback stays quiet rather than throw.
        if (onAcceleration) {
            // The cast is unchecked and relies on only acceleration events arriving under
            // LISTENER_ID.
            onAcceleration(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
        }
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, forward)) return false;
    onAcceleration = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() { return true; }

// Goes through create so that the new listener's forwarder captures its own this.
EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAcceleration); }

}  // namespace engine

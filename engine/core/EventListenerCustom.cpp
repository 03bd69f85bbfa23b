/*
 * Makes listeners that hand an event of one name to a callback. init stores the callback and gives
 * the base a forwarder that reads onCustomEvent on each call, so assigning that field later
 * changes what runs.
 */
#include "engine/core/EventListenerCustom.h"

#include <new>

#include "engine/core/EventCustom.h"

namespace engine {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const ListenerID& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener != nullptr && listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    onCustomEvent = callback;
    // The cast is unchecked, so only EventCustom objects may be sent under this ID.
    auto forward = [this](Event* event) {
        if (onCustomEvent) onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, forward);
}

bool EventListenerCustom::checkAvailable() { return EventListener::checkAvailable() && onCustomEvent; }

// Going through create binds the copy's forwarder to the copy.
EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, onCustomEvent); }

}  // namespace engine

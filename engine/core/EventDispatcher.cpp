#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <new>

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom(eventName, callback);
    if (listener) listener->autorelease();
    return listener;
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener) {
        listener->retain();
        _listeners.push_back(listener);
    }
    return listener;
}

void EventDispatcher::removeEventListener(EventListenerCustom* listener) {
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it != _listeners.end()) {
        _listeners.erase(it);
        listener->release();
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<EventListenerCustom*> removed;
    auto keep = std::stable_partition(_listeners.begin(), _listeners.end(),
                                      [&](EventListenerCustom* l) { return l->getEventName() != eventName; });
    removed.assign(keep, _listeners.end());
    _listeners.erase(keep, _listeners.end());
    for (auto* listener : removed) listener->release();
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListenerCustom*> removed;
    removed.swap(_listeners);
    for (auto* listener : removed) listener->release();
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || event == nullptr || event->getType() != Event::Type::CUSTOM) return;
    auto* custom = static_cast<EventCustom*>(event);
    // Listeners may add or remove listeners while they run: walk a retained
    // snapshot.
    std::vector<EventListenerCustom*> snapshot = _listeners;
    for (auto* listener : snapshot) listener->retain();
    for (auto* listener : snapshot) {
        if (event->isStopped()) break;
        bool stillRegistered = std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end();
        if (stillRegistered && listener->getEventName() == custom->getEventName()) {
            listener->invoke(custom);
        }
    }
    for (auto* listener : snapshot) listener->release();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

}  // namespace engine

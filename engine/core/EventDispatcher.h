#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

// Listens for custom events of one name.
class Node;

class EventListenerCustom : public Ref {
public:
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    const std::string& getEventName() const { return _eventName; }
    void invoke(EventCustom* event) const {
        if (_callback) _callback(event);
    }

private:
    EventListenerCustom(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
        : _eventName(eventName), _callback(callback) {}

    std::string _eventName;
    std::function<void(EventCustom*)> _callback;
};

// Delivers events to listeners. This first version knows custom events
// only, which is what the director's frame step dispatches; touch, key and
// acceleration delivery with priorities arrives with the input system and
// keeps this interface.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);
    void removeEventListener(EventListenerCustom* listener);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    // Node-bound listeners arrive with the input system; these keep the
    // calls that nodes make.
    void markNodeDirty(Node*) {}
    void removeEventListenersForNode(Node*, bool = false) {}
    void pauseEventListenersForNode(Node*, bool = false) {}
    void resumeEventListenersForNode(Node*, bool = false) {}

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

private:
    std::vector<EventListenerCustom*> _listeners;
    bool _isEnabled = false;
};

}  // namespace engine

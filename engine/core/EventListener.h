#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Event;
class Node;

// Something that wants events of one listener id. Listeners are created
// unregistered, paused and enabled; the event dispatcher owns them once
// they are registered, ties them to a node or a fixed priority, and
// un-pauses them while their node is on stage.
class EventListener : public Ref {
public:
    enum class Type : std::int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,  // no listener class yet
        ACCELERATION = 5,
        FOCUS = 6,            // no listener class yet
        GAME_CONTROLLER = 7,  // no listener class yet
        CUSTOM = 8,
    };

    // The name under which events are routed: a fixed id per kind of input,
    // or a custom event's name.
    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener has what it needs to be registered; the base
    // answers whether the generic callback is set.
    virtual bool checkAvailable() = 0;
    // A new autoreleased listener with the same callbacks, unregistered,
    // paused and enabled; null when it cannot be made.
    virtual EventListener* clone() = 0;

    // A disabled listener is skipped by the dispatcher but stays registered.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }

    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }

    // 0: ordered by the drawing order of the associated node.
    int getFixedPriority() const { return _fixedPriority; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }

    // Not retained; the node removes its listeners when it dies.
    Node* getAssociatedNode() const { return _node; }
    void setAssociatedNode(Node* node) { _node = node; }

    const ListenerID& getListenerID() const { return _listenerID; }
    Type getType() const { return _type; }

protected:
    EventListener();

    // Stores the three; registered := false, paused := true, enabled := true.
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    // The dispatcher calls this for every event that is not a touch.
    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;

    friend class EventDispatcher;
};

}  // namespace engine

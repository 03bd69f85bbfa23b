#pragma once

#include <cstdint>

#include "engine/core/Ref.h"

namespace engine {

class Node;

// Base of every event the dispatcher delivers. Producers usually build an
// event on the stack, fill it and hand its address to the dispatcher; the
// event lives for that one dispatch.
class Event : public Ref {
public:
    // The type decides which listener id the event is delivered under.
    enum class Type : std::int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Ends the dispatch: no later listener hears this event.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called; null for listeners that no
    // node owns. Not retained.
    Node* getCurrentTarget() const { return _currentTarget; }
    // Written by the dispatcher just before it calls each listener.
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class Touch;

// The touches of one phase, as one GL-view touch report delivers them.
class EventTouch : public Event {
public:
    // The GL view keeps this many touch slots; a further finger is ignored.
    static constexpr int MAX_TOUCHES = 5;

    enum class EventCode : std::int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };

    EventTouch();
    ~EventTouch() override;

    // Left unset by the constructor: the producer writes it before dispatching.
    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    // Not retained: the producer owns the touches for the dispatch.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }
    void addTouch(Touch* touch) { _touches.push_back(touch); }

private:
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

}  // namespace engine

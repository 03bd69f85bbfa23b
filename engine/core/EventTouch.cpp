#include "engine/core/EventTouch.h"

namespace engine {

// The code is deliberately left for the producer to set; it starts at BEGAN
// only so that an unset event reads as something defined.
EventTouch::EventTouch() : Event(Type::TOUCH), _eventCode(EventCode::BEGAN) { _touches.reserve(MAX_TOUCHES); }

EventTouch::~EventTouch() = default;

}  // namespace engine

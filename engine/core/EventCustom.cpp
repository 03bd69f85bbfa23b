/*
 * Fixes the type to CUSTOM and copies the event name.
 */
#include "engine/core/EventCustom.h"

namespace engine {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace engine

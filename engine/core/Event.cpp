/*
 * Stores the type given at construction; other fields keep their defaults.
 */
#include "engine/core/Event.h"

namespace engine {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

}  // namespace engine

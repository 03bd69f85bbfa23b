#include "engine/core/EventAcceleration.h"

namespace engine {

EventAcceleration::EventAcceleration(const Acceleration& acceleration) : Event(Type::ACCELERATION) {
    // Objects cannot be copied whole; the sample is four numbers.
    _acc.x = acceleration.x;
    _acc.y = acceleration.y;
    _acc.z = acceleration.z;
    _acc.timestamp = acceleration.timestamp;
}

}  // namespace engine

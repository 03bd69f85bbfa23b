#pragma once

#include "engine/core/Acceleration.h"
#include "engine/core/Event.h"

namespace engine {

// One accelerometer sample on its way to the acceleration listeners.
class EventAcceleration : public Event {
public:
    // Copies the sample.
    explicit EventAcceleration(const Acceleration& acceleration);

    // The event's own copy of the sample.
    Acceleration* getAcceleration() { return &_acc; }
    const Acceleration* getAcceleration() const { return &_acc; }

private:
    Acceleration _acc;
};

}  // namespace engine

#pragma once

#include <functional>

#include "engine/core/EventListener.h"

namespace engine {

class Acceleration;

// Hears accelerometer samples while the device's accelerometer is on.
class EventListenerAcceleration : public EventListener {
public:
    static const ListenerID LISTENER_ID;  // "__cc_acceleration"

    // The callback is required.
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);
    ~EventListenerAcceleration() override;

    // Always available.
    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    std::function<void(Acceleration*, Event*)> onAcceleration;

protected:
    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

}  // namespace engine

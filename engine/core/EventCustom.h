#pragma once

#include <string>

#include "engine/core/Event.h"

namespace engine {

// An event known by its name, carrying an untyped pointer. It reaches the
// custom listeners created with the same name.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace engine

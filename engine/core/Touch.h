#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"

namespace engine {

// One finger on the screen. This first version carries only its current
// point in GL coordinates; ids, previous and start points and the
// conversion from view coordinates arrive with the input system and keep
// getLocation.
class Touch : public Ref {
public:
    Touch() = default;

    Vec2 getLocation() const { return _location; }
    void setLocation(const Vec2& location) { _location = location; }

private:
    Vec2 _location;
};

}  // namespace engine

#pragma once

#include "engine/core/Ref.h"

namespace engine {

// One accelerometer sample in units of g, with the time it was taken in
// seconds. The platform's accelerometer feed makes one per sample.
class Acceleration : public Ref {
public:
    Acceleration() = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

}  // namespace engine

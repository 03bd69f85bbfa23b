#pragma once

#include "engine/core/Ref.h"

namespace engine {

// A linked GL program. This first version holds no GL objects; the program
// with its shaders, attributes and uniform cache replaces it behind the
// same name.
class GLProgram : public Ref {
public:
    GLProgram() = default;
};

}  // namespace engine

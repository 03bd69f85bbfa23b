#pragma once

#include "engine/core/Ref.h"

namespace engine {

// Loads textures once per path. This first version holds no textures; the
// real cache with its loader thread replaces it behind the same interface.
class TextureCache : public Ref {
public:
    TextureCache() = default;
    // Tells the loader thread to quit and joins it.
    void waitForQuit() {}
};

}  // namespace engine

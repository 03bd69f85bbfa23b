#pragma once

#include "engine/core/BlendProtocol.h"

namespace engine {

class Texture2D;

// Nodes that draw a texture: its blend factors and the texture itself can be
// read and replaced from outside.
class TextureProtocol : public BlendProtocol {
public:
    ~TextureProtocol() override = default;

    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace engine

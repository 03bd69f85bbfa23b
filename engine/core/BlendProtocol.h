#pragma once

#include "engine/core/Types.h"

namespace engine {

// Nodes whose blend factors can be set from outside (colour layers; the
// texture-drawing nodes through their own interface).
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFactors& blendFunc) = 0;
    virtual const BlendFactors& getBlendFunc() const = 0;
};

}  // namespace engine

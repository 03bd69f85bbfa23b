#include "engine/core/Types.h"

// All colour and blend-factor constants are constexpr data defined in
// Types.h; these checks pin their values at compile time.

namespace engine {

static_assert(Color3B::ORANGE == Color3B(255, 127, 0));
static_assert(Color4F::ORANGE.g == 0.5f);
static_assert(Color4F::GRAY.r == 0.65f);
static_assert(Color4B(Color4F(1.0f, 0.5f, 0.999f, 0.0f)) == Color4B(255, 127, 254, 0));
static_assert(BlendFactors::PREMULTIPLIED_ALPHA.src == 1 && BlendFactors::PREMULTIPLIED_ALPHA.dst == 0x0303);

}  // namespace engine

#pragma once

#include <cstdint>

#include "engine/core/GLWorkerContext.h"

namespace testing_support {

// Makes a 2 x 2 texture on the context from a thread of its own (which then
// closes the context), and reads it back on the calling thread's current
// context through a framebuffer, leaving that context's framebuffer binding
// as it was: the texels of the first and of the last pixel as 0xRRGGBBAA,
// which are 0x0a141eff and 0x010203ff when the two contexts share objects.
// Zeros when the context did not become current or the texture is not seen.
struct SharedTextureProbe {
    bool madeCurrent = false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
SharedTextureProbe probeSharedTexture(engine::GLWorkerContext& context);

}  // namespace testing_support

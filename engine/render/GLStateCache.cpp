#include "engine/render/GLStateCache.h"

#include "engine/render/GL.h"

namespace engine {

void GLStateCache::blendFunc(std::uint32_t sfactor, std::uint32_t dfactor) {
    if (sfactor == s_blendSrc && dfactor == s_blendDst) return;
    s_blendSrc = sfactor;
    s_blendDst = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void GLStateCache::invalidate() {
    s_blendSrc = 0xffffffffu;
    s_blendDst = 0xffffffffu;
}

}  // namespace engine

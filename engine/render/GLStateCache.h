#pragma once

#include <cstdint>

namespace engine {

// Every GL state change goes through here so that redundant calls can be
// skipped. This first version forwards blend changes and remembers only
// the blend pair; program, texture and attribute caching arrive with the
// GL programs.
class GLStateCache {
public:
    static void blendFunc(std::uint32_t sfactor, std::uint32_t dfactor);
    static void setProjectionMatrixDirty() { ++s_projectionChanges; }
    static void invalidate();

    static unsigned getProjectionChanges() { return s_projectionChanges; }

private:
    static inline std::uint32_t s_blendSrc = 0xffffffffu;
    static inline std::uint32_t s_blendDst = 0xffffffffu;
    static inline unsigned s_projectionChanges = 0;
};

}  // namespace engine

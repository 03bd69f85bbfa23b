#pragma once

#include <atomic>

namespace engine {

// Whether anything that can change the picture on screen has changed since
// the director last drew it. Whatever changes what is drawn (a node's
// setters, a texture's pixels, a program's uniforms, the window) marks it;
// the director draws and presents a frame only when it is marked, and
// otherwise leaves the last picture on screen. A mark is a single store, so
// setters that run thousands of times a frame can afford it. Marking too
// often only costs a frame drawn again; missing a mark leaves a stale
// picture, so when in doubt, mark.
class PictureChange {
public:
    static void mark() { s_changed.store(true, std::memory_order_relaxed); }
    // Whether it was marked, clearing the mark.
    static bool take() { return s_changed.exchange(false, std::memory_order_relaxed); }

private:
    // A texture upload may still come from another thread.
    static inline std::atomic<bool> s_changed{true};
};

}  // namespace engine

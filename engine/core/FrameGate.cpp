#include "engine/core/FrameGate.h"

namespace engine {

FrameGate& FrameGate::mainLoop() {
    static FrameGate gate;
    return gate;
}

void FrameGate::beginFrame() {
    std::lock_guard<std::mutex> lock(_mutex);
    _inFrame = true;
}

void FrameGate::endFrame() {
    bool waited = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _inFrame = false;
        waited = _waiters > 0;
    }
    // Nobody waits on most frames: then the frame pays for no wake-up.
    if (waited) _ended.notify_all();
}

bool FrameGate::inFrame() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _inFrame;
}

bool FrameGate::waitForGap(std::chrono::microseconds timeout) const {
    std::unique_lock<std::mutex> lock(_mutex);
    ++_waiters;
    const bool gap = _ended.wait_for(lock, timeout, [this] { return !_inFrame; });
    --_waiters;
    return gap;
}

}  // namespace engine

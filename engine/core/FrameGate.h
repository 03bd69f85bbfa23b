#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

// Whether the main thread is drawing a frame, for a worker whose GL work
// would hold up the frame's draws: the driver keeps a lock that contexts
// sharing objects both take (a texture store being filled holds it; a
// draw's state check wants it), so a worker that fills a large store in
// pieces can put them between frames, where the main thread waits for its
// next frame's time anyway.
//
// The main thread marks each frame; a worker waits for the gap with a
// timeout, so that it never stalls when frames run back to back or none
// run at all.
class FrameGate {
public:
    // The director's: it marks each frame from its start to its present.
    static FrameGate& mainLoop();

    void beginFrame();
    void endFrame();
    bool inFrame() const;
    // Returns as soon as no frame is being drawn, or once timeout has
    // passed; answers whether a gap was found.
    bool waitForGap(std::chrono::microseconds timeout) const;

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _ended;
    mutable int _waiters = 0;
    bool _inFrame = false;
};

}  // namespace engine

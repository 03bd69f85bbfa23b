#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

// Keeps a worker's GL calls and the main thread's apart, for contexts that
// share objects with the screen's. Two reasons:
// - The driver checks, whenever a store is filled, whether any context's
//   queued drawing uses it, by walking every context's list of what its
//   drawing holds; a context that ends its drawing (the screen's, as its
//   next frame starts) frees those lists, and the walk then reads freed
//   memory. With the rasteriser on the calling thread this crashed the
//   loader a few times in every hundred whole games.
// - The driver holds a lock that every such context takes for as long as
//   one call that makes or fills a store lasts: outside the frame, that
//   lock never holds up the screen's draws.
//
// The main thread marks each frame from its start to its present (and any
// other GL work of its own with MainThreadWork); a worker makes its calls
// in turns (Turn), which run only between frames, or while the main thread
// is blocked on a worker inside one (MainWaits). A frame waits for a turn
// being taken to end, and a worker that was waiting as a frame ended has
// its turn before the next frame starts, so that neither side starves
// when frames run back to back.
class FrameGate {
public:
    // The director's.
    static FrameGate& mainLoop();

    // Waits for a worker's turn to end (and for a worker owed one to have
    // had it). Nested marks are the outer one's.
    void beginFrame();
    void endFrame();
    bool inFrame() const;
    // How long the main thread has waited for workers' turns to end since
    // the last call, for a frame's time to be told from the work in it.
    std::chrono::nanoseconds takeMainWaited();

    // Waits until the main thread does no GL work, then keeps it from
    // starting any until endTurn. One worker's turn at a time.
    void beginTurn();
    void endTurn();

    // The main thread blocked on a worker inside a frame (see MainWaits).
    void beginMainWait();
    void endMainWait();

    // Holds one of the marks below for its lifetime; a null gate does
    // nothing.
    template <void (FrameGate::*Begin)(), void (FrameGate::*End)()>
    class Scope {
    public:
        explicit Scope(FrameGate* gate) : _gate(gate) {
            if (_gate != nullptr) (_gate->*Begin)();
        }
        ~Scope() {
            if (_gate != nullptr) (_gate->*End)();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FrameGate* _gate;
    };

    // A worker's turn.
    using Turn = Scope<&FrameGate::beginTurn, &FrameGate::endTurn>;
    // The main thread's GL work outside the director's frame (a purge, a
    // finish to time a frame, a read-back), kept apart from the workers'
    // turns as a frame is.
    using MainThreadWork = Scope<&FrameGate::beginFrame, &FrameGate::endFrame>;
    // The main thread, inside a frame, blocked until a worker has done
    // something (drawn a text it needs, quit): the worker's turns run
    // meanwhile, and the main thread takes up its GL work again only once
    // the turn being taken has ended.
    using MainWaits = Scope<&FrameGate::beginMainWait, &FrameGate::endMainWait>;

private:
    // Waits, with the lock held, until no worker's turn runs and none is
    // owed, keeping new turns from starting meanwhile.
    void waitForTurnsToEnd(std::unique_lock<std::mutex>& lock);

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    int _frameDepth = 0;
    int _mainWaits = 0;
    bool _mainWantsDriver = false;
    bool _turnRunning = false;
    int _turnsWanted = 0;
    bool _turnOwed = false;
    std::chrono::nanoseconds _mainWaited{0};
};

}  // namespace engine

#include "engine/core/FrameGate.h"

#include <utility>

namespace engine {

FrameGate& FrameGate::mainLoop() {
    static FrameGate gate;
    return gate;
}

void FrameGate::waitForTurnsToEnd(std::unique_lock<std::mutex>& lock) {
    if (!_turnRunning && !_turnOwed) return;
    const auto start = std::chrono::steady_clock::now();
    _mainWantsDriver = true;
    _changed.wait(lock, [this] { return !_turnRunning && !_turnOwed; });
    _mainWantsDriver = false;
    _mainWaited += std::chrono::steady_clock::now() - start;
}

void FrameGate::beginFrame() {
    std::unique_lock<std::mutex> lock(_mutex);
    // Work inside the frame (a redraw to read it back) is the frame's.
    if (_frameDepth > 0) {
        ++_frameDepth;
        return;
    }
    waitForTurnsToEnd(lock);
    _frameDepth = 1;
}

void FrameGate::endFrame() {
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_frameDepth == 0 || --_frameDepth > 0) return;
        wanted = _turnsWanted > 0;
        // A worker kept waiting through the frame goes first: frames run
        // back to back when nothing paces them.
        if (wanted) _turnOwed = true;
    }
    // Nobody waits on most frames: then the frame pays for no wake-up.
    if (wanted) _changed.notify_all();
}

bool FrameGate::inFrame() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _frameDepth > 0;
}

std::chrono::nanoseconds FrameGate::takeMainWaited() {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::exchange(_mainWaited, std::chrono::nanoseconds{0});
}

void FrameGate::beginTurn() {
    std::unique_lock<std::mutex> lock(_mutex);
    ++_turnsWanted;
    _changed.wait(lock, [this] {
        if (_turnRunning) return false;
        // A turn owed from the last frame's end goes before the next frame,
        // which waits for it.
        return _turnOwed || (!_mainWantsDriver && (_frameDepth == 0 || _mainWaits > 0));
    });
    --_turnsWanted;
    _turnRunning = true;
    _turnOwed = false;
}

void FrameGate::endTurn() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _turnRunning = false;
    }
    _changed.notify_all();
}

void FrameGate::beginMainWait() {
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_mainWaits;
        wanted = _turnsWanted > 0;
    }
    if (wanted) _changed.notify_all();
}

void FrameGate::endMainWait() {
    std::unique_lock<std::mutex> lock(_mutex);
    --_mainWaits;
    waitForTurnsToEnd(lock);
}

}  // namespace engine

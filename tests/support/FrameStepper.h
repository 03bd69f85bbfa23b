#pragma once

#include <chrono>
#include <functional>

#include "engine/core/Clock.h"

namespace testing_support {

// Installs a manual clock for its lifetime and steps the director's main
// loop in exact frames.
class FrameStepper {
public:
    explicit FrameStepper(double frameSeconds = 1.0 / 60);
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    // Advances the clock by one frame, then runs one main-loop step.
    void step(int frames = 1);
    // Runs one main-loop step without moving the clock.
    void tickWithoutTime();
    // Steps frames, a short sleep apart so that the texture loader gets on,
    // until the director's texture cache has answered every request or the
    // timeout has passed; answers whether it has.
    bool stepUntilTexturesAnswered(std::chrono::seconds timeout = std::chrono::seconds(30));
    // Steps frames the same way until done() answers true (asked before
    // each frame) or the timeout has passed; answers done().
    bool stepUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30));
    // Runs no frame: waits until the texture loader, which works in real
    // time, has got as far as done() asks (done() is asked a short sleep
    // apart), or the timeout has passed; answers done().
    static bool waitForLoader(const std::function<bool()>& done,
                              std::chrono::seconds timeout = std::chrono::seconds(30));

    engine::ManualClock& clock() { return _clock; }

private:
    engine::ManualClock _clock;
    double _frameSeconds;
};

}  // namespace testing_support

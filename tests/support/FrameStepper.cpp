/*
 * Drives the engine's main loop from a test in exact time steps: a step moves the manual clock by
 * one frame and then runs the director's loop, so engine time does not depend on the machine's
 * speed. The waiting methods poll a condition against a deadline in real time, since loader
 * threads do not follow the manual clock.
 */
#include "FrameStepper.h"

#include <thread>

#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace testing_support {

FrameStepper::FrameStepper(double frameSeconds) : _frameSeconds(frameSeconds) { engine::Clock::set(&_clock); }

// The installed clock is a member of this object, so the engine must let go of it before it is
// destroyed.
FrameStepper::~FrameStepper() { engine::Clock::set(nullptr); }

void FrameStepper::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _clock.advance(_frameSeconds);
        engine::Director::getInstance()->mainLoop();
    }
}

void FrameStepper::tickWithoutTime() { engine::Director::getInstance()->mainLoop(); }

bool FrameStepper::stepUntilTexturesAnswered(std::chrono::seconds timeout) {
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    return stepUntil([cache] { return cache->getPendingRequestCount() == 0; }, timeout);
}

bool FrameStepper::stepUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so a condition met during the last frame or sleep still counts.
    return done();
}

bool FrameStepper::waitForLoader(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace testing_support

#include "FrameStepper.h"

#include "engine/core/Director.h"

namespace testing_support {

FrameStepper::FrameStepper(double frameSeconds) : _frameSeconds(frameSeconds) { engine::Clock::set(&_clock); }

FrameStepper::~FrameStepper() { engine::Clock::set(nullptr); }

void FrameStepper::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _clock.advance(_frameSeconds);
        engine::Director::getInstance()->mainLoop();
    }
}

void FrameStepper::tickWithoutTime() { engine::Director::getInstance()->mainLoop(); }

}  // namespace testing_support

/*
 * Hands the frame loop's callbacks and pacing to the single FrameTick, which the first such call
 * creates. The step, counter and rest hooks are moved into it and run from its loop, not from
 * here.
 */
#include "engine/core/DisplayLink.h"

#include <utility>

#include "engine/core/Application.h"
#include "engine/platform/linux/FrameTick.h"

namespace engine {

void DisplayLink::setStep(std::function<void()> step) { platform::FrameTick::getInstance()->setStep(std::move(step)); }

void DisplayLink::setFrameCounter(std::function<unsigned()> counter) {
    platform::FrameTick::getInstance()->setFrameCounter(std::move(counter));
}

void DisplayLink::setRestTest(std::function<double()> test) {
    platform::FrameTick::getInstance()->setRestTest(std::move(test));
}

void DisplayLink::setRestedFrames(std::function<void(int)> passed) {
    platform::FrameTick::getInstance()->setRestedFrames(std::move(passed));
}

// Static on the tick, so no instance is created. It sets a mutex-guarded flag, which lets another
// thread call it.
void DisplayLink::wake() { platform::FrameTick::wake(); }

void DisplayLink::setAnimationInterval(double seconds) {
    // The application may pace its frames itself; without one (tools,
    // tests) the tick takes the interval directly.
    if (Application* app = Application::getInstance()) {
        app->setAnimationInterval(seconds);
    } else {
        platform::FrameTick::getInstance()->setAnimationInterval(seconds);
    }
}

}  // namespace engine

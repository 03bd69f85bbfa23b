#pragma once

#include <functional>

namespace engine {

// The platform's frame clock as the director sees it: it calls the step
// once a frame, no more often than the animation interval allows. Declared
// here so that the director never names the platform; each platform defines
// these functions beside its frame tick.
class DisplayLink {
public:
    DisplayLink() = delete;

    // The director's main-loop step, registered when the director starts.
    static void setStep(std::function<void()> step);
    // How many frames the step has drawn so far: the link tells the opening
    // step that only starts the director's clock from a frame by it.
    static void setFrameCounter(std::function<unsigned()> counter);
    // Seconds between two frames, through the application when there is one.
    static void setAnimationInterval(double seconds);

    // For how many seconds of game time the step would change nothing
    // unless something new happens (the director at rest:
    // Director::getQuietTime): 0 when it would now, infinity when nothing
    // runs at all. A link running in real time may then wait for the next
    // event (input, a wake) instead of stepping, as long as that time
    // lasts; it asks only right before such a wait.
    static void setRestTest(std::function<double()> test);
    // The whole slots such a wait took, handed back after it: each is a
    // frame of one interval of game time, passed without a visit
    // (Director::passRestedFrames).
    static void setRestedFrames(std::function<void(int)> passed);
    // Any thread: work for the main thread is waiting (a function queued
    // for it, a flag its step reads). A link waiting for an event steps
    // again at once.
    static void wake();
};

}  // namespace engine

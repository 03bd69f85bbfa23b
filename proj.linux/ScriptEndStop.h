#pragma once

namespace engine {
class Director;
}

// Frame times are rounded to the clock's microseconds: a sum of them may fall
// a hair short of the time it stands for.
constexpr double kFrameTimeSlack = 1e-4;

// Ends an unattended run once its input script has played out: when the
// view's script is finished, the frame tick is stopped after `grace` more
// seconds of the director's time, so that what the last actions started
// can play out and be seen.
//
// The time is counted in the scheduler's per-frame update, not in the
// director's after-draw event: a scene transition turns the event
// dispatcher off while it runs, and the game fades between its scenes.
class ScriptEndStop {
public:
    explicit ScriptEndStop(double grace) : _grace(grace) {}

    // From attach to detach; detach before the director ends.
    void attach(engine::Director* director);
    void detach(engine::Director* director);

private:
    void update(engine::Director* director, float delta);

    double _grace;
    bool _finished = false;
    double _sinceFinished = 0.0;
    bool _attached = false;
};

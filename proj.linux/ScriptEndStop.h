#pragma once

#include "tools/screenshot/FrameCapture.h"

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
class ScriptEndStop : public screenshot::AfterDraw {
public:
    explicit ScriptEndStop(double grace) : _grace(grace) {}

protected:
    void afterDraw(engine::Director* director) override;

private:
    double _grace;
    bool _finished = false;
    double _sinceFinished = 0.0;
};

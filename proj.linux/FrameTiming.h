#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "FrameReport.h"
#include "ResidentSize.h"

namespace engine {
class Director;
namespace platform {
class FrameTick;
}
}  // namespace engine

// Times every frame the tick runs into a frame report, the whole loop
// included: a frame ends as it is shown (after the rasteriser has finished
// its pixels) or, when it kept the picture, where it would have been shown,
// and runs from the end of the frame before it. What the loop does between
// two frames (input, the tick's own work, freeing the frame's objects, this
// timing's bookkeeping) so belongs to the frame it delays, as a clock
// outside the program would see it; only the tick's wait for the frame's
// slot is taken out, and kept beside it.
class FrameTiming {
public:
    FrameTiming(FrameReport* report, engine::Director* director, engine::platform::FrameTick* tick);
    ~FrameTiming();

    // Wraps the tick's step and hooks the director's view: from now on
    // each frame is added to the report. Detach before the report goes.
    void attach();
    void detach();

private:
    using Clock = std::chrono::steady_clock;
    void beforePresent();
    void afterStep();
    static double threadCpuMs();

    FrameReport* _report;
    engine::Director* _director;
    engine::platform::FrameTick* _tick;
    std::function<void()> _directorStep;
    int _hook = 0;
    bool _attached = false;
    Clock::time_point _shownAt{};
    Clock::time_point _lastShown{};
    bool _shownBefore = false;
    double _cpuBefore = 0.0;
    int _decodesBefore = 0;
    int _textsBefore = 0;
    // The view's and the saves' running totals at the last frame's end, and
    // the present that came after that frame was timed.
    double _presentTotal = 0.0;
    double _saveTotal = 0.0;
    double _presentAfterLast = 0.0;
    std::string _lastScene;
    ResidentSampler _resident;
};

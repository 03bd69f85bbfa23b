#include "ScreenshotSeries.h"

#include <cstdio>

#include "ScriptEndStop.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/scene/Director.h"

void ScreenshotSeries::afterDraw(engine::Director* director) {
    // Called as a frame is shown, when the director has counted it already;
    // the first frame drawn counts as time 0.
    if (director->getTotalFrames() > 1) _elapsed += director->getDeltaTime();
    if (!_error.empty() || _elapsed + kFrameTimeSlack < _due) return;
    // On the grid of the interval, so that slow frames do not shift it.
    while (_due <= _elapsed + kFrameTimeSlack) _due += _interval;

    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", static_cast<unsigned>(director->getTotalFrames()));
    const std::string path = _folder + "/" + name;
    if (!screenshot::savePng(screenshot::readWholeFrame(director), path, &_error)) {
        engine::platform::FrameTick::getInstance()->stopMainLoop();
        return;
    }
    ++_saved;
}

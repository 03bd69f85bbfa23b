#pragma once

#include <string>
#include <utility>

#include "tools/screenshot/FrameCapture.h"

namespace engine {
class Director;
}

// Saves a frame every `interval` seconds of the director's time, the first
// one as soon as a frame is drawn, as FOLDER/frame-NNNNNN.png, numbered by
// the count of frames so far, drawn or kept (this one included). A file that cannot
// be written stops the run.
class ScreenshotSeries : public screenshot::AfterDraw {
public:
    ScreenshotSeries(std::string folder, double interval) : _folder(std::move(folder)), _interval(interval) {}

    int saved() const { return _saved; }
    // Why the series stopped; empty while it goes well.
    const std::string& error() const { return _error; }

protected:
    void afterDraw(engine::Director* director) override;

private:
    std::string _folder;
    double _interval;
    double _elapsed = 0.0;
    double _due = 0.0;
    int _saved = 0;
    std::string _error;
};

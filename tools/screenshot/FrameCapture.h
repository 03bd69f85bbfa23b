#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Director;
class EventListenerCustom;
class GLView;
}  // namespace engine

namespace screenshot {

// 8-bit RGBA pixels, rows from the top down.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// What the view's surface holds now, read back from GL: the frame just
// drawn when called between the draw and the swap, or at any time off
// screen, where nothing is swapped away.
Frame readFrame(engine::GLView* view);

// What the director's running scene shows now, read back whole: a surface
// that fills only a corner of ordinary frames draws the scene once more
// over the whole frame first (no time passes), then goes back to the
// corner. Any other surface is read as it stands (readFrame), except a
// window swapped whole after a frame that kept its picture: its back buffer
// is undefined then, and the scene is drawn into it once more first.
Frame readWholeFrame(engine::Director* director);

bool savePng(const Frame& frame, const std::string& path, std::string* error);

// Something done after every frame the director runs, before the frame is
// shown (a window's back buffer is undefined after that), from attach to
// detach; scene transitions included. Frames that kept the picture on
// screen (Director::isFrameDrawn false) are included too.
class AfterDraw {
public:
    virtual ~AfterDraw() = default;
    void attach(engine::Director* director);
    void detach(engine::Director* director);

protected:
    virtual void afterDraw(engine::Director* director) = 0;

private:
    int _hook = 0;
};

// Keeps the last frame the director draws, to be saved when the run ends.
// A surface that keeps its last picture (off screen, a window presented by
// rectangles) is read only when saving, so the frames run at full speed; in
// a window swapped whole every frame is copied before the swap (the back
// buffer is undefined after it).
class LastFrame : public AfterDraw {
public:
    // False with the reason when no frame was drawn or the file cannot be written.
    bool save(engine::Director* director, const std::string& path, std::string* error);
    // Saves, then says so on standard output ("screenshot: PATH") or why not
    // on standard error ("PROGRAM: --screenshot: why").
    bool saveAndReport(engine::Director* director, const std::string& path, const char* program);

protected:
    void afterDraw(engine::Director* director) override;

private:
    Frame _frame;
};

}  // namespace screenshot

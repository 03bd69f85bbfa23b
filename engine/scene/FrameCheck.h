#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Director.h"

namespace engine {

// The checks a test program turns on (Director::setKeptFrameCheck), apart
// from the frame they check. Each frame is also drawn the other ways it
// could have been, from the same queues, and the pictures compared:
// - a kept frame is drawn anyway (not presented) and must give the picture
//   on screen;
// - a frame drawn in part is drawn whole as well, and the two must agree;
// - a frame that leaves draws out (under later opaque ones) is drawn with
//   every draw too, and must look the same.
// A difference calls the handler with the frame's number. With no handler
// set every call here does nothing, so the director calls them always.
class Director::FrameCheck {
public:
    explicit FrameCheck(Director& director) : _director(director) {}

    // Before a frame that draws is drawn as shown (inPart: into the part
    // chosen, the scissor set): draws what it is compared with. Leaves the
    // frame to be drawn whole, the scissor off, when it drew it in part.
    void beforeDrawn(bool inPart);
    // Instead of a frame that keeps the picture on screen: draws it.
    void drawKept();
    // After the frame, drawn or kept and counted: reads back what was drawn
    // and reports each difference.
    void afterFrame(std::uint32_t frame, bool drawn);
    // The picture on screen, as just presented without a frame of its own.
    void readShown();
    // The picture on screen is gone.
    void forgetShown() { _shownPixels.clear(); }

    // Logs what frame went wrong and calls the handler, if one is still set.
    void fault(std::uint32_t frame, const char* what);

private:
    Director& _director;
    // Which of the pictures this frame drew to compare.
    bool _partDrawn = false;
    bool _everyDrawDrawn = false;
    bool _shadesStacked = false;
    bool _keptDrawn = false;
    std::vector<std::uint8_t> _partPixels;
    std::vector<std::uint8_t> _everyDrawPixels;
    // The picture on screen as read back, and the kept frame as drawn.
    std::vector<std::uint8_t> _shownPixels;
    std::vector<std::uint8_t> _keptPixels;
};

}  // namespace engine

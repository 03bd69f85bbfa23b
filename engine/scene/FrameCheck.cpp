#include "engine/scene/FrameCheck.h"

#include <cstdlib>

#include "engine/core/GLViewProtocol.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
Director::KeptFrameFault g_keptFrameFault = nullptr;

// Whether two pictures read back are the same, each byte within the
// tolerance.
bool samePicture(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance) {
    if (a.size() != b.size()) return false;
    if (tolerance == 0) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > tolerance) return false;
    }
    return true;
}
}  // namespace

Director::KeptFrameFault Director::setKeptFrameCheck(KeptFrameFault onFault) {
    const KeptFrameFault before = g_keptFrameFault;
    g_keptFrameFault = onFault;
    return before;
}

bool Director::checksKeptFrames() { return g_keptFrameFault != nullptr; }

void Director::FrameCheck::beforeDrawn(bool inPart) {
    if (!checksKeptFrames()) return;
    Renderer& renderer = *_director._renderer;
    // Asked before anything draws: the answer holds for the frame's queues.
    _everyDrawDrawn = renderer.leavesOutDraws();
    _shadesStacked = _everyDrawDrawn && renderer.stacksShades();
    if (inPart) {
        _director.clearFrame();
        renderer.render(true);
        _director._openGLView->clearFrameScissor();
        _director.readPicture(_partPixels);
        renderer.drawWholeWindow();
        _partDrawn = true;
    }
    if (_everyDrawDrawn) {
        renderer.setLeavesOutDraws(false);
        _director.clearFrame();
        renderer.render(true);
        renderer.setLeavesOutDraws(true);
        _director.readPicture(_everyDrawPixels);
    }
}

void Director::FrameCheck::drawKept() {
    if (!checksKeptFrames() || _shownPixels.empty()) return;
    _director.clearFrame();
    _director._renderer->render();
    _keptDrawn = true;
}

void Director::FrameCheck::afterFrame(std::uint32_t frame, bool drawn) {
    if (drawn) {
        readShown();
        if (_partDrawn && _partPixels != _shownPixels) fault(frame, "drawn in part differs from the frame drawn whole");
        // Two shades drawn stacked as one are one colour under a blend
        // constant, each held to 8 bits by the blend, where drawing both
        // rounds twice: two levels apart at most.
        if (_everyDrawDrawn && !samePicture(_everyDrawPixels, _shownPixels, _shadesStacked ? 2 : 0)) {
            fault(frame, "left out draws that show");
        }
    } else if (_keptDrawn) {
        _director.readPicture(_keptPixels);
        if (_keptPixels != _shownPixels) {
            fault(frame, "kept a picture that differs from what it draws");
            // Shown from now on, so that one fault is reported once.
            _shownPixels.swap(_keptPixels);
        }
    }
    _partDrawn = false;
    _everyDrawDrawn = false;
    _shadesStacked = false;
    _keptDrawn = false;
}

void Director::FrameCheck::readShown() {
    if (checksKeptFrames()) _director.readPicture(_shownPixels);
}

void Director::FrameCheck::fault(std::uint32_t frame, const char* what) {
    log("Director: frame %u %s", frame, what);
    // The handler may have been taken away since the frame was drawn.
    if (g_keptFrameFault != nullptr) g_keptFrameFault(frame);
}

}  // namespace engine

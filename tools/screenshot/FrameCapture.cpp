/*
 * Reads GL pixels into top-down RGBA frames and saves them as PNG files. Pixel copies go through
 * readFrame, while readWholeFrame first makes sure the surface holds a complete, current picture.
 * AfterDraw hooks into the view's before-present step, and LastFrame uses that hook to refresh its
 * stored frame on surfaces that lose their picture at the swap. On surfaces that keep it, the
 * stored frame is filled only when saving.
 */
#include "tools/screenshot/FrameCapture.h"

#include <cstdio>
#include <cstring>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/scene/Director.h"
#include "tools/screenshot/PngFile.h"

namespace screenshot {

Frame readFrame(engine::GLView* view) {
    Frame frame;
    engine::platform::GLSurface* surface = view != nullptr ? view->getSurface() : nullptr;
    // The context must be current before the GL calls below. Failure gives a 0 by 0 frame, which
    // savePng later rejects with an error.
    if (surface == nullptr || !view->makeCurrent()) return frame;
    frame.width = surface->getPixelWidth();
    frame.height = surface->getPixelHeight();
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(frame.height));
    glBindFramebuffer(GL_FRAMEBUFFER, surface->getFramebuffer());
    // The flip below relies on rows exactly rowBytes apart. With an alignment of 8 left set, a row
    // 3 pixels wide would take 16 bytes instead of 12 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.rgba.resize(bottomUp.size());
    for (int row = 0; row < frame.height; ++row) {
        // GL returns the bottom row first. With height 3, output row 0 comes from row 2, row 1
        // from row 1 and row 2 from row 0.
        std::memcpy(&frame.rgba[static_cast<std::size_t>(row) * rowBytes],
                    &bottomUp[static_cast<std::size_t>(frame.height - 1 - row) * rowBytes], rowBytes);
    }
    return frame;
}

Frame readWholeFrame(engine::Director* director) {
    engine::GLView* view = engine::GLView::from(director->getOpenGLView());
    engine::platform::GLSurface* surface = view != nullptr ? view->getSurface() : nullptr;
    if (surface == nullptr) return readFrame(view);
    if (surface->fillsWholeFrame()) {
        // A frame that kept its picture presented nothing: a surface that
        // keeps its last picture still holds it, but a window swapped
        // whole has an undefined back buffer and gets it drawn again.
        if (!surface->keepsLastPicture() && !director->isFrameDrawn()) director->redrawScene();
        return readFrame(view);
    }
    if (!surface->setFillsWholeFrame(true)) return Frame{};
    director->redrawScene();
    Frame frame = readFrame(view);
    surface->setFillsWholeFrame(false);
    return frame;
}

bool savePng(const Frame& frame, const std::string& path, std::string* error) {
    return writePng(path, frame.width, frame.height, frame.rgba, error);
}

void AfterDraw::attach(engine::Director* director) {
    auto* view = engine::GLView::from(director->getOpenGLView());
    // A hook of 0 means not attached, so a second attach changes nothing. The callback captures
    // this object and the director by pointer, so both must outlive the hook.
    if (view == nullptr || _hook != 0) return;
    _hook = view->addBeforePresent([this, director] { afterDraw(director); });
}

void AfterDraw::detach(engine::Director* director) {
    auto* view = engine::GLView::from(director->getOpenGLView());
    if (view != nullptr && _hook != 0) view->removeBeforePresent(_hook);
    _hook = 0;
}

namespace {
bool keepsPicture(engine::Director* director) {
    engine::GLView* view = engine::GLView::from(director->getOpenGLView());
    return view != nullptr && view->getSurface() != nullptr && view->getSurface()->keepsLastPicture();
}
}  // namespace

void LastFrame::afterDraw(engine::Director* director) {
    // A kept frame shows the picture already copied.
    if (!keepsPicture(director) && director->isFrameDrawn()) {
        _frame = readFrame(engine::GLView::from(director->getOpenGLView()));
    }
}

bool LastFrame::save(engine::Director* director, const std::string& path, std::string* error) {
    if (director->getTotalFrames() == 0) {
        *error = "no frame was drawn";
        return false;
    }
    // Here afterDraw has copied nothing, so the picture is read now. Otherwise _frame already
    // holds the copy taken before the last drawn frame was swapped.
    if (keepsPicture(director)) _frame = readWholeFrame(director);
    return savePng(_frame, path, error);
}

bool LastFrame::saveAndReport(engine::Director* director, const std::string& path, const char* program) {
    std::string error;
    if (!save(director, path, &error)) {
        std::fprintf(stderr, "%s: --screenshot: %s\n", program, error.c_str());
        return false;
    }
    std::printf("screenshot: %s\n", path.c_str());
    return true;
}

}  // namespace screenshot

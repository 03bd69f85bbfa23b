#include "FrameTiming.h"

#include <time.h>

#include <string>

#include "FrameSceneName.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

FrameTiming::FrameTiming(FrameReport* report, engine::Director* director, engine::platform::FrameTick* tick)
    : _report(report), _director(director), _tick(tick) {}

FrameTiming::~FrameTiming() { detach(); }

double FrameTiming::threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void FrameTiming::attach() {
    if (_attached) return;
    auto* view = engine::GLView::from(_director->getOpenGLView());
    if (view == nullptr) return;
    _attached = true;
    _director->getRenderer()->setMeasuresFill(true);
    // Called last of the view's calls before a present: screenshots taken
    // before it are no part of a player's frame, but attached earlier they
    // run first and are timed with the frame all the same.
    _hook = view->addBeforePresent([this] { beforePresent(); });
    _directorStep = _tick->getStep();
    _tick->setStep([this] {
        _directorStep();
        afterStep();
    });
    _tick->takeWaited();
    _cpuBefore = threadCpuMs();
    _decodesBefore = _director->getTextureCache()->getMainThreadDecodes();
    _textsBefore = _director->getTextureCache()->getMainThreadTexts();
    _presentTotal = view->getPresentMs();
    _saveTotal = engine::UserDefault::getWriteMs();
    _presentAfterLast = 0.0;
}

void FrameTiming::detach() {
    if (!_attached) return;
    _attached = false;
    _tick->setStep(_directorStep);
    if (auto* view = engine::GLView::from(_director->getOpenGLView())) view->removeBeforePresent(_hook);
    _hook = 0;
}

void FrameTiming::beforePresent() {
    // Off screen a present only flushes, and the rasteriser's threads would
    // finish the frame during the wait for the next slot, hidden; a
    // window's present waits for the pixels. Finished here, the frame is
    // timed to when its pixels are done either way.
    if (_director->isFrameDrawn()) glFinish();
    _shownAt = Clock::now();
}

void FrameTiming::afterStep() {
    // The opening step only starts the director's clock: no frame.
    if (_shownAt == Clock::time_point{}) return;
    const Clock::time_point shownAt = _shownAt;
    _shownAt = {};
    // The first frame runs from its own start, which is after start-up and
    // after the wait for its slot.
    const bool first = !_shownBefore;
    const Clock::time_point from = first ? _tick->getFrameStart() : _lastShown;
    _lastShown = shownAt;
    _shownBefore = true;

    using Ms = std::chrono::duration<double, std::milli>;
    const double waited = Ms(_tick->takeWaited()).count();
    const double waitMs = first ? 0.0 : waited;
    FrameReport::Sample sample;
    sample.waitMs = waitMs;
    sample.ms = Ms(shownAt - from).count() - waitMs;
    sample.drawn = _director->isFrameDrawn();
    sample.overdraw = sample.drawn ? _director->getRenderer()->getFillMeter().overdraw() : 0.0;
    const double cpuNow = threadCpuMs();
    const int decodesNow = _director->getTextureCache()->getMainThreadDecodes();
    const int textsNow = _director->getTextureCache()->getMainThreadTexts();
    sample.work = {cpuNow - _cpuBefore, decodesNow - _decodesBefore, textsNow - _textsBefore};
    _cpuBefore = cpuNow;
    _decodesBefore = decodesNow;
    _textsBefore = textsNow;
    // This step's present came after the frame was stamped: it is part of
    // the next frame's time, where the frame before's is part of this one.
    sample.presentMs = _presentAfterLast;
    if (auto* view = engine::GLView::from(_director->getOpenGLView())) {
        const double presentTotal = view->getPresentMs();
        _presentAfterLast = presentTotal - _presentTotal;
        _presentTotal = presentTotal;
    }
    const double saveTotal = engine::UserDefault::getWriteMs();
    sample.saveMs = saveTotal - _saveTotal;
    _saveTotal = saveTotal;
    const std::string scene = frameSceneName(_director);
    // A scene's first frame is read at once, so that each stretch of a
    // scene starts with its own size.
    sample.residentBytes = _resident.sample(shownAt, scene != _lastScene);
    _report->add(sample, scene);
    _lastScene = scene;
}

/*
 * Watches the view's input script from a per-frame scheduler callback and, once it has finished,
 * adds up frame times until the grace period is over and the main loop is stopped.
 */
#include "ScriptEndStop.h"

#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

void ScriptEndStop::attach(engine::Director* director) {
    _attached = true;
    director->getScheduler()->schedulePerFrame([this, director](float delta) { update(director, delta); }, this, 0,
                                               false);
}

void ScriptEndStop::detach(engine::Director* director) {
    if (!_attached) return;
    director->getScheduler()->unscheduleUpdate(this);
    _attached = false;
}

void ScriptEndStop::update(engine::Director* director, float delta) {
    if (!_finished) {
        engine::GLView* view = engine::GLView::from(director->getOpenGLView());
        // No view counts as a finished script. This frame's delta is not added; counting starts
        // with the next.
        _finished = view == nullptr || view->isInputScriptFinished();
        return;
    }
    _sinceFinished += delta;
    if (_sinceFinished + kFrameTimeSlack >= _grace) engine::platform::FrameTick::getInstance()->stopMainLoop();
}

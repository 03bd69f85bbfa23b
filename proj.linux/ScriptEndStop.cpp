#include "ScriptEndStop.h"

#include "engine/core/Director.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"

void ScriptEndStop::afterDraw(engine::Director* director) {
    if (!_finished) {
        engine::GLView* view = director->getOpenGLView();
        _finished = view == nullptr || view->isInputScriptFinished();
        return;
    }
    _sinceFinished += director->getDeltaTime();
    if (_sinceFinished + kFrameTimeSlack >= _grace) engine::platform::FrameTick::getInstance()->stopMainLoop();
}

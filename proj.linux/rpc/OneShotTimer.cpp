/*
 * Books a single call with the director's current scheduler and remembers it together with the
 * selector and target, since unscheduling needs all three.
 */
#include "proj.linux/rpc/OneShotTimer.h"

#include "engine/scene/Director.h"

namespace rpc {

void OneShotTimer::start(engine::SEL_SCHEDULE selector, engine::Ref* target, float seconds) {
    // Must precede the assignments: it unschedules by the old values.
    stop();
    _scheduler = engine::Director::getInstance()->getScheduler();
    _selector = selector;
    _target = target;
    _scheduler->schedule(selector, target, seconds, 0, 0.0f, false);
}

void OneShotTimer::stop() {
    if (_scheduler == nullptr) return;
    _scheduler->unschedule(_selector, _target);
    _scheduler.reset();
}

bool OneShotTimer::isPending() const { return _scheduler != nullptr && _scheduler->isScheduled(_selector, _target); }

}  // namespace rpc

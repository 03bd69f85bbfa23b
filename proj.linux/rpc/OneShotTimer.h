#pragma once

#include "engine/core/RefPtr.h"
#include "engine/scene/Scheduler.h"

namespace rpc {

// A timer that calls a target's selector once, on the scheduler of the
// director running when it starts. Starting it again replaces the pending
// one (the wait begins anew); the scheduler is kept alive while the timer
// may still fire, so that stopping it is always safe.
class OneShotTimer {
public:
    OneShotTimer() = default;
    ~OneShotTimer() { stop(); }
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    void start(engine::SEL_SCHEDULE selector, engine::Ref* target, float seconds);
    void stop();
    bool isPending() const;

private:
    engine::RefPtr<engine::Scheduler> _scheduler;  // while started
    engine::SEL_SCHEDULE _selector = nullptr;
    engine::Ref* _target = nullptr;
};

}  // namespace rpc

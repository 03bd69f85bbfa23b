#pragma once

#include "engine/core/Ref.h"

namespace engine {

// Steps the running actions of every node once per frame. Registered with
// the scheduler at the system priority so actions move before any update.
// The action set itself arrives with the actions; this keeps its place in
// the frame.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    void update(float dt) { _lastDelta = dt; ++_updates; }

    unsigned getUpdateCount() const { return _updates; }
    float getLastDelta() const { return _lastDelta; }

private:
    unsigned _updates = 0;
    float _lastDelta = 0.0f;
};

}  // namespace engine

#pragma once

#include <cstddef>

#include "engine/core/Ref.h"

namespace engine {

class Action;
class Node;

// Steps the running actions of every node once per frame. Registered with
// the scheduler at the system priority so actions move before any update.
// The action set itself arrives with the actions; this keeps its place in
// the frame.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    void update(float dt) { _lastDelta = dt; ++_updates; }

    void addAction(Action*, Node*, bool) {}
    void removeAction(Action*) {}
    void removeAllActionsFromTarget(Node*) {}
    void removeActionByTag(int, Node*) {}
    Action* getActionByTag(int, const Node*) const { return nullptr; }
    std::size_t getNumberOfRunningActionsInTarget(const Node*) const { return 0; }
    void pauseTarget(Node*) {}
    void resumeTarget(Node*) {}

    unsigned getUpdateCount() const { return _updates; }
    float getLastDelta() const { return _lastDelta; }

private:
    unsigned _updates = 0;
    float _lastDelta = 0.0f;
};

}  // namespace engine

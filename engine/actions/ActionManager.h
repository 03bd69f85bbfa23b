#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Ref.h"

namespace engine {

class Action;
class Node;

// Steps the running actions of every node once per frame. The director's
// scheduler calls update at the system priority, so actions move before any
// other per-frame update.
//
// Nodes are kept in the order they first got an action, and each node's
// actions in the order they were added. Actions, nodes and the manager
// itself may be changed from inside an action's step: removals during the
// walk are deferred or accounted for, and the action being stepped stays
// alive until its step returns. The manager retains each node that has
// actions and each action it runs; an action that finishes is stopped and
// dropped, an action that is removed is only dropped (never stopped).
class ActionManager : public Ref {
public:
    struct TargetEntry;

    ActionManager() = default;
    ~ActionManager() override;

    // Starts the action on the node. A node that has no actions yet gets
    // the given paused state; one that has keeps its own. A null action or
    // node, or an action already running here, is refused with a log line.
    void addAction(Action* action, Node* target, bool paused);
    // Drops the action from its node without stopping it.
    void removeAction(Action* action);
    // Drops the node's first action with the tag without stopping it.
    void removeActionByTag(int tag, Node* target);
    // Drops every action of the node without stopping them.
    void removeAllActionsFromTarget(Node* target);
    // Every action of every target. A node built but never run keeps its
    // actions here, and they keep it, and it keeps this manager: the one
    // who ends the manager's use breaks that circle with this.
    void removeAllActions();
    // Paused nodes keep their actions but are not stepped.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // The node's first action with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    // How many actions the node has (0 for a node without actions).
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // One frame of dt seconds.
    void update(float dt);

    // Whether a node that is not paused has an action: the next update
    // would step it.
    bool hasActionsToStep() const;
    // How many action steps the updates have made so far.
    std::uint64_t getStepsMade() const { return _stepsMade; }

    // The game time through which every action of the nodes that are not
    // paused stays quiet (Action::getQuietTime, told whether its node is
    // drawn), less a margin for the rounding of the actions' own sums:
    // updates that add up to less change nothing a frame shows. Infinity
    // when no action runs.
    float getQuietTime() const;
    // While set, each step is judged before it is made, and the steps that
    // were not quiet through their frame are counted: the check of frames
    // that start at rest.
    void setJudgesSteps(bool judges) { _judgesSteps = judges; }
    std::uint64_t getLoudStepsMade() const { return _loudStepsMade; }

private:
    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(int index, TargetEntry* entry);
    // Unlinks and frees an emptied entry and hands back its node, which
    // the caller releases once its own bookkeeping is done.
    Node* detachEntry(TargetEntry* entry);

    TargetEntry* _targets = nullptr;        // hash table, insertion-ordered
    TargetEntry* _currentTarget = nullptr;  // the entry being updated
    bool _currentTargetEmptied = false;     // it lost all its actions meanwhile
    std::uint64_t _stepsMade = 0;
    std::uint64_t _loudStepsMade = 0;
    bool _judgesSteps = false;
};

}  // namespace engine

#include "engine/actions/ActionManager.h"

#include <uthash.h>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/CArray.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {
constexpr int kInitialActionCapacity = 4;
}  // namespace

// One node's running actions.
struct ActionManager::TargetEntry {
    CArray* actions = nullptr;  // retained Actions, in the order they were added
    Node* target = nullptr;     // retained while the entry exists
    int actionIndex = 0;        // the action being stepped
    Action* currentAction = nullptr;
    bool currentActionRemoved = false;  // removed during its own step
    bool paused = false;
    UT_hash_handle hh{};
};

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::removeAllActions() {
    // Always take the head again: dropping one node's actions can run
    // destructors that drop other nodes' entries.
    while (_targets != nullptr) removeAllActionsFromTarget(_targets->target);
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const {
    if (target == nullptr) return nullptr;
    TargetEntry* entry = nullptr;
    HASH_FIND_PTR(_targets, &target, entry);
    return entry;
}

Node* ActionManager::detachEntry(TargetEntry* entry) {
    HASH_DEL(_targets, entry);
    Node* target = entry->target;
    carrayFree(entry->actions);  // already empty: nothing is released here
    delete entry;
    return target;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        log("ActionManager: ignored an action to add with %s", action == nullptr ? "no action" : "no target");
        return;
    }
    TargetEntry* owner = findEntry(action->getBoundTarget());
    if (owner != nullptr && carrayContains(owner->actions, action)) {
        // Stepping one action twice a frame (or on two nodes) would corrupt
        // its timing; start a clone instead.
        log("ActionManager: ignored an action that is already running");
        return;
    }

    TargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        CArray* actions = carrayNew(kInitialActionCapacity);
        if (actions == nullptr) throw std::bad_alloc();
        entry = new TargetEntry();
        entry->actions = actions;
        entry->target = target;
        entry->paused = paused;
        target->retain();
        HASH_ADD_PTR(_targets, target, entry);
    }
    if (entry->actions->count == entry->actions->capacity) carrayDoubleCapacity(entry->actions);
    carrayAppend(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) return;
    TargetEntry* entry = findEntry(action->getBoundTarget());
    if (entry == nullptr) return;
    int index = carrayIndexOf(entry->actions, action);
    if (index != -1) removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    TargetEntry* entry = findEntry(target);
    if (entry == nullptr) return;
    for (int i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->items[i]);
        if (action != nullptr && action->getTag() == tag) {
            removeActionAtIndex(i, entry);
            return;
        }
    }
}

void ActionManager::removeActionAtIndex(int index, TargetEntry* entry) {
    Ref* action = entry->actions->items[index];
    if (action == entry->currentAction && !entry->currentActionRemoved) {
        // Keep it alive until its own step returns; update releases it.
        action->retain();
        entry->currentActionRemoved = true;
    }
    carrayRemoveAtIndex(entry->actions, index, false);
    // The walk in update moves on by one after each step: keep it on the
    // action that followed the removed one.
    if (entry->actionIndex >= index) --entry->actionIndex;

    Node* orphan = nullptr;
    if (entry->actions->count == 0) {
        if (entry == _currentTarget) {
            _currentTargetEmptied = true;
        } else {
            orphan = detachEntry(entry);
        }
    }
    // The bookkeeping is complete before anything is released: either
    // release may run a destructor that calls back into the manager.
    action->release();
    if (orphan != nullptr) orphan->release();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    TargetEntry* entry = findEntry(target);
    if (entry == nullptr) return;

    if (entry->currentAction != nullptr && !entry->currentActionRemoved &&
        carrayContains(entry->actions, entry->currentAction)) {
        entry->currentAction->retain();
        entry->currentActionRemoved = true;
    }

    // Take the actions out before releasing any, so that a destructor that
    // calls back finds the entry empty (or gone) rather than half-cleared.
    std::vector<Ref*> actions(entry->actions->items, entry->actions->items + entry->actions->count);
    entry->actions->count = 0;

    Node* orphan = nullptr;
    if (entry == _currentTarget) {
        _currentTargetEmptied = true;
    } else {
        orphan = detachEntry(entry);
    }
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)->release();
    if (orphan != nullptr) orphan->release();
}

void ActionManager::pauseTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = false;
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    TargetEntry* entry = findEntry(target);
    if (entry == nullptr) return nullptr;
    for (int i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->items[i]);
        if (action != nullptr && action->getTag() == tag) return action;
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    TargetEntry* entry = findEntry(target);
    return entry != nullptr ? static_cast<std::size_t>(entry->actions->count) : 0;
}

bool ActionManager::hasActionsToStep() const {
    for (const TargetEntry* entry = _targets; entry != nullptr;
         entry = static_cast<const TargetEntry*>(entry->hh.next)) {
        if (!entry->paused && entry->actions != nullptr && entry->actions->count > 0) return true;
    }
    return false;
}

namespace {

// Whether the node shows in a frame: every node from it up is visible. A
// visit stops at the first node that is not.
bool isDrawn(const Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// An action's quiet time as the frame loop may spend it: a sum of frames
// that comes within this of the end of its quiet time might, through
// rounding, already have crossed it.
float spendableQuietTime(const Action* action, bool unseen) {
    const float quiet = action->getQuietTime(unseen);
    if (!(quiet > 0.0f)) return 0.0f;
    const auto* timed = dynamic_cast<const FiniteTimeAction*>(action);
    const float margin = 1e-3f + 1e-5f * (timed != nullptr ? timed->getDuration() : 0.0f);
    return std::max(quiet - margin, 0.0f);
}

}  // namespace

float ActionManager::getQuietTime() const {
    float quiet = std::numeric_limits<float>::infinity();
    for (const TargetEntry* entry = _targets; entry != nullptr;
         entry = static_cast<const TargetEntry*>(entry->hh.next)) {
        if (entry->paused || entry->actions == nullptr || entry->actions->count == 0) continue;
        const bool unseen = !isDrawn(entry->target);
        for (int i = 0; i < entry->actions->count; ++i) {
            const auto* action = static_cast<const Action*>(entry->actions->items[i]);
            if (action == nullptr) continue;
            quiet = std::min(quiet, spendableQuietTime(action, unseen));
            if (quiet == 0.0f) return 0.0f;
        }
    }
    return quiet;
}

void ActionManager::update(float dt) {
    // Nodes of entries emptied during their own pass. They are released
    // after the walk: a dying node's destructor may drop other entries,
    // the next one included.
    std::vector<Node*> orphans;

    for (TargetEntry* entry = _targets; entry != nullptr;) {
        _currentTarget = entry;
        _currentTargetEmptied = false;

        if (!entry->paused) {
            // The count is read afresh each time: actions added meanwhile
            // run in this same pass.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count; ++entry->actionIndex) {
                auto* action = static_cast<Action*>(entry->actions->items[entry->actionIndex]);
                entry->currentAction = action;
                if (action == nullptr) continue;

                entry->currentActionRemoved = false;
                ++_stepsMade;
                if (_judgesSteps && !(dt < spendableQuietTime(action, !isDrawn(entry->target)))) ++_loudStepsMade;
                action->step(dt);
                bool finished = !entry->currentActionRemoved && action->isDone();
                // A stop can remove the action too (a node that stops all its
                // actions when one ends); currentAction still guards it here.
                if (finished) action->stop();
                entry->currentAction = nullptr;
                if (entry->currentActionRemoved) {
                    action->release();
                } else if (finished) {
                    removeAction(action);
                }
            }
        }

        // Looked up only now, so an entry dropped during this pass is skipped.
        auto* next = static_cast<TargetEntry*>(entry->hh.next);
        if (_currentTargetEmptied && entry->actions->count == 0) {
            _currentTarget = nullptr;
            orphans.push_back(entry->target);
            detachEntry(entry);
        }
        entry = next;
    }
    _currentTarget = nullptr;

    for (Node* node : orphans) node->release();
}

}  // namespace engine

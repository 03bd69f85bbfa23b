/*
 * Supplies the defaults that action classes override: done at once, no effect from step or update,
 * and no quiet time promised. Starting sets both target pointers; stopping clears just one.
 */
#include "engine/actions/Action.h"

#include "engine/core/StringFormat.h"

namespace engine {

std::string Action::getDescription() const { return formatString("<Action | Tag = %d", _tag); }

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) {
    _boundTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

float Action::getQuietTime(bool) const { return 0.0f; }

float FiniteTimeAction::quietAfter(float, bool) const { return 0.0f; }

}  // namespace engine

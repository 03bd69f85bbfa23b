/*
 * Runs actions that do their whole work in one step: step calls update with 1, and update ignores
 * the time and acts. Show and Hide reverse into each other, while the callback actions reverse
 * into a copy of themselves, since a call cannot be undone.
 */
#include "engine/actions/ActionInstant.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

namespace {
// Instant actions cannot fail to initialise; only the allocation can.
template <class T>
T* autoreleased(T* action) {
    if (action != nullptr) action->autorelease();
    return action;
}
}  // namespace

bool ActionInstant::isDone() const { return true; }

// Asks from second 0, which counts the action's own effect as still to come.
float ActionInstant::getQuietTime(bool unseen) const { return quietAfter(0.0f, unseen); }

void ActionInstant::step(float) { update(1.0f); }

Show* Show::create() { return autoreleased(new (std::nothrow) Show()); }

Show* Show::clone() const { return Show::create(); }

ActionInstant* Show::reverse() const { return Hide::create(); }

void Show::update(float) {
    // The target is null once the action is stopped, and an update then does nothing.
    if (_target != nullptr) _target->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new (std::nothrow) Hide()); }

Hide* Hide::clone() const { return Hide::create(); }

ActionInstant* Hide::reverse() const { return Show::create(); }

void Hide::update(float) {
    if (_target != nullptr) _target->setVisible(false);
}

CallFunc* CallFunc::create(const std::function<void()>& function) {
    auto* action = new (std::nothrow) CallFunc();
    // An empty function is accepted here; execute then skips the call.
    if (action != nullptr) action->_function = function;
    return autoreleased(action);
}

CallFunc* CallFunc::clone() const { return CallFunc::create(_function); }

CallFunc* CallFunc::reverse() const { return clone(); }

void CallFunc::update(float) { execute(); }

void CallFunc::execute() {
    if (_function) _function();
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function) {
    auto* action = new (std::nothrow) CallFuncN();
    if (action != nullptr) action->_functionN = function;
    return autoreleased(action);
}

CallFuncN* CallFuncN::clone() const { return CallFuncN::create(_functionN); }

CallFuncN* CallFuncN::reverse() const { return clone(); }

void CallFuncN::execute() {
    // Passes the node held at the moment of the call, not one fixed at creation.
    if (_functionN) _functionN(_target);
}

}  // namespace engine

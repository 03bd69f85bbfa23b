#pragma once

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

// An action that takes effect in one step: its first step is update(1) and
// it is done at once, so the manager removes it in the same frame.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;
    bool isDone() const override;
    void step(float dt) override;
    float getQuietTime(bool unseen) const override;

protected:
    ActionInstant() = default;
};

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();

    Show* clone() const override;
    ActionInstant* reverse() const override;  // a Hide
    void update(float t) override;

protected:
    Show() = default;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide* clone() const override;
    ActionInstant* reverse() const override;  // a Show
    void update(float t) override;

protected:
    Hide() = default;
};

// Calls a function with no arguments. An empty function is allowed and
// does nothing.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);

    // Copies the function only: the clone has no tag.
    CallFunc* clone() const override;
    // Calling back is its own reverse.
    CallFunc* reverse() const override;
    void update(float t) override;

    // Calls the function when one is set.
    virtual void execute();

protected:
    CallFunc() = default;

    std::function<void()> _function;
};

// Calls a function with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& function);

    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;
    void execute() override;

protected:
    CallFuncN() = default;

    std::function<void(Node*)> _functionN;
};

}  // namespace engine

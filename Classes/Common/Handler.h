#pragma once

// A handler as the game's objects hand them to each other: a target object
// (not retained) and one of its member functions. A handler without a target
// is no handler; callers say so in the log instead of calling it.

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {
class Node;
}

namespace common {

template <class... Args>
class Handler {
public:
    using Function = void (engine::Ref::*)(Args...);

    Handler() = default;
    Handler(engine::Ref* target, Function function) : _target(target), _function(function) {}
    // The function may belong to a base class of the target's class.
    template <class T, class Owner>
    Handler(T* target, void (Owner::*function)(Args...))
        : _target(static_cast<Owner*>(target)), _function(static_cast<Function>(function)) {}

    explicit operator bool() const { return _target != nullptr && _function != nullptr; }
    engine::Ref* target() const { return _target; }

    // Calls it when set; returns whether it was called.
    bool operator()(Args... arguments) const {
        if (!*this) return false;
        (_target->*_function)(arguments...);
        return true;
    }
    // Calls it when set, else writes the missing text to the trace: many
    // owners leave a handler unset on purpose (a sub-room nobody needs to
    // hear open, a picture that is only looked at), so nothing is wrong.
    void callOrLog(Args... arguments, const char* missingText) const {
        if (!(*this)(arguments...)) engine::logTrace("%s", missingText);
    }

private:
    engine::Ref* _target = nullptr;
    Function _function = nullptr;
};

// Handlers of menu taps take the sender; the others take a node.
using SenderHandler = Handler<engine::Ref*>;
using NodeHandler = Handler<engine::Node*>;

}  // namespace common

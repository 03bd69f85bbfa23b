#pragma once

// Lets a game object hand out its handlers by the names a scene file gives
// its menus, controls and timeline callbacks.

#include <string>

#include "engine/core/Ref.h"
#include "engine/widgets/Invocation.h"

namespace engine {
class Node;
}

namespace engine::scenefile {

// Member functions of the target object.
using MenuHandler = void (Ref::*)(Ref* sender);
using CallFuncHandler = void (Ref::*)(Node* node);
// Control handlers are the controls' own type, so that a resolved handler
// goes straight into a control's target-action table.
using ControlHandler = extension::ControlHandler;
using extension::ControlEvent;

template <class T>
MenuHandler menuHandler(void (T::*handler)(Ref*)) {
    return static_cast<MenuHandler>(handler);
}
template <class T>
CallFuncHandler callFuncHandler(void (T::*handler)(Node*)) {
    return static_cast<CallFuncHandler>(handler);
}
using extension::controlHandler;

class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() = default;
    // Each gives null for a name the object does not handle.
    virtual MenuHandler resolveMenuItemSelector(Ref* target, const std::string& selectorName) = 0;
    virtual CallFuncHandler resolveCallFuncSelector(Ref* target, const std::string& callbackName) = 0;
    virtual ControlHandler resolveControlSelector(Ref* target, const std::string& selectorName) = 0;
};

}  // namespace engine::scenefile

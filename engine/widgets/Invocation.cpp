/*
 * Builds autoreleased target-action pairs and fires them by calling the stored member function on
 * the target with the sender and registered event bit.
 */
#include "engine/widgets/Invocation.h"

#include <new>

namespace engine::extension {

Invocation* Invocation::create(Ref* target, ControlHandler action, ControlEvent controlEvent) {
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation) invocation->autorelease();
    return invocation;
}

void Invocation::invoke(Ref* sender) {
    if (_target && _action) (_target->*_action)(sender, _controlEvent);
}

}  // namespace engine::extension

#pragma once

#include <type_traits>

#include "engine/core/Ref.h"

namespace engine::extension {

// The bits of a control-event mask. Every operation that takes a mask walks
// these nine bits, lowest first.
enum class ControlEvent : unsigned {
    TOUCH_DOWN = 1 << 0,
    DRAG_INSIDE = 1 << 1,
    DRAG_OUTSIDE = 1 << 2,
    DRAG_ENTER = 1 << 3,
    DRAG_EXIT = 1 << 4,
    TOUCH_UP_INSIDE = 1 << 5,
    TOUCH_UP_OUTSIDE = 1 << 6,
    TOUCH_CANCEL = 1 << 7,
    SPARE = 1 << 8,  // sent by no control here; dispatched like the others
};

constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasEvent(ControlEvent mask, ControlEvent bit) {
    return (static_cast<unsigned>(mask) & static_cast<unsigned>(bit)) != 0;
}

// A control handler: a member function of a Ref subclass taking the sender
// and the event bit, stored as a member of Ref.
using ControlHandler = void (Ref::*)(Ref* sender, ControlEvent event);

// Forms a handler from a member function of any Ref subclass:
//   button->addTargetAction(this, controlHandler(&Title::onPlay), ControlEvent::TOUCH_UP_INSIDE);
template <class T>
constexpr ControlHandler controlHandler(void (T::*handler)(Ref*, ControlEvent)) {
    static_assert(std::is_base_of_v<Ref, T>, "handlers belong to engine::Ref subclasses");
    return static_cast<ControlHandler>(handler);
}

// One target-action pair registered for one event bit. The target is not
// retained: it must outlive the registration or be removed first.
class Invocation : public Ref {
public:
    static Invocation* create(Ref* target, ControlHandler action, ControlEvent controlEvent);

    virtual ControlHandler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual ControlEvent getControlEvent() const { return _controlEvent; }

    // Calls the handler on the target with the sender and this invocation's
    // event bit; nothing when either is missing.
    void invoke(Ref* sender);

private:
    Invocation(Ref* target, ControlHandler action, ControlEvent controlEvent)
        : _action(action), _target(target), _controlEvent(controlEvent) {}

    ControlHandler _action;
    Ref* _target;
    ControlEvent _controlEvent;
};

}  // namespace engine::extension

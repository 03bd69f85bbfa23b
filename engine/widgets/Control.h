#pragma once

#include <memory>
#include <unordered_map>

#include "engine/core/Vector.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/Invocation.h"

namespace engine::extension {

// Base of the controls: a layer with enabled, selected and highlighted
// flags, a state for picking per-state looks, and target-actions per
// control event. It registers a touch listener that swallows what it
// claims, but claims nothing itself: a subclass decides what a touch does
// and which events it sends.
//
// The order of the virtual operations below is part of the interface.
class Control : public Layer {
public:
    enum class ControlState : int { NORMAL = 1, HIGHLIGHTED = 2, DISABLED = 4 };

    static Control* create();
    ~Control() override;

    // Stores the flag and passes it on to every child.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    bool init() override;

    // The base claims no touch, so touches pass on to listeners below.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // State becomes normal when enabled, disabled when not; then the layout.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;
    // These two leave the state alone.
    virtual void setSelected(bool selected);
    virtual bool isSelected() const;
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const;
    // Re-lays the control out after a change of state; nothing here.
    virtual void updateLayout();
    // Calls the handlers of each bit set, lowest bit first, each list in
    // order of registration, with this control as sender.
    virtual void sendControlEvents(ControlEvent controlEvents);
    // One invocation per bit set; registering a pair twice calls it twice.
    virtual void addTargetAction(Ref* target, ControlHandler action, ControlEvent controlEvents);
    // A null target or a null action matches any.
    virtual void removeTargetAction(Ref* target, ControlHandler action, ControlEvent controlEvents);
    // The touch's location in this control's own space.
    virtual Vec2 touchLocationInNode(Touch* touch) const;
    // Whether the touch lies in this control's bounding box (edges count).
    virtual bool isTouchInside(Touch* touch) const;
    virtual ControlState getState() const;

    void removeTargetActionForEvent(Ref* target, ControlHandler action, ControlEvent controlEvent);
    // The list for one bit, created empty when missing.
    Vector<Invocation*>& invocationsForEvent(ControlEvent controlEvent);
    // Whether every ancestor, up to the root, is visible.
    bool hasVisibleParents() const;

protected:
    Control();

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    bool _isOpacityModifyRGB = false;
    ControlState _state = ControlState::NORMAL;
    std::unordered_map<unsigned, std::unique_ptr<Vector<Invocation*>>> _dispatchTable;
};

// The smallest rectangle holding both.
Rect unionRect(const Rect& a, const Rect& b);

}  // namespace engine::extension

/*
 * Keeps a list of target-actions per event bit in _dispatchTable and calls them when an event is
 * sent. Adding, removing and sending split a mask of events into single bits and reach the lists
 * through invocationsForEvent. init sets the flags through virtual setters and registers a touch
 * listener whose callbacks are virtual too, so a subclass gets touches and layout calls by
 * overriding. The flag setters end in updateLayout, which does nothing here.
 */
#include "engine/widgets/Control.h"

#include <new>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"

namespace engine::extension {

namespace {

// The loops below look at the lowest nine bits, so an event on a higher bit would be neither
// registered nor sent until this grows.
constexpr unsigned kEventBits = 9;

constexpr ControlEvent bitAt(unsigned index) { return static_cast<ControlEvent>(1u << index); }

}  // namespace

Control* Control::create() {
    auto* control = new (std::nothrow) Control();
    if (control && control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

Control::Control() { _dispatchTable.max_load_factor(1.0f); }

Control::~Control() = default;

bool Control::init() {
    if (!Layer::init()) return false;
    _state = ControlState::NORMAL;
    // These virtual calls reach a subclass's updateLayout before the subclass has set itself up,
    // so an override must cope with that, as ControlButton does with _parentInited.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    // Reaches the children present now; one added later is not told.
    for (Node* child : _children) child->setOpacityModifyRGB(value);
}

bool Control::isOpacityModifyRGB() const { return _isOpacityModifyRGB; }

bool Control::onTouchBegan(Touch*, Event*) { return false; }
void Control::onTouchMoved(Touch*, Event*) {}
void Control::onTouchEnded(Touch*, Event*) {}
void Control::onTouchCancelled(Touch*, Event*) {}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    _state = enabled ? ControlState::NORMAL : ControlState::DISABLED;
    updateLayout();
}

bool Control::isEnabled() const { return _enabled; }

void Control::setSelected(bool selected) {
    _selected = selected;
    updateLayout();
}

bool Control::isSelected() const { return _selected; }

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    updateLayout();
}

bool Control::isHighlighted() const { return _highlighted; }

void Control::updateLayout() {}

void Control::sendControlEvents(ControlEvent controlEvents) {
    // A handler may remove this control from the scene.
    retain();
    // Each list is read when its bit comes up. An action that a handler adds for a higher bit of
    // the mask is therefore called in this same send, while one added for the current bit waits
    // for the next.
    for (unsigned i = 0; i < kEventBits; ++i) {
        const ControlEvent bit = bitAt(i);
        if (!hasEvent(controlEvents, bit)) continue;
        // A copy: a handler may add or remove target-actions of this very
        // event, and the copy also keeps each invocation alive while it runs.
        const Vector<Invocation*> invocations = invocationsForEvent(bit);
        for (Invocation* invocation : invocations) invocation->invoke(this);
    }
    release();
}

void Control::addTargetAction(Ref* target, ControlHandler action, ControlEvent controlEvents) {
    for (unsigned i = 0; i < kEventBits; ++i) {
        const ControlEvent bit = bitAt(i);
        if (!hasEvent(controlEvents, bit)) continue;
        invocationsForEvent(bit).pushBack(Invocation::create(target, action, bit));
    }
}

void Control::removeTargetAction(Ref* target, ControlHandler action, ControlEvent controlEvents) {
    for (unsigned i = 0; i < kEventBits; ++i) {
        const ControlEvent bit = bitAt(i);
        if (hasEvent(controlEvents, bit)) removeTargetActionForEvent(target, action, bit);
    }
}

void Control::removeTargetActionForEvent(Ref* target, ControlHandler action, ControlEvent controlEvent) {
    Vector<Invocation*>& invocations = invocationsForEvent(controlEvent);
    if (target == nullptr && action == nullptr) {
        invocations.clear();
        return;
    }
    // Matches are gathered first, because erasing inside the loop would invalidate its iterators.
    std::vector<Invocation*> doomed;
    for (Invocation* invocation : invocations) {
        const bool targetMatches = target == nullptr || invocation->getTarget() == target;
        const bool actionMatches = action == nullptr || invocation->getAction() == action;
        if (targetMatches && actionMatches) doomed.push_back(invocation);
    }
    for (Invocation* invocation : doomed) invocations.eraseObject(invocation);
}

// Takes a single bit: a combined mask would get a list of its own, which sendControlEvents does
// not look at. The reference is to the stored list, so changes through it last.
Vector<Invocation*>& Control::invocationsForEvent(ControlEvent controlEvent) {
    auto& slot = _dispatchTable[static_cast<unsigned>(controlEvent)];
    if (!slot) slot = std::make_unique<Vector<Invocation*>>();
    return *slot;
}

Vec2 Control::touchLocationInNode(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

bool Control::isTouchInside(Touch* touch) const {
    Vec2 location = touch->getLocation();
    // The bounding box is in the parent's space, so the touch is converted to that space before
    // the test.
    if (const Node* parent = getParent()) location = parent->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

Control::ControlState Control::getState() const { return _state; }

bool Control::hasVisibleParents() const {
    // Starts at the parent; the control's own visibility is left to the caller, as in
    // ControlButton::onTouchBegan.
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

}  // namespace engine::extension

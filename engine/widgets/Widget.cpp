/*
 * Takes a widget through building, sizing against its parent, handling touches, moving focus and
 * copying. A size change ends in onSizeChanged, which calls layoutInParent on each child widget,
 * and that ends in onSizeChanged again, so the change travels down the tree. A touch that passes
 * the checks in onTouchBegan drives the highlight, is relayed upward through onChildTouch and
 * leaves through reportTouchEvent; the highlight at release decides between ENDED and CANCELED.
 * Focus is kept in two places, a flag in each widget and one pointer shared by them all, and the
 * default onFocusChanged writes both.
 */
#include "engine/widgets/Widget.h"

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventFocus.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Geometry.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"

namespace engine::ui {

namespace {
// The one focus state shared between widgets.
Widget* focusedWidget = nullptr;

// A whole of zero or less gives 0 instead of a division by zero; 50 of 200 gives 0.25.
float fraction(float value, float whole) { return whole > 0.0f ? value / whole : 0.0f; }
}  // namespace

// The caller gets an autoreleased widget and must retain it or add it to a parent to keep it. If
// init fails, the widget has not been autoreleased yet, so it is deleted directly and null is
// returned.
Widget* Widget::create() {
    auto* widget = new Widget();
    if (widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

// The listener's callbacks hold a raw this, and the shared focus pointer owns nothing. Both ties
// are cut here, or a later touch or focus move would reach a destroyed widget.
Widget::~Widget() {
    if (_touchListener != nullptr) {
        if (auto* dispatcher = Director::getInstance()->getEventDispatcher()) {
            dispatcher->removeEventListener(_touchListener.get());
        }
        _touchListener.reset();
    }
    if (focusedWidget == this) {
        focusedWidget = nullptr;
    }
    _layoutParameters.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // Comes before onNormalState, since a subclass may override both and need its renderer in
    // place before it can show a state.
    initRenderer();
    _bright = true;
    _brightStyle = BrightStyle::NORMAL;
    onNormalState();
    // Captures nothing and works only on its two arguments, either of which may be null. Running
    // it twice gives the same result, which matters because moveFocus calls it on the gaining
    // widget and again on the losing one.
    onFocusChanged = [](Widget* losing, Widget* gaining) {
        if (losing != nullptr) {
            losing->setFocused(false);
        }
        if (gaining != nullptr) {
            gaining->setFocused(true);
            focusedWidget = gaining;
        }
    };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setFollowRendererSize(true);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

std::string Widget::getDescription() const { return "Widget"; }

// Changes the flag alone, not the look, which belongs to setBright. onTouchBegan reads the flag on
// this widget and on its ancestors, so disabling a parent also stops new touches on the widgets
// below it.
void Widget::setEnabled(bool enabled) { _enabled = enabled; }

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        _brightStyle = BrightStyle::NORMAL;
        onNormalState();
    } else {
        onDisabledState();
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlighted) {
        return;
    }
    _highlighted = highlighted;
    // A widget that is not bright still records the highlight flag but keeps its disabled look,
    // and _brightStyle stays as it was.
    if (!_bright) {
        onDisabledState();
        return;
    }
    if (_highlighted) {
        if (_brightStyle != BrightStyle::HIGHLIGHT) {
            _brightStyle = BrightStyle::HIGHLIGHT;
            onPressedState();
        }
    } else if (_brightStyle != BrightStyle::NORMAL) {
        _brightStyle = BrightStyle::NORMAL;
        onNormalState();
    }
}

void Widget::setTouchEnabled(bool enabled) {
    // Without this return, enabling twice would put a second listener in _touchListener and lose
    // the pointer needed to remove the first.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // A touch that onTouchBegan accepts goes no further; one that it refuses travels on to the
        // next listener.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        if (dispatcher != nullptr) {
            dispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), this);
        }
    } else if (_touchListener != nullptr) {
        if (dispatcher != nullptr) {
            dispatcher->removeEventListener(_touchListener.get());
        }
        _touchListener.reset();
    }
}

void Widget::addTouchEventListener(Ref* target, SEL_TouchEvent selector) {
    _touchEventTarget = target;
    _touchEventSelector = selector;
}

void Widget::setFlippedX(bool flippedX) {
    _flippedX = flippedX;
    applyFlipX();
}

void Widget::setFlippedY(bool flippedY) {
    _flippedY = flippedY;
    applyFlipY();
}

Node* Widget::percentParent() const {
    if (Widget* parentWidget = getParentWidget()) {
        return parentWidget;
    }
    return const_cast<Widget*>(this)->getParent();
}

void Widget::updateSizePercentFromCustomSize() {
    Node* parent = percentParent();
    if (parent == nullptr) {
        return;
    }
    const Size& parentSize = parent->getContentSize();
    // Based on the custom size, because the content size may be the renderer's. A custom size of
    // 50 x 30 in a 200 x 120 parent gives (0.25, 0.25).
    _sizePercent = Vec2(fraction(_customSize.width, parentSize.width), fraction(_customSize.height, parentSize.height));
}

void Widget::setContentSize(const Size& contentSize) {
    // Needed even when the renderer's size is applied just below: the base getRendererSize returns
    // the content size, so without this call a plain widget that follows its renderer would keep
    // its old size.
    ProtectedNode::setContentSize(contentSize);
    _customSize = contentSize;
    if (_followRendererSize) {
        ProtectedNode::setContentSize(getRendererSize());
    }
    if (isRunning()) {
        updateSizePercentFromCustomSize();
    }
    onSizeChanged();
}

void Widget::setSize(const Size& size) { setContentSize(size); }

const Size& Widget::getSize() const { return getContentSize(); }

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    // Off stage the parent's size is not consulted: the custom size stays, and the stored
    // fractions are applied by layoutInParent on entering if the size type is PERCENT.
    Size wanted = _customSize;
    if (isRunning()) {
        if (Node* parent = percentParent()) {
            const Size& parentSize = parent->getContentSize();
            wanted = Size(parentSize.width * percent.x, parentSize.height * percent.y);
        }
    }
    setContentSize(_followRendererSize ? getRendererSize() : wanted);
    // setContentSize has just stored its argument as the custom size, and while following the
    // renderer that is the renderer's size, so the wanted size is put back.
    _customSize = wanted;
    onSizeChanged();
}

void Widget::setPosition(const Vec2& position) {
    // On stage under a parent widget, the fractions are kept in step with the position: x = 30 in
    // a parent 120 wide gives 0.25. Otherwise they stay untouched until layoutInParent runs.
    if (isRunning()) {
        if (Widget* parentWidget = getParentWidget()) {
            const Size& parentSize = parentWidget->getContentSize();
            if (parentSize.width > 0.0f && parentSize.height > 0.0f) {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            } else {
                _positionPercent = Vec2::ZERO;
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setFollowRendererSize(bool follow) {
    if (follow == _followRendererSize) {
        return;
    }
    _followRendererSize = follow;
    // The custom size is what was asked for; following the renderer must not
    // overwrite it.
    const Size custom = _customSize;
    ProtectedNode::setContentSize(_followRendererSize ? getRendererSize() : custom);
    _customSize = custom;
    onSizeChanged();
}

Node* Widget::getRendererNode() { return this; }

Size Widget::getRendererSize() const { return getContentSize(); }

// Turns fractions into sizes and positions in PERCENT mode, and derives the fractions from the
// absolute values otherwise. With a 400 x 300 parent, a size percent of (0.5, 0.25) becomes 200 x
// 75. Size and position choose their modes separately.
void Widget::layoutInParent(const Size& parentSize) {
    if (_sizeType == SizeType::PERCENT) {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        // The base setter is called because this class's own setContentSize would overwrite
        // _customSize and recompute the fractions that are being applied.
        ProtectedNode::setContentSize(_followRendererSize ? getRendererSize() : size);
        _customSize = size;
    } else {
        ProtectedNode::setContentSize(_followRendererSize ? getRendererSize() : _customSize);
        _sizePercent =
            Vec2(fraction(_customSize.width, parentSize.width), fraction(_customSize.height, parentSize.height));
    }
    onSizeChanged();

    Vec2 position = getPosition();
    if (_positionType == PositionType::PERCENT) {
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    } else if (parentSize.width > 0.0f && parentSize.height > 0.0f) {
        // Both axes need a positive parent size here; if either is zero, both fractions become
        // zero, unlike the size fractions, which are worked out axis by axis.
        _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
    } else {
        _positionPercent = Vec2::ZERO;
    }
    ProtectedNode::setPosition(position);
}

void Widget::onSizeChanged() {
    // Only direct children that are widgets are laid out, so a plain node between two widgets
    // stops the change from going further down.
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            widget->layoutInParent(getContentSize());
        }
    }
}

void Widget::onEnter() {
    if (Node* parent = getParent()) {
        // Uses the node parent, whether or not it is a widget, so fractions work for a widget
        // placed directly in a plain node too.
        layoutInParent(parent->getContentSize());
    }
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    // onEnter does not schedule updates again, so a subclass that needs them must do so each time
    // it enters.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!isVisible()) {
        return;
    }
    // Gives subclasses a last chance to fit their renderers before drawing. A hidden widget
    // returns earlier, so its fitting waits until it is shown.
    fitRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // Testing in node space takes the widget's own and its ancestors' transforms into account, so
    // the rectangle can start at (0, 0) whatever the anchor point.
    const Vec2 local = convertToNodeSpace(worldPoint);
    const Size& size = getContentSize();
    return Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
}

Widget* Widget::getParentWidget() const { return dynamic_cast<Widget*>(const_cast<Widget*>(this)->getParent()); }

Widget* Widget::findAncestorWidget() const {
    for (Node* node = const_cast<Widget*>(this)->getParent(); node != nullptr; node = node->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(node)) {
            return widget;
        }
    }
    return nullptr;
}

// Finds the nearest clipping layout above and then asks it the same question, so the point must
// lie inside every clipper on the chain. With a list clipped inside a clipped panel, a point in
// the list but outside the panel fails. The walk uses direct parents and ends at the first node
// that is not a widget.
bool Widget::isInsideClippingParents(const Vec2& worldPoint) {
    _affectedByClipping = false;
    Widget* clipper = nullptr;
    for (Widget* parent = getParentWidget(); parent != nullptr; parent = parent->getParentWidget()) {
        if (parent->isLayoutWidget() && parent->clipsChildren()) {
            clipper = parent;
            break;
        }
    }
    if (clipper == nullptr) {
        return true;
    }
    _affectedByClipping = true;
    if (!clipper->hitTest(worldPoint)) {
        return false;
    }
    return clipper->isInsideClippingParents(worldPoint);
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/) {
    _hit = false;
    if (!isVisible() || !_enabled) {
        return false;
    }
    // findAncestorWidget skips plain nodes, so a disabled widget higher up blocks the touch even
    // when ordinary nodes lie between.
    for (Widget* ancestor = findAncestorWidget(); ancestor != nullptr; ancestor = ancestor->findAncestorWidget()) {
        if (!ancestor->isEnabled()) {
            return false;
        }
    }
    for (Node* node = getParent(); node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    _touchBeganPosition = touch->getLocation();
    _hit = hitTest(_touchBeganPosition) && isInsideClippingParents(_touchBeganPosition);
    if (!_hit) {
        return false;
    }
    // The highlight is set before anyone is told, so the parent and the callbacks already see the
    // pressed state.
    setHighlighted(true);
    if (Widget* parent = getParentWidget()) {
        parent->onChildTouch(TouchEventType::BEGAN, this, touch);
    }
    reportTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/) {
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it. Only the widget's
    // own rectangle counts here; the clipping ancestors are not asked again.
    setHighlighted(hitTest(_touchMovePosition));
    if (Widget* parent = getParentWidget()) {
        parent->onChildTouch(TouchEventType::MOVED, this, touch);
    }
    reportTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/) {
    _touchEndPosition = touch->getLocation();
    if (Widget* parent = getParentWidget()) {
        parent->onChildTouch(TouchEventType::ENDED, this, touch);
    }
    // Read before setHighlighted(false) clears it: a release on the widget reports ENDED, a
    // release after sliding off reports CANCELED.
    const bool wasHighlighted = _highlighted;
    setHighlighted(false);
    if (wasHighlighted) {
        sendReleasedEvent();
    } else {
        sendCancelledEvent();
    }
}

void Widget::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    setHighlighted(false);
    sendCancelledEvent();
}

void Widget::onChildTouch(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* parent = getParentWidget()) {
        // The sender stays the widget that was touched, however many parents pass the event on.
        parent->onChildTouch(type, sender, touch);
    }
}

void Widget::sendReleasedEvent() { reportTouchEvent(TouchEventType::ENDED); }

void Widget::sendCancelledEvent() { reportTouchEvent(TouchEventType::CANCELED); }

void Widget::reportTouchEvent(TouchEventType type) {
    // The callback may release the widget's last outside owner.
    retain();
    // Both kinds of listener may be set; the function is called first, then the target's method.
    if (_touchEventCallback) {
        _touchEventCallback(this, type);
    }
    if (_touchEventTarget != nullptr && _touchEventSelector != nullptr) {
        (_touchEventTarget->*_touchEventSelector)(this, type);
    }
    // This may destroy the widget, so no member may be touched after it.
    release();
}

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (parameter == nullptr) {
        return;
    }
    const int type = parameter->getParameterType();
    auto found = _layoutParameters.find(type);
    if (found != _layoutParameters.end()) {
        // One parameter is kept for each type; a new one replaces the old one of that type and
        // leaves the others alone.
        found->second = parameter;
    } else {
        _layoutParameters.emplace(type, RefPtr<LayoutParameter>(parameter));
    }
    _layoutParameterType = type;
}

LayoutParameter* Widget::getLayoutParameter() const {
    auto found = _layoutParameters.find(_layoutParameterType);
    return found == _layoutParameters.end() ? nullptr : found->second.get();
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const {
    auto found = _layoutParameters.find(static_cast<int>(type));
    return found == _layoutParameters.end() ? nullptr : found->second.get();
}

Widget* Widget::createBlank() { return Widget::create(); }

Widget* Widget::clone() {
    // createBlank is virtual, so a subclass can supply an object of its own type for copyFrom to
    // fill.
    Widget* copy = createBlank();
    if (copy != nullptr) {
        copy->copyFrom(this);
        copy->cloneChildrenFrom(this);
    }
    return copy;
}

void Widget::cloneChildrenFrom(Widget* model) {
    if (model == nullptr) {
        return;
    }
    for (Node* child : model->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        // Children that are not widgets are left out of the copy.
        if (widget == nullptr) {
            continue;
        }
        Widget* copy = widget->createBlank();
        if (copy == nullptr) {
            continue;
        }
        copy->copyFrom(widget);
        // The copy's whole subtree is finished before the copy is attached.
        copy->cloneChildrenFrom(widget);
        addChild(copy);
    }
}

void Widget::copyFrom(Widget* model) {
    if (model == nullptr) {
        return;
    }
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    // Creates a listener of the copy's own, bound to the copy, instead of sharing the model's.
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Written directly, as setFollowRendererSize would resize the widget; the content size and
    // custom size are then taken over exactly as the model has them.
    _followRendererSize = model->_followRendererSize;
    ProtectedNode::setContentSize(model->getContentSize());
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _touchEventTarget = model->_touchEventTarget;
    _touchEventSelector = model->_touchEventSelector;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    // Runs after the common state has been copied, so an override can build on it.
    copyOwnProperties(model);
    for (auto& entry : model->_layoutParameters) {
        // Cloned so that later changes to the copy's parameters do not reach the model.
        setLayoutParameter(entry.second->clone());
    }
    onSizeChanged();
}

Widget* Widget::findNextFocus(FocusDirection direction, Widget* current) {
    // The hook has the first say: if it names a widget, focus moves there at once. In this version
    // that is the only path that moves focus itself; the others just return or delegate.
    if (onNextFocusedWidget) {
        if (Widget* next = onNextFocusedWidget(direction)) {
            moveFocus(this, next);
            return next;
        }
    }
    if (!_focused) {
        if (current == nullptr) {
            return nullptr;
        }
        if (!current->isLayoutWidget()) {
            return current;
        }
    }
    if (Widget* parent = getParentWidget(); parent != nullptr && parent->isLayoutWidget()) {
        return parent->findNextFocus(direction, current);
    }
    if (current != nullptr && current->isLayoutWidget()) {
        return current->findNextFocus(direction, current);
    }
    return current;
}

void Widget::moveFocus(Widget* losing, Widget* gaining) {
    Widget* reallyLosing = nullptr;
    if (losing != nullptr) {
        // If the named widget does not hold focus, the shared pointer tells who does. With A named
        // but B focused, B is the one that loses it.
        reallyLosing = losing->isFocused() ? losing : focusedWidget;
    }
    if (reallyLosing == gaining) {
        return;
    }
    if (gaining != nullptr && gaining->onFocusChanged) {
        gaining->onFocusChanged(reallyLosing, gaining);
    }
    if (reallyLosing != nullptr && reallyLosing->onFocusChanged) {
        reallyLosing->onFocusChanged(reallyLosing, gaining);
    }
    // The event lives on the stack, so listeners may use it only while it is being dispatched.
    EventFocus event(reallyLosing, gaining);
    if (auto* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchEvent(&event);
    }
}

Widget* Widget::getFocusedWidget() { return focusedWidget; }

// The anchor's share of the width lies left of the position: x = 100, anchor 0.5 and width 60 give
// 70 here and 130 for the right edge. Scale is not counted.
float Widget::getLeftEdge() const { return getPosition().x - getAnchorPoint().x * getContentSize().width; }

float Widget::getBottomEdge() const { return getPosition().y - getAnchorPoint().y * getContentSize().height; }

float Widget::getRightEdge() const { return getLeftEdge() + getContentSize().width; }

float Widget::getTopEdge() const { return getBottomEdge() + getContentSize().height; }

}  // namespace engine::ui

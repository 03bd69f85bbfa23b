/*
 * Declares the base that widgets build on, with virtual hooks through which a subclass supplies
 * its renderer, its looks and its copying. Sizes exist in three forms: the node's content size,
 * the custom size that was asked for, and fractions of the parent, which layoutInParent reconciles
 * whenever the widget enters or its parent widget's size changes. Touches arrive through a
 * listener that exists only while touch is enabled, and go out to the parent widget and to the
 * callbacks. Objects come from create or clone, since the constructor is protected.
 */
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/EventListenerTouch.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/widgets/LayoutParameter.h"

namespace engine {
class Touch;
class Event;
}  // namespace engine

namespace engine::ui {

// Lets code ask for the current layout parameter without depending on Widget.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

// Base of the layout widgets: an enabled state, a pressed look, single-touch
// handling that respects clipping ancestors, sizes and positions that may be
// fractions of the parent, layout parameters, focus moves and deep copies.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class FocusDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class SizeType { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionType { ABSOLUTE = 0, PERCENT = 1 };
    // NONE is the value before init, which then sets NORMAL. setHighlighted compares against the
    // current style so that a state hook is not run again for a look already shown.
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using SEL_TouchEvent = void (Ref::*)(Ref*, TouchEventType);
    using ccWidgetFocusChangedCallback = std::function<void(Widget*, Widget*)>;
    using ccWidgetNextFocusCallback = std::function<Widget*(FocusDirection)>;

    static Widget* create();
    ~Widget() override;

    // Node operations.
    bool init() override;
    using Node::setPosition;
    void setPosition(const Vec2& position) override;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    std::string getDescription() const override;

    // Widget operations, in table order.
    virtual void setEnabled(bool enabled);
    virtual void setTouchEnabled(bool enabled);
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    virtual void setSize(const Size& size);
    virtual void setSizePercent(const Vec2& percent);
    virtual const Size& getSize() const;
    virtual bool hitTest(const Vec2& worldPoint) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    LayoutParameter* getLayoutParameter() const override;
    // Switching this resizes the node at once but leaves the custom size alone, so turning it off
    // brings the requested size back.
    virtual void setFollowRendererSize(bool follow);
    virtual Node* getRendererNode();
    // A subclass with a real renderer returns that renderer's size; here it is the content size,
    // so following it changes nothing.
    virtual Size getRendererSize() const;
    virtual Widget* findNextFocus(FocusDirection direction, Widget* current);
    virtual void onChildTouch(TouchEventType type, Widget* sender, Touch* touch);
    virtual void onSizeChanged();
    // Called from init, not from the constructor, so a subclass override is reached.
    virtual void initRenderer() {}
    virtual void onNormalState() {}
    virtual void onPressedState() {}
    virtual void onDisabledState() {}
    virtual void sendReleasedEvent();
    virtual void sendCancelledEvent();
    virtual void applyFlipX() {}
    virtual void applyFlipY() {}
    virtual void fitRenderers() {}
    // A subclass must override this to return its own type, or clone and cloneChildrenFrom would
    // build a plain Widget in its place.
    virtual Widget* createBlank();
    virtual void copyOwnProperties(Widget* model) {}
    virtual void cloneChildrenFrom(Widget* model);

    bool isEnabled() const { return _enabled; }
    bool isTouchEnabled() const { return _touchEnabled; }
    bool isBright() const { return _bright; }
    void setBright(bool bright);
    bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool highlighted);
    // Tells whether the last isInsideClippingParents call found a clipping ancestor, not whether
    // the point lay outside it.
    bool isAffectedByClipping() const { return _affectedByClipping; }

    // Moves nothing by itself: the mode is read at the next layoutInParent. The same holds for
    // setPositionType and setPositionPercent.
    void setSizeType(SizeType type) { _sizeType = type; }
    void setPositionType(PositionType type) { _positionType = type; }
    void setPositionPercent(const Vec2& percent) { _positionPercent = percent; }
    const Vec2& getPositionPercent() const { return _positionPercent; }
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    // The target is kept as a plain pointer, so it must outlive the widget or be replaced before
    // it goes.
    void addTouchEventListener(Ref* target, SEL_TouchEvent selector);

    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    // Looks at the direct parent only and is null if that is a plain node, whereas
    // findAncestorWidget climbs past plain nodes.
    Widget* getParentWidget() const;
    Widget* findAncestorWidget() const;
    bool isInsideClippingParents(const Vec2& worldPoint);
    void layoutInParent(const Size& parentSize);

    Widget* clone();
    void copyFrom(Widget* model);

    // Focus.
    void moveFocus(Widget* losing, Widget* gaining);
    static Widget* getFocusedWidget();
    bool isFocused() const { return _focused; }
    // Sets just this widget's flag; moveFocus is what also runs the hooks and sends the event.
    void setFocused(bool focused) { _focused = focused; }
    bool isFocusEnabled() const { return _focusEnabled; }
    // Receives the losing widget, then the gaining one. A replacement takes over the default's
    // work of setting the focus flags and the shared pointer.
    ccWidgetFocusChangedCallback onFocusChanged;
    ccWidgetNextFocusCallback onNextFocusedWidget;

    float getLeftEdge() const;
    float getBottomEdge() const;
    float getRightEdge() const;
    float getTopEdge() const;

protected:
    Widget() = default;

    // A container answers these; a plain widget is neither a layout nor a
    // clipping ancestor.
    virtual bool isLayoutWidget() const { return false; }
    // Counts only together with isLayoutWidget; the clipping search ignores a widget that answers
    // true to just one of the two.
    virtual bool clipsChildren() const { return false; }

    void reportTouchEvent(TouchEventType type);
    // The parent the percentages refer to: the parent widget, else the node parent.
    Node* percentParent() const;
    void updateSizePercentFromCustomSize();

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    bool _affectedByClipping = false;
    bool _followRendererSize = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    // The size last asked for, which may differ from the content size while the renderer is
    // followed.
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    // Whether the latest onTouchBegan landed on the widget; reset at the start of each one.
    bool _hit = false;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::map<int, RefPtr<LayoutParameter>> _layoutParameters;
    // The type set last, which picks the entry that getLayoutParameter() returns; with no entry
    // for it the result is null.
    int _layoutParameterType = 0;
    bool _focused = false;
    bool _focusEnabled = true;
    Ref* _touchEventTarget = nullptr;
    SEL_TouchEvent _touchEventSelector = nullptr;
    ccWidgetTouchCallback _touchEventCallback;
};

}  // namespace engine::ui

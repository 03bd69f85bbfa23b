#pragma once

#include <string>
#include <vector>

#include "engine/actions/ActionTweenDelegate.h"
#include "engine/core/RefPtr.h"
#include "engine/render/CustomCommand.h"
#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchOneByOne;
}

namespace engine::extension {

class ScrollView;

// Told of every scroll and zoom of a view that it is set on.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void onScrolled(ScrollView* view) = 0;
    virtual void onZoomed(ScrollView* view) = 0;
};

// A window (the view) onto a larger container node. One finger drags the
// container, with a rubber-band resistance beyond its limits, coasting after
// release and a short animated settle back inside; two fingers that land
// before the first has moved pinch-zoom; everything outside the view is
// clipped with the scissor test. The view takes touches without swallowing
// them, so buttons under the finger still see them.
//
// The node's own content size is the view size; getContentSize and
// setContentSize speak of the container.
//
// The order of the virtual operations below is part of the interface.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int { HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    // A 200 x 200 view onto a new, empty layer.
    static ScrollView* create();
    // A view of that size onto the container, or onto a new layer when null.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ~ScrollView() override;

    // Sizes the container, then recomputes the bounce limits.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    using Layer::addChild;
    // Every node but the container goes into the container and scrolls with it.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    // Forgets the fingers being followed: off stage the listener hears no
    // more of them, so they would never end.
    void onExit() override;
    bool init() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual void setDirection(Direction direction);
    // A tween action drives the zoom scale through this.
    void updateTweenAction(float value, const std::string& key) override;

    bool initWithViewSize(const Size& viewSize, Node* container);

    // Off forgets every touch being followed.
    void setTouchEnabled(bool enabled);

    Direction getDirection() const { return _direction; }
    Node* getContainer() const { return _container.get(); }
    // Null changes nothing. Otherwise every child of the view goes (with
    // clean-up) and the node becomes the container, placed by its
    // bottom-left corner. The bounce limits are not recomputed.
    void setContainer(Node* container);
    const Size& getViewSize() const { return _viewSize; }
    // The visible area; also the node's own content size.
    void setViewSize(const Size& size);

    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }

    // The container's position. Without bounces the offset is clamped to
    // [minContainerOffset, (0, 0)]; animated moves take 0.15 s.
    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    // The lowest container position that still fills the view.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return Vec2(0.0f, 0.0f); }
    void updateBounceLimits();
    const Vec2& getBounceMaxLimit() const { return _maxInset; }
    const Vec2& getBounceMinLimit() const { return _minInset; }

    float getZoomScale() const;
    void setZoomScale(float scale);
    void setMinScale(float scale) { _minScale = scale; }
    void setMaxScale(float scale) { _maxScale = scale; }

    // Moves the container back inside its limits when it lies outside.
    void settleContainer(bool animated);
    // One frame of coasting after a release.
    void decelerateStep(float dt);
    void stepAnimatedScroll(float dt);
    void finishAnimatedScroll(Node* node);

    // The view's rectangle in world space (scale and flips, no rotation).
    Rect viewRectInWorld() const;

    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    std::size_t getTouchCount() const { return _touches.size(); }

    // A finger travel of less than this is not yet a drag.
    static constexpr float MOVE_THRESHOLD_INCHES = 7.0f / 160.0f;
    // The distance in inches on a screen of that density and design scale;
    // a density of 0 or less (unknown) counts as 160 dots per inch.
    static float pointsToInches(float distance, float scaleX, float scaleY, int dpi);

protected:
    ScrollView() = default;

    void beginClip();
    void endClip();
    bool follows(const Touch* touch) const;
    void forget(Touch* touch);

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    RefPtr<Node> _container;  // also a child
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = true;
    bool _clippingToBounds = true;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    std::vector<Touch*> _touches;  // each retained while followed
    Size _viewSize;
    float _minScale = 1.0f;
    float _maxScale = 1.0f;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

}  // namespace engine::extension

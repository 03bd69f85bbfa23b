/*
 * Shows a window onto a container node that moves and scales inside it, with drawing clipped to
 * the window. One finger drags the container through setContentOffset and two scale it through
 * setZoomScale; lifting a dragging finger starts decelerateStep, which coasts and then has
 * settleContainer bring the content back within its limits. _touches holds the fingers being
 * followed, while _dragging and _touchMoved tell a drag from a pinch or a tap. The offset and zoom
 * methods read _container unchecked, so initWithViewSize must have succeeded first.
 */
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Device.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/Touch.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine::extension {

namespace {

constexpr float kRubberBand = 0.35f;        // share of the finger's travel past a limit
constexpr float kDeceleration = 0.95f;      // coasting speed kept per frame
constexpr float kStopSpeed = 1.0f;          // points per frame below which coasting ends
constexpr float kBounceShare = 0.2f;        // how far past the edges, as a share of the view
constexpr float kAnimatedDuration = 0.15f;  // seconds of an animated offset
constexpr std::size_t kMaxTouches = 3;
constexpr int kFallbackDPI = 160;

bool movesHorizontally(ScrollView::Direction d) {
    return d == ScrollView::Direction::HORIZONTAL || d == ScrollView::Direction::BOTH;
}
bool movesVertically(ScrollView::Direction d) {
    return d == ScrollView::Direction::VERTICAL || d == ScrollView::Direction::BOTH;
}

}  // namespace

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->initWithViewSize(viewSize, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// Each entry in _touches carries one retain from onTouchBegan, given back in forget, onExit,
// setTouchEnabled(false) or here.
ScrollView::~ScrollView() {
    for (Touch* touch : _touches) touch->release();
}

bool ScrollView::init() { return initWithViewSize(Size(200.0f, 200.0f), nullptr); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;

    if (container == nullptr) {
        container = Layer::create();
        if (container == nullptr) return false;
    }
    // Anchored at the lower left, the container's position is the scroll offset itself and scaling
    // grows it up and to the right. minContainerOffset relies on both.
    container->setIgnoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2(0.0f, 0.0f));
    _container = container;

    setViewSize(viewSize);
    setTouchEnabled(true);
    _touches.reserve(5);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(0.0f, 0.0f);
    _touchLength = 0.0f;
    Layer::addChild(_container.get());
    // Equal limits make setZoomScale clamp to 1, so pinching changes nothing until the range is
    // widened.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setTouchEnabled(bool enabled) {
    if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
    _touchEnabled = enabled;
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Not swallowing: a button inside the view still sees the touch.
        listener->setSwallowTouches(false);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _touchListener = listener;
    } else {
        // With the listener gone, the end of these touches is not reported here, so they are
        // dropped now.
        _dragging = false;
        _touchMoved = false;
        for (Touch* touch : _touches) touch->release();
        _touches.clear();
    }
}

void ScrollView::onExit() {
    for (Touch* touch : _touches) touch->release();
    _touches.clear();
    _dragging = false;
    _touchMoved = false;
    Layer::onExit();
}

void ScrollView::setViewSize(const Size& size) {
    _viewSize = size;
    Layer::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    if (container == nullptr) return;
    RefPtr<Node> held(container);  // it may be a child that the next line removes
    // Nodes added through addChild live in the old container and leave with it.
    removeAllChildrenWithCleanup(true);
    _container = std::move(held);
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    Layer::addChild(_container.get());
    setViewSize(_viewSize);
}

void ScrollView::setContentSize(const Size& size) {
    if (_container == nullptr) return;
    _container->setContentSize(size);
    updateBounceLimits();
}

const Size& ScrollView::getContentSize() const { return _container ? _container->getContentSize() : _contentSize; }

// Children go into the container so that they scroll. The container itself must go to the base
// class, or it would be added to itself.
void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_container && child != _container) {
        _container->addChild(child, localZOrder, tag);
    } else {
        Layer::addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_container && child != _container) {
        _container->addChild(child, localZOrder, name);
    } else {
        Layer::addChild(child, localZOrder, name);
    }
}

void ScrollView::setDirection(Direction direction) { _direction = direction; }

void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

// --- offsets and limits ---

Vec2 ScrollView::minContainerOffset() const {
    // At this offset the content's right and top edges meet the view's. A view 200 wide over
    // content 500 wide gives -300 at scale 1; content 100 wide gives +100, so the minimum can
    // exceed 0.
    return Vec2(_viewSize.width - _container->getContentSize().width * _container->getScaleX(),
                _viewSize.height - _container->getContentSize().height * _container->getScaleY());
}

void ScrollView::updateBounceLimits() {
    if (_container == nullptr) return;
    // For a view 200 wide the margin is 40, so a minimum offset of -300 gives a bounce limit of
    // -340.
    const Vec2 margin(_viewSize.width * kBounceShare, _viewSize.height * kBounceShare);
    _maxInset = maxContainerOffset() + margin;
    _minInset = minContainerOffset() - margin;
}

Vec2 ScrollView::getContentOffset() const { return _container->getPosition(); }

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedDuration);
        return;
    }
    Vec2 clamped = offset;
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        clamped.x = std::max(minOffset.x, std::min(0.0f, clamped.x));
        clamped.y = std::max(minOffset.y, std::min(0.0f, clamped.y));
    }
    _container->setPosition(clamped);
    if (_delegate) _delegate->onScrolled(this);
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    auto* move = MoveTo::create(seconds, offset);
    // MoveTo moves the container without passing through setContentOffset, which would tell the
    // delegate. stepAnimatedScroll therefore reports each frame beside it, and
    // finishAnimatedScroll stops that and reports the final position.
    auto* finish = CallFuncN::create([this](Node* node) { finishAnimatedScroll(node); });
    _container->runAction(Sequence::create(move, finish, nullptr));
    schedule(ENGINE_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
}

void ScrollView::stepAnimatedScroll(float) {
    if (_dragging) {
        unschedule(ENGINE_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
        return;
    }
    if (_delegate) _delegate->onScrolled(this);
}

void ScrollView::finishAnimatedScroll(Node*) {
    unschedule(ENGINE_SCHEDULE_SELECTOR(ScrollView::stepAnimatedScroll));
    if (_delegate) _delegate->onScrolled(this);
}

void ScrollView::settleContainer(bool animated) {
    // For content of 100 in a view of 200 the minimum, 100, lies above a maximum of 0, so the
    // clamp applied last decides: x becomes min(max(x, 100), 0) = 0, and y becomes max(min(y, 0),
    // 100) = 100.
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 p = _container->getPosition();
    float x = p.x;
    float y = p.y;
    // The orders differ on purpose: a container narrower than the view
    // settles at x = 0, one lower than the view with its top at the top.
    if (movesHorizontally(_direction)) x = std::min(std::max(p.x, minOffset.x), maxOffset.x);
    if (movesVertically(_direction)) y = std::max(std::min(p.y, maxOffset.y), minOffset.y);
    if (x != p.x || y != p.y) setContentOffset(Vec2(x, y), animated);
}

void ScrollView::decelerateStep(float) {
    // onTouchBegan sets _dragging, so a new finger catches the coasting content.
    if (_dragging) {
        unschedule(ENGINE_SCHEDULE_SELECTOR(ScrollView::decelerateStep));
        return;
    }
    // _scrollDistance is the speed in points per frame. Starting at 20, away from the limits, it
    // first falls to 1 or less after 59 steps, having moved the content about 381 points.
    _container->setPosition(_container->getPosition() + _scrollDistance);

    Vec2 maxLimit = maxContainerOffset();
    Vec2 minLimit = minContainerOffset();
    if (_bounceable) {
        maxLimit = _maxInset;
        minLimit = _minInset;
    }
    const float x = _container->getPositionX();
    const float y = _container->getPositionY();
    _scrollDistance = _scrollDistance * kDeceleration;
    // Sets the position again through setContentOffset for its clamping and its report to the
    // delegate.
    setContentOffset(Vec2(x, y));

    if ((std::fabs(_scrollDistance.x) <= kStopSpeed && std::fabs(_scrollDistance.y) <= kStopSpeed) || y >= maxLimit.y ||
        y <= minLimit.y || x >= maxLimit.x || x <= minLimit.x) {
        // Slowing down on both axes, or reaching a limit on either, ends the coast.
        unschedule(ENGINE_SCHEDULE_SELECTOR(ScrollView::decelerateStep));
        settleContainer(true);
    }
}

// --- zoom ---

float ScrollView::getZoomScale() const { return _container->getScale(); }

void ScrollView::setZoomScale(float scale) {
    if (_container->getScale() == scale) return;
    // The point that stays put: the view's middle, or between the fingers.
    const Vec2 centre = _touchLength == 0.0f
                            ? convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f))
                            : convertToWorldSpace(_touchPoint);
    // Remembers which content point lies under centre so the offset can be corrected after
    // scaling. In an unscaled 200 by 200 view at the world's origin, going from scale 1 to 2 at
    // offset (0, 0) sends the point (100, 100) to (200, 200); moving the container by -100 on each
    // axis brings it back.
    const Vec2 oldCentre = _container->convertToNodeSpace(centre);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCentre = _container->convertToWorldSpace(oldCentre);
    if (_delegate) _delegate->onZoomed(this);
    setContentOffset(_container->getPosition() + (centre - newCentre));
}

// --- touches ---

float ScrollView::pointsToInches(float distance, float scaleX, float scaleY, int dpi) {
    // The replacement also avoids dividing by zero. At a scale of 2, 8 points count as 16 pixels:
    // 0.05 inches at 320 dpi, 0.1 with the fallback.
    const int density = dpi > 0 ? dpi : kFallbackDPI;
    return std::fabs(distance * ((scaleX + scaleY) / 2.0f) / static_cast<float>(density));
}

Rect ScrollView::viewRectInWorld() const {
    Vec2 origin = convertToWorldSpace(Vec2(0.0f, 0.0f));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (const Node* p = getParent(); p != nullptr; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A mirrored view extends to the left of its origin. With scaleX = -1, width 200 and origin.x
    // = 300, the rectangle runs from 100 to 300 and its width stays positive.
    if (scaleX < 0.0f) {
        origin.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        origin.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

bool ScrollView::follows(const Touch* touch) const {
    return std::find(_touches.begin(), _touches.end(), touch) != _touches.end();
}

// The release may free the touch, so callers must not use it afterwards. An unknown touch is
// ignored, which keeps retains and releases paired.
void ScrollView::forget(Touch* touch) {
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end()) return;
    _touches.erase(it);
    touch->release();
    // _touchMoved has to be cleared with the last finger, as onTouchBegan refuses touches while it
    // is set.
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!isVisible() || _touches.size() >= kMaxTouches || _touchMoved) return false;
    if (!viewRectInWorld().containsPoint(touch->getLocation())) return false;

    if (!follows(touch)) {
        touch->retain();
        _touches.push_back(touch);
    }
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        // Drops the speed left from an earlier drag. The zero _touchLength below tells
        // setZoomScale that there is no pinch, so it scales about the view's middle.
        _scrollDistance = Vec2(0.0f, 0.0f);
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint = (convertTouchToNodeSpace(_touches[0]) + convertTouchToNodeSpace(_touches[1])) * 0.5f;
        _touchLength =
            (_container->convertTouchToNodeSpace(_touches[0]) - _container->convertTouchToNodeSpace(_touches[1]))
                .length();
        // Two touches with _dragging false is how onTouchMoved recognises a pinch. The flag stays
        // false when one finger lifts, so the other does not start scrolling.
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!isVisible() || !follows(touch)) return;

    if (_touches.size() == 2 && !_dragging) {
        // Two fingers that landed on one point give no distance to scale by.
        if (_touchLength == 0.0f) return;
        const float length =
            (_container->convertTouchToNodeSpace(_touches[0]) - _container->convertTouchToNodeSpace(_touches[1]))
                .length();
        // The lengths are in the container's space, hence the factor of the current scale. Fingers
        // 100 apart at scale 1 set _touchLength to 100; at 150 apart the scale becomes 1.5. At 180
        // apart they then measure 120, and 1.5 * 120 / 100 = 1.8, limits permitting.
        setZoomScale(_container->getScale() * length / _touchLength);
        return;
    }
    if (_touches.size() != 1 || !_dragging) return;

    const Vec2 newPoint = convertTouchToNodeSpace(touch);
    Vec2 move = newPoint - _touchPoint;
    // Only travel along the scroll direction counts towards the threshold, so a sideways swipe
    // over a vertical view starts no drag.
    float distance = 0.0f;
    switch (_direction) {
        case Direction::VERTICAL: distance = move.y; break;
        case Direction::HORIZONTAL: distance = move.x; break;
        case Direction::BOTH: distance = move.length(); break;
    }

    const Vec2 position = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    // Past an edge, 10 points of finger travel move the content 3.5. The test uses the position
    // before this move.
    if (movesVertically(_direction) && (position.y < minOffset.y || position.y > 0.0f)) move.y *= kRubberBand;
    if (movesHorizontally(_direction) && (position.x < minOffset.x || position.x > 0.0f)) move.x *= kRubberBand;

    if (!_touchMoved) {
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        if (GLViewProtocol* view = Director::getInstance()->getOpenGLView()) {
            scaleX = view->getScaleX();
            scaleY = view->getScaleY();
        }
        // _touchPoint is left alone on this return, so small moves add up until they pass the
        // threshold.
        if (pointsToInches(distance, scaleX, scaleY, Device::getDPI()) < MOVE_THRESHOLD_INCHES) return;
        // The move that passes the threshold only starts the drag, so the
        // content does not jump by the threshold's length.
        move = Vec2(0.0f, 0.0f);
    }
    _touchPoint = newPoint;
    _touchMoved = true;

    switch (_direction) {
        case Direction::VERTICAL: move = Vec2(0.0f, move.y); break;
        case Direction::HORIZONTAL: move = Vec2(move.x, 0.0f); break;
        case Direction::BOTH: break;
    }
    _scrollDistance = move;
    setContentOffset(position + move);
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    // The touch is forgotten even while the view is hidden: a stale entry
    // would block every later touch and point at a finished touch.
    if (!follows(touch)) return;
    // Tested before forget, which clears _touchMoved. It also clears _dragging, without which the
    // first decelerateStep would stop at once.
    if (isVisible() && _touches.size() == 1 && _touchMoved) {
        schedule(ENGINE_SCHEDULE_SELECTOR(ScrollView::decelerateStep));
    }
    forget(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event*) { forget(touch); }

// --- drawing ---

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // Walks the children itself so that clip commands can be queued on both sides of them.
    // beginClip and endClip run when the renderer executes those commands, not here. This return
    // must stay ahead of pushMatrix, which popMatrix balances at the end.
    if (!isVisible()) return;

    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this] { beginClip(); };
    _beforeDrawCommand.describe = [this](FrameSignature& signature) {
        signature.add(_clippingToBounds);
        if (_clippingToBounds) signature.add(viewRectInWorld());
    };
    renderer->addCommand(&_beforeDrawCommand);

    if (_children.empty()) {
        draw(renderer, _modelViewTransform, flags);
    } else {
        // Sorting puts negative z orders first. They go before the view's own draw, and the second
        // loop continues from the same index.
        sortAllChildren();
        std::size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }

    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this] { endClip(); };
    _afterDrawCommand.describe = [this](FrameSignature& signature) { signature.add(_clippingToBounds); };
    renderer->addCommand(&_afterDrawCommand);

    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void ScrollView::beginClip() {
    if (!_clippingToBounds) return;
    GLViewProtocol* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr) return;
    // Tells endClip how to undo the clip. It is reset each time, because an outer clip may have
    // gone since the last frame.
    _scissorRestored = false;
    const Rect frame = viewRectInWorld();
    if (glView->isScissorEnabled()) {
        // Inside another clipped view: clip to both, and put the outer box
        // back at the end.
        _scissorRestored = true;
        _parentScissorRect = glView->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            // Takes the overlap: a frame from x = 50 to 250 inside an outer box from 0 to 200 is
            // clipped to start at 50 with a width of 150.
            const float x = std::max(frame.getMinX(), _parentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), _parentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
            glView->setScissorInPoints(x, y, xx - x, yy - y);
        } else {
            // Outside the outer box (or the part of the window the frame
            // draws): nothing of the view shows.
            glView->setScissorInPoints(frame.origin.x, frame.origin.y, 0.0f, 0.0f);
        }
    } else {
        glView->enableScissor();
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::endClip() {
    if (!_clippingToBounds) return;
    GLViewProtocol* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr) return;
    // The outer view may still have children to draw, so its box comes back; disabling the scissor
    // would leave them unclipped.
    if (_scissorRestored) {
        glView->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                   _parentScissorRect.size.width, _parentScissorRect.size.height);
    } else {
        glView->disableScissor();
    }
}

}  // namespace engine::extension

/*
 * Arranges child widgets, paints an optional colour and picture behind them, clips drawing to its
 * rectangle and moves focus among its children. Changes to children or size mark the layout stale,
 * and visit() then runs the layout manager before drawing unclipped, through the stencil buffer or
 * through a scissor rectangle. Both clipping paths queue callbacks around the children that change
 * GL state and later put it back, so their order matters. A focus search enters at findNextFocus
 * and goes down into children, along the layout's axis or up to the parent, with _focusPassing
 * marking the layout that is being handed the focus.
 */
#include "engine/widgets/Layout.h"

#include <cfloat>
#include <cmath>

#include "engine/core/GLViewProtocol.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/sprites/DrawNode.h"
#include "engine/sprites/PrimitiveDrawing.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/Scale9Sprite.h"

namespace engine::ui {

namespace {

// Code that makes nodes by class name can make a layout.
Ref* createLayoutByName() { return Layout::create(); }
const ObjectFactory::TypeInfo layoutTypeInfo("Layout", createLayoutByName);

// The colour sits below the picture, and both sit below children with a z order of 0 or more.
constexpr int kBackgroundColorZ = -2;
constexpr int kBackgroundImageZ = -1;
constexpr int kBackgroundTag = -1;

// Focus searches bounce between a layout, its parent and its children; a
// tree built in an unlucky shape must not recurse without end.
constexpr int kMaxFocusDepth = 64;
// Shared by the layouts of a search, since one search passes through many of them; findNextFocus
// raises and lowers it in pairs.
int focusDepth = 0;

// The nesting level of the stencil layout being drawn, -1 when there is none. It changes while the
// queued stencil callbacks run, not while nodes are visited.
int stencilLayer = -1;

Layout* asLayout(Node* node) { return dynamic_cast<Layout*>(node); }

// A Layout is itself a Widget, so the first cast alone would also accept containers.
bool isPlainWidget(Node* node) { return dynamic_cast<Widget*>(node) != nullptr && asLayout(node) == nullptr; }

Size accumulatedSize(Layout* layout);

// A layout is measured by what its children add up to instead of by its own content size, which
// init() sets to zero and which may say nothing about where the children are.
Vec2 worldCentre(Widget* widget) {
    Size size = widget->getContentSize();
    if (Layout* layout = asLayout(widget)) {
        size = accumulatedSize(layout);
    }
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Sums the children's sizes, recursing into nested layouts, then turns the sum across the layout's
// axis into an average. The sum along the axis is kept, because children in a row or column add up
// only in that direction.
Size accumulatedSize(Layout* layout) {
    Size total;
    int widgetCount = 0;
    for (Node* child : layout->getChildren()) {
        if (Layout* inner = asLayout(child)) {
            const Size size = accumulatedSize(inner);
            total.width += size.width;
            total.height += size.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                margin = parameter->getMargin();
            }
            const Size size = widget->getContentSize();
            // Half of the two margins is added: a widget 100 wide with margins 10 and 20 counts as
            // 100 + 15 = 115.
            total.width += size.width + (margin.left + margin.right) * 0.5f;
            total.height += size.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    if (widgetCount > 0) {
        const float count = static_cast<float>(widgetCount);
        if (layout->getLayoutType() == Layout::Type::VERTICAL) {
            // This leaves total / count. Three widgets 90, 120 and 150 wide in a vertical layout
            // total 360, and 360 - 2 * 360 / 3 gives 120.
            total.width -= (count - 1.0f) * total.width / count;
        } else if (layout->getLayoutType() == Layout::Type::HORIZONTAL) {
            total.height -= (count - 1.0f) * total.height / count;
        }
    }
    return total;
}

// Searches in child order and goes down into a nested layout before looking at the sibling after
// it. Returns null when the subtree holds no widget other than layouts.
Widget* firstPlainWidgetDepthFirst(Node* node) {
    for (Node* child : node->getChildren()) {
        if (isPlainWidget(child)) {
            return static_cast<Widget*>(child);
        }
        if (Layout* layout = asLayout(child)) {
            if (Widget* found = firstPlainWidgetDepthFirst(layout)) {
                return found;
            }
        }
    }
    return nullptr;
}

// True when no linear container above the widget has a further child in this direction. Along the
// parent's axis the widget must be the first or last child and the parent must be at an edge too;
// across the axis just the parent's place counts. For example, the last child of a row inside a
// column is at the right edge if the column is. A parent that is not a Layout ends the climb with
// true, a non-linear layout ends it with false.
bool isAtContainerEdge(Widget* widget, Widget::FocusDirection direction) {
    Layout* parent = asLayout(widget->getParent());
    if (parent == nullptr) {
        return true;
    }
    const auto& siblings = parent->getChildren();
    const bool first = !siblings.empty() && siblings.front() == widget;
    const bool last = !siblings.empty() && siblings.back() == widget;
    using D = Widget::FocusDirection;
    switch (parent->getLayoutType()) {
        case Layout::Type::HORIZONTAL:
            if (direction == D::LEFT) return first && isAtContainerEdge(parent, direction);
            if (direction == D::RIGHT) return last && isAtContainerEdge(parent, direction);
            if (direction == D::UP || direction == D::DOWN) return isAtContainerEdge(parent, direction);
            return false;
        case Layout::Type::VERTICAL:
            if (direction == D::UP) return first && isAtContainerEdge(parent, direction);
            if (direction == D::DOWN) return last && isAtContainerEdge(parent, direction);
            if (direction == D::LEFT || direction == D::RIGHT) return isAtContainerEdge(parent, direction);
            return false;
        default: return false;
    }
}

// Looks for an ancestor that would wrap focus around in this direction, starting at the parent, so
// the widget's own loop setting is not considered. Looping ancestors whose axis does not match are
// passed over, but a looping layout that is not linear ends the search with false.
bool hasLoopingAncestor(Widget* widget, Widget::FocusDirection direction) {
    using D = Widget::FocusDirection;
    for (Layout* parent = asLayout(widget->getParent()); parent != nullptr; parent = asLayout(parent->getParent())) {
        if (!parent->isLoopFocus()) {
            continue;
        }
        const Layout::Type type = parent->getLayoutType();
        if (type == Layout::Type::VERTICAL) {
            if (direction == D::UP || direction == D::DOWN) return true;
        } else if (type == Layout::Type::HORIZONTAL) {
            if (direction == D::LEFT || direction == D::RIGHT) return true;
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

Layout* Layout::create() {
    auto* layout = new Layout();
    if (layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Layout::~Layout() = default;

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    setFollowRendererSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The starting choice for passing focus down. chooseChildSearch replaces it whenever some
    // widget holds the focus, so this one serves while no widget is focused.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const { return "Layout"; }

int Layout::currentStencilLayer() { return stencilLayer; }

// Children and layout.

void Layout::afterAddingChild(Node* /*child*/) { _layoutDirty = true; }

// The shorter overloads forward to the one with z order and tag, so the layout parameter and the
// dirty flag are handled in one place. Null goes straight to the base class, because the child's
// own z order and tag cannot be read from it.
void Layout::addChild(Node* child) {
    if (child == nullptr) {
        Widget::addChild(child);
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        Widget::addChild(child, localZOrder);
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // The parameter is put in place before the child joins, so a layout pass finds one of the
        // right kind for the current layout type.
        ensureChildParameter(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    afterAddingChild(child);
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        ensureChildParameter(widget);
    }
    Widget::addChild(child, localZOrder, name);
    afterAddingChild(child);
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _layoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _layoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _layoutDirty = true;
}

// Gives the widget a parameter of the kind the current layout type reads. The cast yields null
// both for a missing parameter and for one of another kind, so either is replaced by a fresh one,
// and margins held by the old parameter are not carried over. Other layout types leave the
// widget's parameter alone.
void Layout::ensureChildParameter(Widget* widget) {
    LayoutParameter* current = widget->getLayoutParameter();
    switch (_layoutType) {
        case Type::RELATIVE:
            if (dynamic_cast<RelativeLayoutParameter*>(current) == nullptr) {
                widget->setLayoutParameter(RelativeLayoutParameter::create());
            }
            break;
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            if (dynamic_cast<LinearLayoutParameter*>(current) == nullptr) {
                widget->setLayoutParameter(LinearLayoutParameter::create());
            }
            break;
        default: break;
    }
}

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children added under the former type may hold the wrong kind of parameter, so each widget is
    // checked again before the next layout pass.
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            ensureChildParameter(widget);
        }
    }
    _layoutDirty = true;
}

// Null means that no manager applies to this type, and applyLayout then leaves the children where
// they are.
LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
        case Type::VERTICAL: return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL: return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE: return RelativeLayoutManager::create();
        default: return nullptr;
    }
}

void Layout::applyLayout() {
    if (!_layoutDirty) {
        return;
    }
    if (LayoutManager* manager = createLayoutManager()) {
        manager->applyLayout(this);
    }
    // Cleared after the manager has run, so a flag raised by the pass itself does not cause
    // another pass on the next visit.
    _layoutDirty = false;
}

Size Layout::getLayoutAreaSize() const { return getContentSize(); }

const Vector<Node*>& Layout::getLayoutChildren() const { return getChildren(); }

// Whatever was derived from the old size is brought up to date here: the stencil polygon, the clip
// rectangle, the child layout and the backgrounds. A nine-slice picture is stretched to the new
// size, while a plain sprite keeps its size and is just centred again.
void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    setStencilClippingSize();
    _layoutDirty = true;
    _clippingRectDirty = true;
    const Size& size = getContentSize();
    if (_backgroundImage != nullptr) {
        _backgroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
        if (_backgroundScale9Enabled) {
            if (auto* nine = dynamic_cast<extension::Scale9Sprite*>(_backgroundImage)) {
                nine->setPreferredSize(size);
            }
        }
    }
    if (_colorLayer != nullptr) {
        _colorLayer->setContentSize(size);
    }
    if (_gradientLayer != nullptr) {
        _gradientLayer->setContentSize(size);
    }
}

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil node is held in a member and not added as a child, so enter and exit have to be
    // forwarded to it by hand.
    if (_clippingStencil != nullptr) {
        _clippingStencil->onEnter();
    }
    // The layout may have entered under another parent, which can change both its world position
    // and the ancestor that clips it.
    _clippingRectDirty = true;
    _layoutDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil != nullptr) {
        _clippingStencil->onExit();
    }
}

// Drawing and clipping.

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!isVisible()) {
        return;
    }
    // Sizes and child positions are settled before anything is queued for drawing, so the frame
    // shows the new arrangement and not the previous one.
    fitRenderers();
    applyLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    } else {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    }
}

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    // The flag is set before the stencil is built, because setStencilClippingSize returns early
    // while clipping is off. Scissor clipping needs no node, so for that type the flag is the
    // whole change.
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (_clippingEnabled) {
        _clippingStencil = DrawNode::create();
        // A layout that is already running will get no further onEnter for now, so the new stencil
        // node is entered here. Otherwise the layout's own onEnter does it later.
        if (isRunning()) {
            _clippingStencil->onEnter();
        }
        setStencilClippingSize();
    } else if (_clippingStencil != nullptr) {
        if (isRunning()) {
            _clippingStencil->onExit();
        }
        _clippingStencil.reset();
    }
}

// Clipping is switched off under the old type and on again under the new one, so that
// setClippingEnabled drops or creates the stencil node. Changing the type alone would leave
// STENCIL without a shape, or keep one that SCISSOR does not use.
void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    const bool wasEnabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(wasEnabled);
}

void Layout::setStencilClippingSize() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) {
        return;
    }
    const Size& size = getContentSize();
    const Vec2 corners[4] = {Vec2(0, 0), Vec2(size.width, 0), Vec2(size.width, size.height), Vec2(0, size.height)};
    // The colour never reaches the screen: the shape is drawn while the stencil function is
    // GL_NEVER, so its fragments change stencil bits and nothing else.
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(corners, 4, green, 0.0f, green);
}

// Queues, in this order, the callback that prepares the stencil, the stencil shape, the callback
// that starts testing against it, the children, and the callback that restores GL. The group keeps
// these commands together, and each push here needs its matching pop at the end. The callbacks
// capture this and do their GL work when the renderer runs the queue.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    const float z = getGlobalZOrder();
    _groupCommand.init(z);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueId());

    _beforeVisitStencil.init(z);
    _beforeVisitStencil.func = [this] { onBeforeVisitStencil(); };
    // The stencil steps read no state of their own: the shape is the
    // stencil node's draw, the bits follow from the commands' order.
    _beforeVisitStencil.describe = [](FrameSignature&) {};
    renderer->addCommand(&_beforeVisitStencil);
    // The node is drawn with this layout's own transform, so the polygon, given in local
    // coordinates from (0, 0) to the content size, covers the layout wherever it is moved, scaled
    // or turned.
    if (_clippingStencil != nullptr) {
        _clippingStencil->visit(renderer, _modelViewTransform, flags);
    }
    _afterDrawStencil.init(z);
    _afterDrawStencil.func = [this] { onAfterDrawStencil(); };
    _afterDrawStencil.describe = [](FrameSignature&) {};
    renderer->addCommand(&_afterDrawStencil);

    visitInDrawOrder(renderer, flags);

    _afterVisitStencil.init(z);
    _afterVisitStencil.func = [this] { onAfterVisitStencil(); };
    _afterVisitStencil.describe = [](FrameSignature&) {};
    renderer->addCommand(&_afterVisitStencil);

    renderer->popGroup();
    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Layout::onBeforeVisitStencil() {
    // Every nested stencil layout takes one stencil bit of its own. The outermost is layer 0 with
    // bit 1 and mask 1; the third level is layer 2 with bit 4 and mask 4 | 3 = 7, so its content
    // must lie inside its own shape and those of both layouts around it.
    ++stencilLayer;
    const GLuint bit = stencilLayer < 32 ? (1u << stencilLayer) : 0u;
    _maskLayerBits = bit | (bit - 1u);
    if (bit == 0u) {
        _maskLayerBits = ~0u;
    }

    GLint value = 0;
    // The state found here may belong to an enclosing stencil layout. It is saved in full so that
    // onAfterVisitStencil can hand it back and later siblings stay clipped by that outer shape.
    _savedStencilTest = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _savedStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _savedStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_savedStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _savedStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _savedStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _savedStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _savedStencilPassDepthPass = static_cast<GLenum>(value);

    glEnable(GL_STENCIL_TEST);
    // Writes are limited to this layer's bit, so clearing it and drawing the shape cannot disturb
    // the bits of the enclosing layers.
    glStencilMask(bit);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_savedDepthWriteMask);
    // Neither the clearing rectangle nor the shape may write depth, or content drawn afterwards
    // could fail the depth test against them. onAfterDrawStencil restores the setting.
    glDepthMask(GL_FALSE);

    // Clear this layer's bit over the whole screen.
    glStencilFunc(GL_NEVER, static_cast<GLint>(bit), bit);
    // With GL_NEVER every fragment fails the test, and the fail operation then zeroes the bit
    // without touching the colour buffer.
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    Director* director = Director::getInstance();
    // With both matrices set to identity, the rectangle from (-1, -1) to (1, 1) spans the whole of
    // clip space, whatever camera or node transform was in force. Both pushes are undone straight
    // after the draw.
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    PrimitiveDrawing::drawSolidRect(Vec2(-1, -1), Vec2(1, 1), Color4F(1, 1, 1, 1));
    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);

    // The stencil shape drawn next writes the bit.
    glStencilFunc(GL_NEVER, static_cast<GLint>(bit), bit);
    // Fragments still fail, but failing now stores the reference value, so the bit becomes 1
    // exactly where the shape is drawn.
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

// Switches from writing the shape to testing against it. Children pass just where the bits of this
// layer and of every layer below it are set, and GL_KEEP stops their drawing from altering the
// mask.
void Layout::onAfterDrawStencil() {
    glDepthMask(_savedDepthWriteMask);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_maskLayerBits), _maskLayerBits);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Restores what onBeforeVisitStencil saved, apart from the depth mask, which is already back. The
// layer counter drops last, so the next sibling layout reuses the same bit after clearing it.
void Layout::onAfterVisitStencil() {
    glStencilFunc(_savedStencilFunc, _savedStencilRef, _savedStencilValueMask);
    glStencilOp(_savedStencilFail, _savedStencilPassDepthFail, _savedStencilPassDepthPass);
    glStencilMask(_savedStencilWriteMask);
    if (!_savedStencilTest) {
        glDisable(GL_STENCIL_TEST);
    }
    --stencilLayer;
}

// Surrounds the ordinary visit with two queued callbacks. The first one describes the clip
// rectangle to the frame signature, because its effect depends on that rectangle as well as on its
// place in the queue.
void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    const float z = getGlobalZOrder();
    _beforeVisitScissor.init(z);
    _beforeVisitScissor.func = [this] { onBeforeVisitScissor(); };
    _beforeVisitScissor.describe = [this](FrameSignature& signature) { signature.add(computeClippingRect()); };
    renderer->addCommand(&_beforeVisitScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitScissor.init(z);
    _afterVisitScissor.func = [this] { onAfterVisitScissor(); };
    _afterVisitScissor.describe = [](FrameSignature&) {};
    renderer->addCommand(&_afterVisitScissor);
}

void Layout::onBeforeVisitScissor() {
    const Rect& clip = computeClippingRect();
    GLViewProtocol* view = Director::getInstance()->getOpenGLView();
    // An enclosing clip (another layout, a scroll view) is put back after
    // this layout's children, so the siblings drawn after it stay clipped.
    _scissorWasEnabled = view != nullptr && view->isScissorEnabled();
    if (_scissorWasEnabled) {
        _savedScissorRect = view->getScissorRect();
    }
    if (view != nullptr) {
        view->enableScissor();
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    } else {
        glEnable(GL_SCISSOR_TEST);
    }
}

// Puts back the enclosing scissor rectangle if there was one, otherwise turns the scissor test
// off. It relies on the values stored by onBeforeVisitScissor, so the two callbacks must run as a
// pair.
void Layout::onAfterVisitScissor() {
    GLViewProtocol* view = Director::getInstance()->getOpenGLView();
    if (_scissorWasEnabled && view != nullptr) {
        view->setScissorInPoints(_savedScissorRect.origin.x, _savedScissorRect.origin.y, _savedScissorRect.size.width,
                                 _savedScissorRect.size.height);
    } else if (view != nullptr) {
        view->disableScissor();
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Works out the clip rectangle in world coordinates and keeps it until _clippingRectDirty is
// raised again. The size is scaled by the a and d terms of the world transform, so the result is
// an axis-aligned rectangle.
const Rect& Layout::computeClippingRect() {
    if (!_clippingRectDirty) {
        return _clippingRect;
    }
    const Vec2 world = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float width = getContentSize().width * t.a;
    const float height = getContentSize().height * t.d;
    const Vec2 anchor = getAnchorPoint();

    // Looked up afresh every time: after re-parenting, a clipping parent
    // found earlier may be gone.
    _clippingParent = nullptr;
    // The nearest clipping layout is enough, because its own rectangle has already been cut down
    // by the clipping layouts above it.
    for (Layout* parent = asLayout(getParent()); parent != nullptr; parent = asLayout(parent->getParent())) {
        if (parent->isClippingEnabled()) {
            _clippingParent = parent;
            break;
        }
    }

    float x = world.x - width * anchor.x;
    float y = world.y - height * anchor.y;
    float clipWidth = width;
    float clipHeight = height;
    if (_clippingParent != nullptr) {
        const Rect parentRect = _clippingParent->computeClippingRect();
        // Each side that sticks out of the parent's rectangle is trimmed. With a zero anchor, a
        // layout at x 80 and 100 wide under a parent spanning 100 to 160 has left = -20, giving x
        // 100 and width 80, then right = 20, giving width 60.
        const float left = world.x - parentRect.origin.x;
        if (left < 0.0f) {
            x = parentRect.origin.x;
            clipWidth += left;
        }
        const float right = world.x + width - (parentRect.origin.x + parentRect.size.width);
        if (right > 0.0f) {
            clipWidth -= right;
        }
        const float top = world.y + height - (parentRect.origin.y + parentRect.size.height);
        if (top > 0.0f) {
            clipHeight -= top;
        }
        const float bottom = world.y - parentRect.origin.y;
        if (bottom < 0.0f) {
            y = parentRect.origin.y;
            clipHeight += bottom;
        }
        // A layout wholly outside its parent would come out with a negative size; clamping turns
        // that into an empty rectangle.
        clipWidth = std::max(clipWidth, 0.0f);
        clipHeight = std::max(clipHeight, 0.0f);
    }
    _clippingRect = Rect(x, y, clipWidth, clipHeight);
    _clippingRectDirty = false;
    return _clippingRect;
}

// Background.

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (type == _colorType) {
        return;
    }
    if ((_colorType == BackGroundColorType::GRADIENT || type == BackGroundColorType::NONE) &&
        _gradientLayer != nullptr) {
        removeProtectedChild(_gradientLayer, true);
        _gradientLayer = nullptr;
    }
    if ((_colorType == BackGroundColorType::SOLID || type == BackGroundColorType::NONE) && _colorLayer != nullptr) {
        removeProtectedChild(_colorLayer, true);
        _colorLayer = nullptr;
    }
    // Switching straight between solid and gradient drops the old layer too.
    if (_colorType == BackGroundColorType::GRADIENT && _gradientLayer != nullptr) {
        removeProtectedChild(_gradientLayer, true);
        _gradientLayer = nullptr;
    }
    _colorType = type;
    const Size& size = getContentSize();
    if (type == BackGroundColorType::GRADIENT) {
        _gradientLayer = LayerGradient::create();
        _gradientLayer->setContentSize(size);
        _gradientLayer->setOpacity(_backgroundOpacity);
        _gradientLayer->setStartColor(_gradientStartColor);
        _gradientLayer->setEndColor(_gradientEndColor);
        _gradientLayer->setVector(_gradientVector);
        addProtectedChild(_gradientLayer, kBackgroundColorZ, kBackgroundTag);
    } else if (type == BackGroundColorType::SOLID) {
        _colorLayer = LayerColor::create();
        _colorLayer->setContentSize(size);
        _colorLayer->setOpacity(_backgroundOpacity);
        _colorLayer->setColor(_backgroundColor);
        addProtectedChild(_colorLayer, kBackgroundColorZ, kBackgroundTag);
    }
}

// The value is stored even when there is no solid layer, and setBackGroundColorType applies it
// when it creates one. The opacity, vector and gradient setters below work the same way.
void Layout::setBackGroundColor(const Color3B& color) {
    _backgroundColor = color;
    if (_colorLayer != nullptr) {
        _colorLayer->setColor(color);
    }
}

void Layout::setBackGroundColorOpacity(std::uint8_t opacity) {
    _backgroundOpacity = opacity;
    if (_colorLayer != nullptr) {
        _colorLayer->setOpacity(opacity);
    }
    if (_gradientLayer != nullptr) {
        _gradientLayer->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _gradientVector = vector;
    if (_gradientLayer != nullptr) {
        _gradientLayer->setVector(vector);
    }
}

void Layout::setBackGroundGradientColors(const Color3B& start, const Color3B& end) {
    _gradientStartColor = start;
    _gradientEndColor = end;
    if (_gradientLayer != nullptr) {
        _gradientLayer->setStartColor(start);
        _gradientLayer->setEndColor(end);
    }
}

void Layout::addBackGroundImage() {
    const Size& size = getContentSize();
    if (_backgroundScale9Enabled) {
        auto* nine = extension::Scale9Sprite::create();
        nine->setPreferredSize(size);
        _backgroundImage = nine;
    } else {
        _backgroundImage = Sprite::create();
    }
    addProtectedChild(_backgroundImage, kBackgroundImageZ, kBackgroundTag);
    _backgroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// The file name and resource type are kept, which lets setBackGroundImageScale9Enabled load the
// same picture into a new sprite.
void Layout::removeBackGroundImage() {
    if (_backgroundImage == nullptr) {
        return;
    }
    removeProtectedChild(_backgroundImage, true);
    _backgroundImage = nullptr;
    _backgroundImageTextureSize = Size::ZERO;
}

// An empty name changes nothing, so it does not remove a picture already shown;
// removeBackGroundImage does that.
void Layout::setBackGroundImage(const std::string& name, TextureResType type) {
    if (name.empty()) {
        return;
    }
    if (_backgroundImage == nullptr) {
        addBackGroundImage();
    }
    _backgroundImageFile = name;
    _backgroundImageResourceType = type;
    applyBackGroundImage();
}

void Layout::applyBackGroundImage() {
    if (_backgroundImage == nullptr || _backgroundImageFile.empty()) {
        return;
    }
    const std::string& name = _backgroundImageFile;
    if (auto* nine = dynamic_cast<extension::Scale9Sprite*>(_backgroundImage)) {
        if (_backgroundImageResourceType == TextureResType::PLIST) {
            nine->initWithSpriteFrameName(name);
        } else {
            nine->initWithFile(name);
        }
        // The init calls above set the sprite up anew, so the size and cap insets are applied
        // after them, as are position, colour and opacity further down.
        nine->setPreferredSize(getContentSize());
        nine->setCapInsets(_backgroundImageCapInsets);
    } else if (auto* sprite = dynamic_cast<Sprite*>(_backgroundImage)) {
        if (_backgroundImageResourceType == TextureResType::PLIST) {
            sprite->setSpriteFrame(name);
        } else {
            sprite->setTexture(name);
        }
    }
    _backgroundImageTextureSize = _backgroundImage->getContentSize();
    const Size& size = getContentSize();
    _backgroundImage->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    _backgroundImage->setColor(_backgroundImageColor);
    _backgroundImage->setOpacity(_backgroundImageOpacity);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backgroundImageCapInsets = capInsets;
    if (_backgroundScale9Enabled && _backgroundImage != nullptr) {
        if (auto* nine = dynamic_cast<extension::Scale9Sprite*>(_backgroundImage)) {
            nine->setCapInsets(capInsets);
        }
    }
}

// Plain and nine-slice pictures need different node classes, so the old node is thrown away, one
// of the other kind is made, and the stored file is loaded into it. The flag must change before
// addBackGroundImage, which reads it to choose the class.
void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (enabled == _backgroundScale9Enabled) {
        return;
    }
    removeBackGroundImage();
    _backgroundScale9Enabled = enabled;
    addBackGroundImage();
    applyBackGroundImage();
    setBackGroundImageCapInsets(_backgroundImageCapInsets);
}

// Copies.

Widget* Layout::createBlank() { return Layout::create(); }

void Layout::copyOwnProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (layout == nullptr) {
        return;
    }
    // The scale-9 setting comes first so that the picture is loaded once into the right kind of
    // sprite; switching it afterwards would rebuild the node and load the file again.
    setBackGroundImageScale9Enabled(layout->_backgroundScale9Enabled);
    setBackGroundImage(layout->_backgroundImageFile, layout->_backgroundImageResourceType);
    setBackGroundImageCapInsets(layout->_backgroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_backgroundColor);
    setBackGroundGradientColors(layout->_gradientStartColor, layout->_gradientEndColor);
    setBackGroundColorOpacity(layout->_backgroundOpacity);
    setBackGroundColorVector(layout->_gradientVector);
    setLayoutType(layout->_layoutType);
    // Either order of these two calls works, because setClippingType turns clipping off and on
    // again around the change of type.
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChildren = layout->_passFocusToChildren;
}

// Focus.

Widget* Layout::findNextFocus(FocusDirection direction, Widget* current) {
    // The outermost call sees depth 0, so 64 nested calls may run and the next one returns current
    // unchanged.
    if (focusDepth >= kMaxFocusDepth) {
        log("Layout: focus search deeper than %d layouts; focus stays", kMaxFocusDepth);
        return current;
    }
    ++focusDepth;
    Widget* next = findNextFocusBounded(direction, current);
    --focusDepth;
    return next;
}

// Handles two cases. A layout that holds the focus or is being handed it passes it down to a child
// or up to its parent. Otherwise the call comes from a child, and focus moves along the axis to a
// sibling or leaves across it.
Widget* Layout::findNextFocusBounded(FocusDirection direction, Widget* current) {
    if (_focusPassing || isFocused()) {
        // Cleared before going further, so the hand-over is used once and a later search through
        // this layout is not mistaken for another.
        _focusPassing = false;
        Layout* parent = asLayout(getParent());
        if (_passFocusToChildren) {
            Widget* handed = passFocusToChild(direction, current);
            // A plain widget or null ends the search. A layout coming back means that no plain
            // widget took the focus, so the search goes on in the parent if there is one.
            if (handed == nullptr || asLayout(handed) == nullptr || parent == nullptr) {
                return handed;
            }
        } else if (parent == nullptr) {
            return this;
        }
        parent->_focusPassing = true;
        return parent->findNextFocus(direction, this);
    }

    if (current == nullptr) {
        return nullptr;
    }
    // A plain widget that does not hold the focus gives no starting point for a move, so it is
    // returned as it is.
    if (!current->isFocused() && asLayout(current) == nullptr) {
        return current;
    }

    bool applied = false;
    Widget* result = nullptr;
    if (_layoutType == Type::VERTICAL) {
        if (direction == FocusDirection::DOWN) return focusNextChild(direction, current);
        if (direction == FocusDirection::UP) return focusPreviousChild(direction, current);
        if (direction != FocusDirection::LEFT && direction != FocusDirection::RIGHT) return current;
    } else if (_layoutType == Type::HORIZONTAL) {
        if (direction == FocusDirection::RIGHT) return focusNextChild(direction, current);
        if (direction == FocusDirection::LEFT) return focusPreviousChild(direction, current);
        if (direction != FocusDirection::UP && direction != FocusDirection::DOWN) return current;
    } else {
        return current;
    }
    // Moving across the axis leaves this layout as a whole, so the layout itself, not the current
    // child, is tested for being at the edge.
    result = edgeRule(this, current, direction, &applied);
    return applied ? result : current;
}

// Lets the search go on outside this layout when something lies beyond the edge widget or when an
// ancestor loops in this direction. The applied flag tells the caller whether the rule was used,
// since a null result alone could mean either.
Widget* Layout::edgeRule(Widget* edge, Widget* loopingCandidate, FocusDirection direction, bool* applied) {
    *applied = !isAtContainerEdge(edge, direction) || hasLoopingAncestor(loopingCandidate, direction);
    if (!*applied) {
        return nullptr;
    }
    return Widget::findNextFocus(direction, this);
}

bool Layout::hasFocusEnabledChild() const {
    for (Node* child : getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) {
            return true;
        }
    }
    return false;
}

int Layout::childIndex(Widget* widget) const {
    const auto& children = getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children.at(i) == widget) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns the first child that is a Widget, starting at index and wrapping around, so each child
// is looked at no more than once. It does not check whether the widget accepts focus, and
// foundIndex is written only on success.
Widget* Layout::childWidgetFrom(int index, bool forward, int* foundIndex) {
    const auto& children = getChildren();
    const int count = static_cast<int>(children.size());
    if (count == 0) {
        return nullptr;
    }
    for (int step = 0; step < count; ++step) {
        int i = forward ? index + step : index - step;
        // The extra count keeps negative indices in range: with 3 children, -1 % 3 is -1, and (-1
        // + 3) % 3 gives 2, the last child.
        i = ((i % count) + count) % count;
        if (auto* widget = dynamic_cast<Widget*>(children.at(static_cast<std::size_t>(i)))) {
            *foundIndex = i;
            return widget;
        }
    }
    return nullptr;
}

// A nested layout is not focused directly; it is marked as receiving the focus and searches its
// own children. A plain widget gets the focus at once through moveFocus.
Widget* Layout::takeFocus(Widget* child, FocusDirection direction, Widget* current) {
    if (Layout* layout = asLayout(child)) {
        layout->_focusPassing = true;
        return layout->findNextFocus(direction, layout);
    }
    moveFocus(current, child);
    return child;
}

// Used when a move leads nowhere: a layout is returned itself, anything else gives way to the
// widget that holds the focus now, which may be null.
Widget* Layout::fallbackFocus(Widget* current) {
    if (current != nullptr && asLayout(current) != nullptr) {
        return current;
    }
    return Widget::getFocusedWidget();
}

// Chooses a child by its distance from the focused widget and gives it the focus, going down again
// if it is a layout. Returning this layout itself reports that no child could take it, which
// findNextFocusBounded treats as a reason to ask the parent.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    if (!hasFocusEnabledChild()) {
        return this;
    }
    Widget* base = Widget::getFocusedWidget();
    chooseChildSearch(direction, base);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : 0;
    int found = -1;
    Widget* child = childWidgetFrom(index, true, &found);
    if (child == nullptr) {
        return this;
    }
    if (Layout* layout = asLayout(child)) {
        layout->_focusPassing = true;
        return layout->findNextFocus(direction, layout);
    }
    moveFocus(current, child);
    return child;
}

// Chooses between the nearest and the farthest child by asking whether the first plain widget lies
// ahead in the direction of travel. Going LEFT from x 300 towards a first widget at x 100 picks
// the nearest; going LEFT from x 50 picks the farthest, as focus then comes in from the other
// side.
void Layout::chooseChildSearch(FocusDirection direction, Widget* base) {
    if (base == nullptr) {
        return;
    }
    const Vec2 baseCentre = worldCentre(base);
    Widget* first = firstPlainWidgetDepthFirst(this);
    // Without a plain widget both centres are equal, and the comparisons below then choose the
    // nearest search for RIGHT and the farthest for the other three.
    const Vec2 firstCentre = first != nullptr ? worldCentre(first) : baseCentre;
    bool nearest = true;
    switch (direction) {
        case FocusDirection::LEFT: nearest = baseCentre.x > firstCentre.x; break;
        case FocusDirection::RIGHT: nearest = !(baseCentre.x > firstCentre.x); break;
        case FocusDirection::DOWN: nearest = baseCentre.y > firstCentre.y; break;
        case FocusDirection::UP: nearest = baseCentre.y < firstCentre.y; break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findNearestChildIndex(d, b); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findFarthestChildIndex(d, b); };
    }
}

int Layout::findNearestChildIndex(FocusDirection direction, Widget* base) {
    const auto& children = getChildren();
    // With no other widget to measure from, the first child that accepts focus is taken, or index
    // 0 if none does.
    if (base == nullptr || base == this) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto* widget = dynamic_cast<Widget*>(children.at(i));
            if (widget != nullptr && widget->isFocusEnabled()) return static_cast<int>(i);
        }
        return 0;
    }
    if (static_cast<int>(direction) > 3) {
        return 0;
    }
    const Vec2 baseCentre = worldCentre(base);
    float best = FLT_MAX;
    int bestIndex = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(children.at(i));
        if (widget == nullptr || !widget->isFocusEnabled()) continue;
        // A nested layout competes with its closest focusable widget instead of its own centre, so
        // a large container is judged by what could really take the focus.
        const float distance = asLayout(widget) != nullptr ? asLayout(widget)->nearestDistance(base)
                                                           : (worldCentre(widget) - baseCentre).length();
        // The strict comparison keeps the earlier child on a tie. It also rules out a nested
        // layout with nothing to focus, whose distance is FLT_MAX.
        if (distance < best) {
            best = distance;
            bestIndex = static_cast<int>(i);
        }
    }
    return bestIndex;
}

int Layout::findFarthestChildIndex(FocusDirection direction, Widget* base) {
    const auto& children = getChildren();
    if (base == nullptr || base == this) {
        return findNearestChildIndex(direction, base);
    }
    if (static_cast<int>(direction) > 3) {
        return 0;
    }
    const Vec2 baseCentre = worldCentre(base);
    // Starts below every real distance, so the first measurable child is taken. A nested layout
    // without focusable widgets reports this same value and is never chosen.
    float best = -FLT_MAX;
    int bestIndex = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(children.at(i));
        if (widget == nullptr || !widget->isFocusEnabled()) continue;
        const float distance = asLayout(widget) != nullptr ? asLayout(widget)->farthestDistance(base)
                                                           : (worldCentre(widget) - baseCentre).length();
        if (distance > best) {
            best = distance;
            bestIndex = static_cast<int>(i);
        }
    }
    return bestIndex;
}

// Goes through nested layouts to the focusable widgets inside and returns the smallest distance,
// or FLT_MAX when there are none. Fractions are dropped, so 12.9 counts as 12.
float Layout::nearestDistance(Widget* base) {
    const Vec2 baseCentre = worldCentre(base);
    float best = FLT_MAX;
    for (Node* child : getChildren()) {
        float distance;
        if (Layout* layout = asLayout(child)) {
            distance = layout->nearestDistance(base);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            distance = std::trunc((worldCentre(widget) - baseCentre).length());
        } else {
            continue;
        }
        best = std::min(best, distance);
    }
    return best;
}

// The counterpart of nearestDistance: the largest distance to a focusable widget at any depth, or
// -FLT_MAX when there are none.
float Layout::farthestDistance(Widget* base) {
    const Vec2 baseCentre = worldCentre(base);
    float best = -FLT_MAX;
    for (Node* child : getChildren()) {
        float distance;
        if (Layout* layout = asLayout(child)) {
            distance = layout->farthestDistance(base);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            distance = std::trunc((worldCentre(widget) - baseCentre).length());
        } else {
            continue;
        }
        best = std::max(best, distance);
    }
    return best;
}

Widget* Layout::focusNextChild(FocusDirection direction, Widget* current) {
    return focusChildInTurn(direction, current, true);
}

Widget* Layout::focusPreviousChild(FocusDirection direction, Widget* current) {
    return focusChildInTurn(direction, current, false);
}

// Steps through the children from current, skipping widgets that do not accept focus, until one
// takes it. Running off the end wraps around if the layout loops; otherwise edgeRule decides
// whether the search goes on outside.
Widget* Layout::focusChildInTurn(FocusDirection direction, Widget* current, bool forward) {
    const int count = static_cast<int>(getChildren().size());
    const int step = forward ? 1 : -1;
    // The position after (or before) current; past the end when current is
    // the last (or first) child or no child at all.
    const int index = childIndex(current);
    // With 3 children and current at index 2, a forward step gives 3, which is out of range and
    // handled as the end. When current is not a child, a forward search starts at 0 and a backward
    // one at -1.
    int position = index < 0 ? (forward ? 0 : -1) : index + step;
    // Each round either takes a child or steps past one; more rounds than
    // children means every candidate was looked at.
    for (int round = 0; round <= count; ++round) {
        if (position < 0 || position >= count) {
            if (!_loopFocus) {
                bool applied = false;
                // The roles are the reverse of the cross-axis case: current is tested for being at
                // the edge, and the search for a looping ancestor starts above this layout, whose
                // own loop setting is known to be off.
                Widget* result = edgeRule(current, this, direction, &applied);
                return applied ? result : fallbackFocus(current);
            }
            // Wrapping makes sense only if some child can take the focus; otherwise the rounds
            // would go by without a result.
            if (!hasFocusEnabledChild()) {
                return fallbackFocus(current);
            }
            position = forward ? 0 : count - 1;
        }
        int found = -1;
        Widget* candidate = childWidgetFrom(position, forward, &found);
        if (candidate == nullptr) {
            return current;
        }
        if (candidate->isFocusEnabled()) {
            return takeFocus(candidate, direction, current);
        }
        current = candidate;
        // Continues from the index really found, not the one asked for, because childWidgetFrom
        // may have passed over children that are not widgets.
        position = found + step;
    }
    return current;
}

}  // namespace engine::ui

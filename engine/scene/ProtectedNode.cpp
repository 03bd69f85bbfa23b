/*
 * Runs a second list of children beside the one Node keeps. Adding a part links it to this node,
 * marks the list for sorting and, if the node is already running, sends the part the enter events
 * it missed. Lifecycle calls and the colour and opacity cascades go to both lists. Sorting waits
 * for the next visit, which nests the two lists around the node's own draw without mixing them.
 */
#include "engine/scene/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/PhysicsBody.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Hands a cascade on: to `only` when it is given, else to every child and
// every protected child.
template <class Update>
void cascadeTo(Node* only, const Vector<Node*>& children, const Vector<Node*>& parts, Update update) {
    if (only) {
        update(only);
        return;
    }
    // Indexed, with the size read again at each step, so a list that changes during an update
    // leaves no stale iterator behind.
    for (std::size_t i = 0; i < children.size(); ++i) update(children.at(i));
    for (std::size_t i = 0; i < parts.size(); ++i) update(parts.at(i));
}

}  // namespace

ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Reached when the allocation or init fails; deleting null does nothing.
    delete node;
    return nullptr;
}

ProtectedNode::~ProtectedNode() {
    // A protected child that someone else still holds must not point back
    // at a node that is gone.
    for (Node* child : _protectedChildren) {
        // A child that has another parent by now keeps it.
        if (child->getParent() == this) child->setParent(nullptr);
    }
}

void ProtectedNode::addProtectedChild(Node* child) {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: refusing a null child");
        return;
    }
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: refusing a null child");
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: refusing a null child");
        return;
    }
    if (child->getParent() != nullptr) {
        log("ProtectedNode::addProtectedChild: child (tag %d) already has a parent", child->getTag());
        return;
    }
    // Linking a node below itself would close a loop, and walks up the parents would not end. The
    // child has no parent at this point, so it can only match this node or the root of the tree.
    for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor == child) {
            log("ProtectedNode::addProtectedChild: refusing to add a node below itself (tag %d)", child->getTag());
            return;
        }
    }

    if (_protectedChildren.empty()) _protectedChildren.reserve(4);

    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);

    child->storeLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    // The stamp settles ties: two parts added at z 0 with stamps 7 and 8 draw in that order.
    child->setOrderOfArrival(nextOrderOfArrival++);

    // The nearest scene with a physics world takes the bodies of the child and its subtree. A
    // scene without a world is passed over and the walk goes on.
    for (Node* node = this; node != nullptr; node = node->getParent()) {
        auto* scene = dynamic_cast<Scene*>(node);
        if (scene && scene->getPhysicsWorld()) {
            scene->addChildToPhysicsWorld(child);
            break;
        }
    }

    if (_running) {
        // The child's onEnter may take it out again.
        const RefPtr<Node> hold(child);
        child->onEnter();
        // Asked again after onEnter: a child that was removed or moved meanwhile must not get the
        // second event from here.
        if (_isTransitionFinished && child->getParent() == this) child->onEnterTransitionDidFinish();
    }

    // The child is passed on only while it is still last in the list. If its onEnter took it out,
    // or added another part behind it, null goes instead. The pointer is compared and not
    // followed, because the child may be gone once the hold has ended.
    cascadeToNewChild(!_protectedChildren.empty() && _protectedChildren.back() == child ? child : nullptr);
}

// The first match in list order wins, so with duplicate tags the answer can change after a sort.
Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty()) return;
    std::ptrdiff_t index = _protectedChildren.getIndex(child);
    // A node outside the protected list is ignored, and that includes this node's ordinary
    // children.
    if (index < 0) return;

    detachChild(_protectedChildren, child, index, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    detachAllChildren(_protectedChildren, cleanup);
}

// Nothing moves in the list yet. The new z and the fresh stamp take effect at the next sort, where
// the child comes after siblings of the same z with older stamps.
void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr) return;
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(nextOrderOfArrival++);
    child->storeLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) return;
    // Stable because full ties do occur: visit sets a drawn control's arrival to 0, so two such
    // controls at the same z keep the order they have.
    std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(), siblingOrderLess);
    _reorderProtectedChildDirty = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // Leaving here also skips the sorts, so a dirty list stays dirty until the node is next
    // visited while visible.
    if (!_visible) return;

    std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    // There must be no return between this push and the pop at the end, or the stack would stay
    // one matrix deeper.
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    visitInDrawOrder(renderer, flags);

    // Arrival restarts at 0 after every visit, so a drawn control sorts
    // before its equal-z siblings at its parent's next sort.
    _orderOfArrival = 0;

    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void ProtectedNode::visitInDrawOrder(Renderer* renderer, std::uint32_t flags) {
    sortAllChildren();
    sortAllProtectedChildren();

    // Indexed: a child's draw may change the lists.
    std::size_t i = 0;
    // Sorting has put negative z first, so each walk stops at the first child at 0 or above, and i
    // and j remember where to go on after the draw. With ordinary children at -1 and 2 and parts
    // at -5 and 0, the order is -1, -5, the node, 0, 2: the part at -5 still comes after the child
    // at -1.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child == nullptr || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    std::size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child == nullptr || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }

    draw(renderer, _modelViewTransform, flags);

    // Parts go first here, so ordinary children at 0 or above are drawn over them.
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
}

void ProtectedNode::onEnter() {
    // If the script side takes the event, neither Node::onEnter nor the protected children see it.
    if (offerScriptNodeEvent(kNodeOnEnter)) return;
    Node::onEnter();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachChildSafely(_protectedChildren, [](Node* child) { child->cleanup(); });
}

void ProtectedNode::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    const std::uint8_t previous = _displayedOpacity;
    // The product is rounded down: 128 under a parent at 128 gives 64.25, stored as 64. With 255
    // on one side the other value comes through unchanged.
    _displayedOpacity = static_cast<std::uint8_t>(parentOpacity * _realOpacity / 255.0);
    updateColor();
    // Without cascading the node's own value has still changed, but its children keep theirs.
    if (!_cascadeOpacityEnabled) return;
    cascadeTo(onlyChildToCascadeTo(_displayedOpacity != previous), _children, _protectedChildren,
              [this](Node* node) { node->updateDisplayedOpacity(_displayedOpacity); });
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    const Color3B previous = _displayedColor;
    // Each channel is scaled by the parent's and rounded down: 200 under 100 gives 78.4, stored as
    // 78.
    _displayedColor.r = static_cast<std::uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<std::uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<std::uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (!_cascadeColorEnabled) return;
    cascadeTo(onlyChildToCascadeTo(_displayedColor != previous), _children, _protectedChildren,
              [this](Node* node) { node->updateDisplayedColor(_displayedColor); });
}

// White is the neutral parent colour, since a channel times 255 / 255 is itself. The null first
// argument makes the cascade reach both lists in full.
void ProtectedNode::disableCascadeColor() {
    cascadeTo(nullptr, _children, _protectedChildren, [](Node* node) { node->updateDisplayedColor(Color3B::WHITE); });
}

}  // namespace engine

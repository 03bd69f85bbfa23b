/*
 * Implements the scene graph's base node: a tree of children that the parent keeps alive, a local
 * transform rebuilt on demand, and links to timers, actions, events, scripts and physics.
 * Transform setters store a value and raise dirty flags; the matrix is rebuilt at its next read.
 * visit() merges the parent's flags with the node's own, recomputes the model-view where something
 * changed and hands both down, so a moved parent carries its visible subtree along. Callbacks run
 * here may change the tree, so loops that call out hold references or go by index. Opacity, colour
 * and physics changes are pushed down the tree at once instead of waiting for the visit.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

// The standard regular-expression engine trips a false "maybe uninitialized"
// inside its own headers when built with optimisation and sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "engine/actions/ActionManager.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/ScriptEngineManager.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Touch.h"
#include "engine/render/GLProgramState.h"
#include "engine/scene/ComponentContainer.h"
#include "engine/scene/Director.h"
#include "engine/scene/PhysicsBody.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Degrees to radians in single precision, as every angle of the node uses.
constexpr float kDegreesToRadians = 0.0174532924f;

// Looked up on each use instead of being kept, and null when no engine is installed, so callers
// test the result.
ScriptEngineProtocol* installedScriptEngine() { return ScriptEngineManager::getInstance()->getScriptEngine(); }

}  // namespace

// One counter serves all parents. It grows with each add and each reorder, so numbers among
// siblings rise with time but need not be consecutive.
std::int32_t Node::nextOrderOfArrival = 1;

Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    // The nothrow new yields null when memory runs out, which is tested before init(). On success
    // the node is autoreleased: a caller that wants to keep it must retain it or add it to a
    // parent.
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Serves both failures: deleting a null pointer does nothing.
    delete node;
    return nullptr;
}

Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _actionManager = director->getActionManager();
    _eventDispatcher = director->getEventDispatcher();

    ScriptEngineProtocol* engine = installedScriptEngine();
    // Read once, at construction. It decides later whether lifecycle events go to a script before
    // or after the native steps.
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    // Zero stands for no handler; unscheduleUpdate() resets it after freeing, so a handler is not
    // removed twice.
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = installedScriptEngine()) engine->removeScriptHandler(_updateScriptHandler);
    }

    // Released here rather than with the members, in the order the node has
    // always let go of them: the user object and program state before the
    // children are unlinked, the director's services last.
    _userObject.reset();
    _glProgramState.reset();

    // Children that outlive this node (someone else holds them) must not
    // keep a pointer to it.
    for (Node* child : _children) child->_parent = nullptr;

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    // Takes the body out of its world and clears its pointer back to this node, which would dangle
    // if someone else still held the body.
    setPhysicsBody(nullptr);

    // The scheduler keys its entries by the node's address and holds no
    // reference: a node removed without cleanup and then released would
    // leave timers behind that a later node at the same address inherits.
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);

    _actionManager.reset();
    _scheduler.reset();

    // Listeners are registered under this node's address, so they have to go before the dispatcher
    // is released and the address is freed.
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForNode(this, false);
        _eventDispatcher.reset();
    }
}

// The base has nothing that can fail. The result matters to create(), which deletes a node whose
// init() returns false.
bool Node::init() { return true; }

std::string Node::getDescription() const { return formatString("<Node | Tag = %d", _tag); }

// Three flags, because three readers clear them separately: rebuilding the matrix clears the
// first, taking the inverse the second, the next visit the third. If someone reads the matrix
// between two frames, the first is already clear at the visit, but the third still makes the visit
// recompute the model-view.
void Node::markTransformDirty() {
    _transformDirty = true;
    _inverseDirty = true;
    _transformUpdated = true;
}

// --- z-order ---

void Node::setLocalZOrder(int localZOrder) {
    // An unchanged value returns before reorderChild(), so the node keeps its place among siblings
    // of equal z. A changed one gets a new arrival number and so goes behind its new equals in the
    // list, to be drawn after them.
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher) _eventDispatcher->markNodeDirty(this);
}

void Node::setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
// Stores the value without telling the parent or the dispatcher, for callers that already mark the
// list for sorting themselves.
void Node::storeLocalZOrder(int localZOrder) { _localZOrder = localZOrder; }
int Node::getLocalZOrder() const { return _localZOrder; }
int Node::getZOrder() const { return getLocalZOrder(); }

// The parent's list is not marked for sorting, as siblings are ordered by local z and arrival
// alone.
void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->markNodeDirty(this);
}

float Node::getGlobalZOrder() const { return _globalZOrder; }

// --- scale ---

// A scale change moves and turns the body too, since it is kept in world space.
void Node::updatePhysicsBodyAfterScale() {
    if (!_physicsBody) return;
    // Null while the node is not below a scene; the three updates then give the body the node's
    // local values.
    Scene* scene = getScene();
    updatePhysicsBodyScale(scene);
    updatePhysicsBodyPosition(scene);
    updatePhysicsBodyRotation(scene);
}

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

float Node::getScaleX() const { return _scaleX; }

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

float Node::getScaleY() const { return _scaleY; }

// The physics body is left alone, since it is scaled in x and y only.
void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

float Node::getScaleZ() const { return _scaleZ; }

void Node::setScale(float scale) {
    // All three axes are compared, because getScale() reports x only: at scales (2, 1, 1) a call
    // with 2 still has to change y and z.
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

float Node::getScale() const { return _scaleX; }

// The z scale keeps its value, unlike with the one-argument form.
void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsBodyAfterScale();
}

// --- position ---

void Node::setPosition(const Vec2& position) {
    if (_position.equals(position)) return;
    _position = position;
    markTransformDirty();
    // A plain position ends normalized mode. With the flags left on, a later visit would overwrite
    // the new position with the normalized one times the parent's size.
    _usingNormalizedPosition = false;
    _normalizedPositionDirty = false;
    // While the body reports that it is writing the position itself, nothing is sent back to it.
    if (_physicsBody && !_physicsBody->isWritingPosition()) updatePhysicsBodyPosition(getScene());
}

void Node::setNormalizedPosition(const Vec2& position) {
    // Compared only while in use: after a plain setPosition the same
    // normalized value must take over again.
    if (_usingNormalizedPosition && _normalizedPosition.equals(position)) return;
    // Only recorded here: the point position is worked out in processParentFlags() at the next
    // visit, so until then getPosition() still answers with the old one. For example, (0.5, 0.25)
    // in a parent of 480 by 320 becomes (240, 80).
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

const Vec2& Node::getPosition() const { return _position; }
const Vec2& Node::getNormalizedPosition() const { return _normalizedPosition; }

void Node::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

// Both pointers are written without a test, so neither may be null.
void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
float Node::getPositionX() const { return _position.x; }
void Node::setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
float Node::getPositionY() const { return _position.y; }

void Node::setPosition3D(const Vec3& position) {
    // A changed z marks the transform here, because setPosition() returns early when x and y are
    // the same. The global z-order is not touched, in contrast to setPositionZ().
    if (_positionZ != position.z) {
        _positionZ = position.z;
        markTransformDirty();
    }
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) return;
    _positionZ = positionZ;
    markTransformDirty();
    // Depth doubles as global z-order on this path, so a global order set earlier is replaced.
    setGlobalZOrder(positionZ);
}

void Node::setZ(float positionZ) { setPositionZ(positionZ); }
float Node::getPositionZ() const { return _positionZ; }
float Node::getZ() const { return getPositionZ(); }

// --- skew, anchor, size, visibility ---

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

float Node::getSkewX() const { return _skewX; }

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

float Node::getSkewY() const { return _skewY; }

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    // A body turns about the node's middle.
    if (_physicsBody && !anchorPoint.equals(Vec2::ANCHOR_MIDDLE)) return;
    if (_anchorPoint.equals(anchorPoint)) return;
    _anchorPoint = anchorPoint;
    // The anchor in unscaled points, kept in step here and in setContentSize(). A size of 100 by
    // 40 with anchor (0.5, 0.5) gives (50, 20); the scale comes in when the matrix is built.
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

const Vec2& Node::getAnchorPoint() const { return _anchorPoint; }
const Vec2& Node::getAnchorPointInPoints() const { return _anchorPointInPoints; }

void Node::setContentSize(const Size& contentSize) {
    if (_contentSize.equals(contentSize)) return;
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    // Passed down as a flag by the next visit, where children with a normalized position use it to
    // measure themselves against the new size.
    _contentSizeDirty = true;
    markTransformDirty();
}

const Size& Node::getContentSize() const { return _contentSize; }

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // Nothing below an invisible node was recomputed while it was hidden.
    if (_visible) markTransformDirty();
}

bool Node::isVisible() const { return _visible; }

// --- rotation ---

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) return;
    // Equal z angles make a plain turn. They are stored apart so that the two skew setters can
    // give them different values, which shears the node.
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    if (_physicsBody && !_physicsBody->isWritingRotation()) updatePhysicsBodyRotation(getScene());
}

float Node::getRotation() const { return _rotationZ_X; }

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) return;
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

Vec3 Node::getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) return;
    // This angle steers the matrix's second column, the node's y axis (m[4] and m[5]);
    // _rotationZ_Y steers the first column, its x axis.
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationX(float rotationX) { setRotationSkewX(rotationX); }
float Node::getRotationSkewX() const { return _rotationZ_X; }
float Node::getRotationX() const { return getRotationSkewX(); }

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::setRotationY(float rotationY) { setRotationSkewY(rotationY); }
float Node::getRotationSkewY() const { return _rotationZ_Y; }
float Node::getRotationY() const { return getRotationSkewY(); }

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    // At scale 1 without rotation the node's origin corner then sits at the position instead of
    // its anchor point. The setting also takes the node off the short path in
    // getNodeToParentTransform().
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

bool Node::isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

// --- children ---

void Node::addChild(Node* child) {
    if (child == nullptr) {
        log("Node::addChild: refusing a null child");
        return;
    }
    // Null is tested above because the child's own z and name are read here. This goes the name
    // way, so the child's tag stays as it is and its name is set to itself.
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        log("Node::addChild: refusing a null child");
        return;
    }
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // With the last argument true the name passed is not used, and the child keeps the one it has.
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // With the last argument false the tag passed is not used, and the child keeps its own.
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (child == nullptr) {
        log("Node::addChild: refusing a null child");
        return;
    }
    // A node lives in one children list only: a second parent would leave
    // the first one holding a node that no longer points back to it.
    if (child->_parent != nullptr) {
        log("Node::addChild: child (tag %d) already has a parent", child->_tag);
        return;
    }
    // Begins at this node itself, so adding a node to itself is refused too. A cycle would send
    // the walks up through _parent and the recursive walks down round without end.
    for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == child) {
            log("Node::addChild: refusing to add a node below itself (tag %d)", child->_tag);
            return;
        }
    }

    // Room for a few children at once, to spare the small reallocations of the first adds.
    if (_children.empty()) _children.reserve(4);

    // Makes the next visit of this node hand the dirty flag to its children.
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);

    // The plain store is enough: the list is already marked for sorting and the child has no
    // parent to inform yet.
    child->storeLocalZOrder(localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    // Comes before the physics and enter steps, both of which find the scene by walking up through
    // the parent.
    child->setParent(this);
    // Places the child after siblings of equal z: with arrivals 7 and 8 already at z 0, a child
    // that gets 9 is drawn last of the three.
    child->setOrderOfArrival(nextOrderOfArrival++);

    Scene* scene = getScene();
    if (scene && scene->getPhysicsWorld()) {
        // Each of these updates runs through the child's subtree too, so bodies have their
        // scene-space values before they join the world.
        child->updatePhysicsBodyScale(scene);
        child->updatePhysicsBodyPosition(scene);
        child->updatePhysicsBodyRotation(scene);
        scene->addChildToPhysicsWorld(child);
    }

    if (_running) {
        // The child's onEnter may take it out again.
        const RefPtr<Node> hold(child);
        // Under a node that is not running the child waits: this node's own onEnter() will enter
        // it later.
        child->onEnter();
        // During a running transition the finish call is left out here; the child gets it with its
        // siblings from this node's onEnterTransitionDidFinish(). The parent test covers a child
        // that took itself out while entering.
        if (_isTransitionFinished && child->_parent == this) child->onEnterTransitionDidFinish();
    }

    // The child's onEnter may have taken it out (and freed it) or added
    // others: then every child there is gets the cascade, as before.
    cascadeToNewChild(!_children.empty() && _children.back() == child ? child : nullptr);
}

// Looks at direct children only. When several share the tag, the first in the current list order
// wins, and sorting can change which one that is.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // The stored hashes are compared first, which rules out most names without a string
    // comparison. The names are still compared after a match, as different names can share a hash.
    // With duplicates the first in the list is returned.
    std::size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) return child;
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& pattern, const std::function<bool(Node*)>& callback) const {
    std::size_t length = pattern.length();
    std::string search;
    bool recursive = false;
    // Patterns this short hold no markers: a bare "//" goes to doEnumerate() as it stands.
    if (length <= 2) {
        search = pattern;
    } else {
        std::size_t start = 0;
        std::size_t end = length;
        // A leading "//" asks for the search to be repeated from each node of the subtree, not
        // just from this one.
        if (pattern.compare(0, 2, "//") == 0) {
            recursive = true;
            start = 2;
        }
        bool searchFromParent = false;
        // At least one character must come before "/..". For example "//hero/.." has start 2 and
        // end 6, which leaves "hero", and the prefix added below makes it "[[:alnum:]]+/hero":
        // nodes named hero under a parent with a purely alphanumeric name.
        if (length >= 4 && pattern.compare(length - 3, 3, "/..") == 0) {
            searchFromParent = true;
            end = length - 3;
        }
        // "//.." has its two markers overlapping: nothing is left between.
        search = end > start ? pattern.substr(start, end - start) : std::string();
        if (searchFromParent) search.insert(0, "[[:alnum:]]+/");
    }

    if (recursive) {
        doEnumerateRecursive(this, search, callback);
    } else {
        doEnumerate(search, callback);
    }
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& path,
                                const std::function<bool(Node*)>& callback) const {
    // The node's own children are matched before any deeper level. A true result means the
    // callback asked to stop, and each level passes it up so that the whole search ends.
    if (node->doEnumerate(path, callback)) return true;
    // Indexed, with each child held: the callback may change the tree.
    for (std::size_t i = 0; i < node->_children.size(); ++i) {
        Node* child = node->_children.at(i);
        const RefPtr<Node> hold(child);
        if (doEnumerateRecursive(child, path, callback)) return true;
    }
    return false;
}

bool Node::doEnumerate(std::string path, const std::function<bool(Node*)>& callback) const {
    std::string expression = path;
    std::string remaining;
    bool hasRemaining = false;
    // Only the first component is matched at this level. "a/b/c" splits into "a" and "b/c", and
    // every child matching "a" goes on with the rest, so the callback sees just the nodes that
    // match the last component.
    std::size_t slash = path.find('/');
    if (slash != std::string::npos) {
        expression = path.substr(0, slash);
        remaining = path.substr(slash + 1);
        hasRemaining = true;
    }

    // Built anew for each node searched, which makes deep recursive searches costly. A malformed
    // expression throws std::regex_error.
    const std::regex matcher(expression, std::regex::ECMAScript);
    for (std::size_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        // The whole name has to match: "enemy" does not find "enemy1", while "enemy[0-9]+" does.
        if (!std::regex_match(child->_name, matcher)) continue;
        const RefPtr<Node> hold(child);  // callbacks may drop the tree's reference
        if (hasRemaining ? child->doEnumerate(remaining, callback) : callback(child)) return true;
    }
    return false;
}

// This is the list itself. Changing it directly skips the parent links, enter and exit calls and
// physics steps that addChild() and removeChild() take care of.
Vector<Node*>& Node::getChildren() { return _children; }
const Vector<Node*>& Node::getChildren() const { return _children; }
std::size_t Node::getChildrenCount() const { return _children.size(); }

void Node::setParent(Node* parent) {
    // A plain pointer that keeps nothing alive; the reference runs from the parent's list to the
    // child. The list is not touched here, so callers must keep the two in agreement.
    _parent = parent;
    markTransformDirty();
}

Node* Node::getParent() { return _parent; }
const Node* Node::getParent() const { return _parent; }

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // Without a parent nothing happens. The parent may hold the last reference, so this node can
    // be gone when the call returns.
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    std::ptrdiff_t index = _children.getIndex(child);
    // A node that is not in this list is ignored, so removing twice does no harm.
    if (index < 0) return;
    detachChild(_children, child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    // Removes one child per call, even when several share the tag.
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::detachChild(Vector<Node*>& list, Node* child, std::ptrdiff_t index, bool doCleanup) {
    const RefPtr<Node> hold(child);  // callbacks may drop the tree's reference
    // An entry already unlinked (by a remove-all that is still running) only
    // leaves the list: it has had its exit already. A child exits when it is
    // running, which is also true while this node's own exit walk has not
    // reached it yet.
    if (child->_parent == this) {
        if (child->_running) {
            // Both exit calls are made while the child is still linked, so its callbacks can still
            // reach the parent and the scene.
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (child->_physicsBody) child->_physicsBody->removeFromWorld();
        // Without cleanup the timers and actions stay registered, paused by onExit(), and go on
        // when the node is added again and enters.
        if (doCleanup) child->cleanup();
        // Tested again because a callback may have unlinked the child already, or given it to
        // another parent whose link must not be cleared.
        if (child->_parent == this) child->setParent(nullptr);
    }
    // The callbacks above may have added or removed siblings: the entry's
    // index is only a hint.
    std::size_t at = static_cast<std::size_t>(index);
    if (at < list.size() && list.at(at) == child) {
        list.erase(at);
    } else {
        list.eraseObject(child);
    }
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) { detachAllChildren(_children, cleanup); }

void Node::detachAllChildren(Vector<Node*>& list, bool cleanup) {
    // Exit callbacks may add or remove siblings. Each round unlinks the
    // children present when it starts, skipping any that a callback already
    // took out; children added meanwhile are removed by the next round.
    while (!list.empty()) {
        // The copy holds a reference to each child, so one that a callback drops stays valid until
        // its turn has come.
        Vector<Node*> round(list);
        for (Node* child : round) {
            if (child->_parent != this) continue;
            if (child->_running) {
                child->onExitTransitionDidStart();
                child->onExit();
            }
            if (child->_physicsBody) child->_physicsBody->removeFromWorld();
            if (cleanup) child->cleanup();
            if (child->_parent == this) child->setParent(nullptr);
        }
        // What still points to this node was added during the round. With A and B in the list and
        // A's exit adding C, the round unlinks A and B, keeps C, and the next round removes C. The
        // loop thus ends only once a round adds nothing.
        Vector<Node*> kept;
        for (Node* child : list) {
            if (child->_parent == this) kept.pushBack(child);
        }
        list = std::move(kept);
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr) return;
    // Only marks the list: the sort waits for sortAllChildren(), so many reorders within a frame
    // cost one sort.
    _reorderChildDirty = true;
    // A fresh number puts the child after its equals even when its z is the same as before, which
    // is how a caller brings it to the front of them.
    child->setOrderOfArrival(nextOrderOfArrival++);
    child->storeLocalZOrder(localZOrder);
}

// By z first, then by arrival: z -1 with arrival 9 comes before z 0 with arrival 3, which comes
// before z 0 with arrival 5.
bool Node::siblingOrderLess(Node* a, Node* b) {
    const int za = a->getLocalZOrder();
    const int zb = b->getLocalZOrder();
    return za < zb || (za == zb && a->getOrderOfArrival() < b->getOrderOfArrival());
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    std::stable_sort(_children.begin(), _children.end(), siblingOrderLess);
    _reorderChildDirty = false;
}

int Node::getTag() const { return _tag; }
void Node::setTag(int tag) { _tag = tag; }
std::string Node::getName() const { return _name; }

void Node::setName(const std::string& name) {
    _name = name;
    // Must follow each change of the name, or getChildByName() would pass over the node.
    _hashOfName = std::hash<std::string>{}(name);
}

void* Node::getUserData() { return _userData; }
const void* Node::getUserData() const { return _userData; }
// Stored as given and not freed by the node, whereas the user object is released in the
// destructor.
void Node::setUserData(void* userData) { _userData = userData; }
Ref* Node::getUserObject() { return _userObject.get(); }
const Ref* Node::getUserObject() const { return _userObject.get(); }

void Node::setUserObject(Ref* userObject) { _userObject = userObject; }

// --- lifecycle ---

bool Node::isRunning() const { return _running; }

void Node::forEachChildSafely(const Vector<Node*>& list, const std::function<void(Node*)>& operation,
                              bool includeAdded) {
    if (list.empty()) return;
    // Held copies: a callback may remove (and free) a sibling or add one.
    Vector<Node*> done(list);
    for (Node* child : done) {
        // A child that an earlier callback took out is skipped, although the copy still keeps it
        // alive.
        if (child->_parent == this) operation(child);
    }
    if (!includeAdded) return;
    // Goes on until the list holds no child that has not had its turn. If entering A in the list
    // A, B adds C, the copy is A, B and the list A, B, C, so C is handled next, and each child
    // gets the operation once.
    while (!std::equal(list.begin(), list.end(), done.begin(), done.end())) {
        Vector<Node*> added;
        for (Node* child : list) {
            if (!done.contains(child)) added.pushBack(child);
        }
        // The lists also differ after a removal or a sort; with nothing new there is no more to
        // do.
        if (added.empty()) break;
        for (Node* child : added) {
            done.pushBack(child);
            if (child->_parent == this) operation(child);
        }
    }
}

bool Node::offerScriptNodeEvent(ScriptNodeEvent event) {
    if (_scriptType != kScriptTypeJavascript) return false;
    ScriptEngineProtocol* engine = installedScriptEngine();
    // A nonzero answer means the script has taken the event over, and the calling lifecycle method
    // returns before its own steps, the walk through the children included.
    return engine && engine->sendNodeEvent(this, event) != 0;
}

// Called at the end of the lifecycle methods, so a Lua handler sees the finished state and cannot
// replace the native steps.
void Node::sendScriptNodeEvent(ScriptNodeEvent event) {
    if (_scriptType != kScriptTypeLua) return;
    if (ScriptEngineProtocol* engine = installedScriptEngine()) engine->sendNodeEvent(this, event);
}

void Node::onEnter() {
    if (_onEnterCallback) _onEnterCallback();
    if (offerScriptNodeEvent(kNodeOnEnter)) return;

    _isTransitionFinished = false;
    // Children added while their siblings enter are entered too: this node
    // is not running yet, so addChild did not enter them.
    forEachChildSafely(
        _children, [](Node* child) { child->onEnter(); }, true);
    // Timers and actions added while the node was not running were registered as paused; this
    // starts them. It comes after the children have entered, so they are in place when this node's
    // timers begin.
    resume();
    _running = true;

    sendScriptNodeEvent(kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    if (offerScriptNodeEvent(kNodeOnEnterTransitionDidFinish)) return;

    // Set before the walk, which leaves out children added during it: a running node with this
    // flag set has addChild() make the finish call itself. Setting it afterwards would lose that
    // call for them.
    _isTransitionFinished = true;
    forEachChildSafely(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });

    sendScriptNodeEvent(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    if (offerScriptNodeEvent(kNodeOnExitTransitionDidStart)) return;

    forEachChildSafely(_children, [](Node* child) { child->onExitTransitionDidStart(); });

    sendScriptNodeEvent(kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    if (_onExitCallback) _onExitCallback();
    if (offerScriptNodeEvent(kNodeOnExit)) return;

    // The node holds its own timers and actions before its children exit.
    pause();
    // From here on addChild() enters no new child, so one added by an exit callback does not start
    // running below a node that has left.
    _running = false;
    forEachChildSafely(_children, [](Node* child) { child->onExit(); });

    sendScriptNodeEvent(kNodeOnExit);
}

void Node::cleanup() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    // Cleanup goes to either script language, and the answer is not used: a script can't keep the
    // children from being cleaned up.
    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = installedScriptEngine()) engine->sendNodeEvent(this, kNodeOnCleanup);
    }
    forEachChildSafely(_children, [](Node* child) { child->cleanup(); });
}

// Stops this node alone. On exit each child pauses itself when its own onExit() runs.
void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForNode(this, false);
}

void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForNode(this, false);
}

// --- drawing ---

void Node::draw(Renderer*, const Mat4&, std::uint32_t) {}

void Node::draw() {
    Director* director = Director::getInstance();
    // Uses the model-view of the last visit, so a move made since then does not show.
    draw(director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

namespace {
// Whether the parent's transform is the identity (a scene, or a layer at
// the world's origin): then a child's model-view is its own transform, and
// the product, sixty-four multiplies for every child that moved, can be
// left out. It would give the same values (a term times zero adds only a
// zero), so nothing drawn changes. The translation is tested first: most
// parents that are not the identity are moved.
bool isIdentity(const Mat4& transform) {
    const float* m = transform.m;
    // Exact comparison: a matrix that is off by a rounding error simply takes the full product,
    // which holds for it as well.
    return m[12] == 0.0f && m[13] == 0.0f && m[0] == 1.0f && m[5] == 1.0f && m[1] == 0.0f && m[4] == 0.0f &&
           m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
           m[10] == 1.0f && m[11] == 0.0f && m[14] == 0.0f && m[15] == 1.0f;
}
}  // namespace

std::uint32_t Node::processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags) {
    // The result is also what the children receive, so a change anywhere above reaches each
    // visible node below it.
    std::uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;

    // A normalized position set after this node was last visited waits for
    // no size change; a node without a parent has nothing to measure
    // against and keeps it for later.
    if (_usingNormalizedPosition && ((flags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty) &&
        _parent != nullptr) {
        const Size& parentSize = _parent->getContentSize();
        // Written straight into _position, since setPosition() would switch normalized mode off
        // again.
        _position.x = _normalizedPosition.x * parentSize.width;
        _position.y = _normalizedPosition.y * parentSize.height;
        _normalizedPositionDirty = false;
        markTransformDirty();
        // The flags were gathered before this change of position, so the bit has to be added by
        // hand, both for the product below and for the children.
        flags |= FLAGS_TRANSFORM_DIRTY;
    }

    // With nothing dirty here or above, the model-view of the last visit is still right and is
    // used again.
    if (flags & FLAGS_DIRTY_MASK) {
        if (parentTransformIsIdentity(parentTransform)) {
            _modelViewTransform = getNodeToParentTransform();
        } else {
            Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
        }
        // The matrix has just been rewritten, so the answer stored for the old one must not be
        // used; the first child to ask works it out again.
        _modelViewIdentity = ModelViewIdentity::UNKNOWN;
    }

    // Cleared last, as markTransformDirty() above may have raised it again for a change that is
    // already taken in.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

// Every child of one parent asks the same question of the same matrix: the
// parent answers it once for all of them, until its model-view is written
// again.
bool Node::parentTransformIsIdentity(const Mat4& parentTransform) const {
    if (&parentTransform == &Mat4::IDENTITY) return true;
    // The stored answer belongs to the parent's own matrix and is recognised by address. Any other
    // matrix, such as the stack copy made by the visit() without arguments, is tested directly.
    if (_parent == nullptr || &parentTransform != &_parent->_modelViewTransform) return isIdentity(parentTransform);
    if (_parent->_modelViewIdentity == ModelViewIdentity::UNKNOWN) {
        _parent->_modelViewIdentity =
            isIdentity(parentTransform) ? ModelViewIdentity::IDENTITY : ModelViewIdentity::NOT_IDENTITY;
    }
    return _parent->_modelViewIdentity == ModelViewIdentity::IDENTITY;
}

Mat4 Node::transform(const Mat4& parentTransform) {
    if (isIdentity(parentTransform)) return getNodeToParentTransform();
    return parentTransform * getNodeToParentTransform();
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // A hidden subtree misses the flags its ancestors pass down meanwhile, which is why
    // setVisible() marks the transform when the node is shown again.
    if (!_visible) return;

    std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    // Lets drawing code that reads the director's stack find this node's matrix. It must stay
    // paired with the pop at the end, or every later node would read the wrong one.
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    if (_children.empty()) {
        draw(renderer, _modelViewTransform, flags);
    } else {
        // The split below needs the negative z values at the front of the list.
        sortAllChildren();
        // Indexed: a child's draw may change the list.
        std::size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            // Stops at the first child at zero or above, and the second loop goes on from the same
            // index. With z values -1, 0 and 2 the order is: child -1, this node, child 0, child
            // 2.
            if (child == nullptr || child->_localZOrder >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    }

    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Node::visit() {
    Director* director = Director::getInstance();
    // Copied, because the visit pushes matrices on the same stack.
    Mat4 parentTransform = director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    // Nothing tells whether the stack's matrix is the one of the last visit, so the recomputation
    // is forced.
    visit(director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

// The question climbs to the root through a call on each parent; a root that answers with this
// version gives null.
Scene* Node::getScene() const { return _parent ? _parent->getScene() : nullptr; }

// The upright box, in the parent's space, around this node's own content. Children that reach
// beyond it are not counted.
Rect Node::getBoundingBox() const {
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

Rect Node::boundingBox() const { return getBoundingBox(); }

// --- collaborators ---

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    // The listeners stay behind with the old dispatcher and are removed there; they are not
    // carried over to the new one.
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForNode(this, false);
    _eventDispatcher = dispatcher;
}

EventDispatcher* Node::getEventDispatcher() const { return _eventDispatcher.get(); }

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    // Running actions are dropped with the old manager, not moved.
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    _actionManager = actionManager;
}

ActionManager* Node::getActionManager() { return _actionManager.get(); }
const ActionManager* Node::getActionManager() const { return _actionManager.get(); }

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    // Timers are likewise dropped, so whatever should go on has to be scheduled again.
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    _scheduler = scheduler;
}

Scheduler* Node::getScheduler() { return _scheduler.get(); }
const Scheduler* Node::getScheduler() const { return _scheduler.get(); }

void Node::update(float delta) {
    if (_updateScriptHandler) {
        // The script runs before the components, and the container is tested only afterwards, so a
        // component the script adds is visited in this same call.
        if (ScriptEngineProtocol* engine = installedScriptEngine()) {
            engine->executeSchedule(_updateScriptHandler, delta, this);
        }
    }
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

void Node::updateTransform() {
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updateTransform();
}

// --- transforms ---

const Mat4& Node::getNodeToParentTransform() const {
    // Although const, this method refreshes the cached matrix and its flag. The returned reference
    // is to that cache, so its contents change with a rebuild after a later move.
    if (!_transformDirty) return _transform;

    // An upright node (no rotation, skew, tilt or extra transform), which
    // is nearly every node that moves, the sprites above all: the general
    // steps below with their zeros and ones written in, the same operations
    // in the same order, so the same bits. Held in locals and written once:
    // built in an array and translated in place, it was read back as
    // vectors over its own scalar stores, and the processor waits on each
    // such read (the costliest step of moving a thousand sprites).
    if (_rotationZ_X == 0.0f && _rotationZ_Y == 0.0f && _skewX == 0.0f && _skewY == 0.0f && _rotationX == 0.0f &&
        _rotationY == 0.0f && !_useAdditionalTransform && !_ignoreAnchorPointForPosition) {
        constexpr float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
        float x = _position.x;
        float y = _position.y;
        const float ax = _anchorPointInPoints.x * _scaleX;
        const float ay = _anchorPointInPoints.y * _scaleY;
        if (!_anchorPointInPoints.equals(Vec2::ZERO)) {
            // Moves the origin back by the scaled anchor. At position (100, 50), size 40 by 20,
            // middle anchor and scale 2, the anchor is (20, 10), ax and ay are 40 and 20, and the
            // origin lands at (60, 30); the anchor then maps to 2 * 20 + 60 = 100.
            x += sx * ay - cy * ax;
            y += -(sy * ax) - cx * ay;
        }
        const float m0 = cy * _scaleX, m1 = sy * _scaleX, m4 = -sx * _scaleY, m5 = cx * _scaleY, m10 = _scaleZ;
        // Translated by the anchor and back, as Mat4::translate does the
        // last column: row r is m[r] * tx + m[4 + r] * ty + m[8 + r] * 0
        // + m[12 + r], where m[2], m[3], m[6], m[7], m[8], m[9] and m[11]
        // are zeros.
        float t0 = m0 * ax + m4 * ay + 0.0f * 0.0f + x;
        float t1 = m1 * ax + m5 * ay + 0.0f * 0.0f + y;
        float t2 = 0.0f * ax + 0.0f * ay + m10 * 0.0f + _positionZ;
        float t3 = 0.0f * ax + 0.0f * ay + 0.0f * 0.0f + 1.0f;
        // Takes back what the lines above added: in the same example t0 goes from 60 to 140 and
        // back to 60. The pair cancels but for rounding, and that rounding is what the general
        // path has too.
        t0 = m0 * -ax + m4 * -ay + 0.0f * 0.0f + t0;
        t1 = m1 * -ax + m5 * -ay + 0.0f * 0.0f + t1;
        t2 = 0.0f * -ax + 0.0f * -ay + m10 * 0.0f + t2;
        t3 = 0.0f * -ax + 0.0f * -ay + 0.0f * 0.0f + t3;
        float* m = _transform.m;
        m[0] = m0;
        m[1] = m1;
        m[2] = 0.0f;
        m[3] = 0.0f;
        m[4] = m4;
        m[5] = m5;
        m[6] = 0.0f;
        m[7] = 0.0f;
        m[8] = 0.0f;
        m[9] = 0.0f;
        m[10] = m10;
        m[11] = 0.0f;
        m[12] = t0;
        m[13] = t1;
        m[14] = t2;
        m[15] = t3;
        _transformDirty = false;
        return _transform;
    }

    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        // Offsets in advance the anchor shift that is taken off further down.
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    // No trigonometry for unrotated nodes.
    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f) {
        cx = std::cos(_rotationZ_X * kDegreesToRadians);
        // The angle is negated so that positive degrees turn clockwise with y pointing up: at 90
        // degrees the x axis (1, 0) becomes (0, -1).
        sx = std::sin(-_rotationZ_X * kDegreesToRadians);
        cy = std::cos(_rotationZ_Y * kDegreesToRadians);
        sy = std::sin(-_rotationZ_Y * kDegreesToRadians);
    }

    bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);

    // Without skew the anchor offset folds into the translation.
    if (!needsSkew && !_anchorPointInPoints.equals(Vec2::ZERO)) {
        // Shifts by the rotated, scaled anchor so that the anchor lands on the position. At 90
        // degrees, scale 1, anchor (20, 10) and position (100, 50), both sines are -1 and the
        // cosines about 0, giving x = 90 and y = 70; the anchor then maps back to (100, 50).
        x += sx * anchor.y - cy * anchor.x;
        y += -(sy * anchor.x) - cx * anchor.y;
    }

    float* m = _transform.m;
    // Stored by columns: m[0] and m[1] are the x axis, m[4] and m[5] the y axis, m[12] to m[14]
    // the translation.
    std::fill(m, m + 16, 0.0f);
    m[0] = cy * _scaleX;
    m[1] = sy * _scaleX;
    m[4] = -sx * _scaleY;
    m[5] = cx * _scaleY;
    m[10] = _scaleZ;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    m[15] = 1.0f;

    // The 3D tilts turn about the anchor.
    if (!_ignoreAnchorPointForPosition) _transform.translate(anchor.x, anchor.y, 0.0f);
    // The y tilt goes in before the x tilt; with both set, swapping them would give a different
    // orientation.
    if (_rotationY != 0.0f) {
        Mat4 rotation;
        Mat4::createRotationY(_rotationY * kDegreesToRadians, &rotation);
        _transform.multiply(rotation);
    }
    if (_rotationX != 0.0f) {
        Mat4 rotation;
        Mat4::createRotationX(_rotationX * kDegreesToRadians, &rotation);
        _transform.multiply(rotation);
    }
    if (!_ignoreAnchorPointForPosition) _transform.translate(-anchor.x, -anchor.y, 0.0f);

    if (needsSkew) {
        Mat4 skew;
        skew.m[1] = std::tan(_skewX * kDegreesToRadians);
        skew.m[4] = std::tan(_skewY * kDegreesToRadians);
        _transform.multiply(skew);
        if (!_anchorPointInPoints.equals(Vec2::ZERO)) {
            // With skew the anchor shift depends on the skewed axes, so it waits until they are
            // known. The pointer m looks into _transform and thus reads the product just made; the
            // anchor is taken unscaled because those columns already contain the scale.
            m[12] += -(m[4] * _anchorPointInPoints.y) - _anchorPointInPoints.x * m[0];
            m[13] += -(m[5] * _anchorPointInPoints.y) - _anchorPointInPoints.x * m[1];
        }
    }

    if (_useAdditionalTransform) _transform.multiply(_additionalTransform);

    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const { return GLToCGAffine(getNodeToParentTransform()); }

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    // Not dirty, so the given matrix is what the getters return until some setter marks the
    // transform; it is then rebuilt from position, scale and rotation, and this one is lost. Those
    // properties are not changed to match it.
    _transformDirty = false;
    _inverseDirty = true;
    _transformUpdated = true;
}

AffineTransform Node::nodeToParentTransform() const { return getNodeToParentAffineTransform(); }

// The inverse is taken of the current transform, rebuilt first when dirty:
// inverting the stale matrix and clearing the flag would keep answering
// with it after every later move.
const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const { return GLToCGAffine(getParentToNodeTransform()); }
AffineTransform Node::parentToNodeTransform() const { return getParentToNodeAffineTransform(); }

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor is multiplied in from the left, so a point passes through the nearest one
    // first. The result is not cached: each call costs one product per level.
    for (const Node* p = _parent; p != nullptr; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent) {
        // The inner transform comes first in this call, the reverse of the matrix product above.
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

AffineTransform Node::nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

AffineTransform Node::worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    // Null switches the extra transform off. The old matrix remains stored but is not used.
    if (additionalTransform == nullptr) {
        _useAdditionalTransform = false;
    } else {
        // Copied, so the caller's matrix may go away afterwards; the affine overload below relies
        // on this when it passes the address of a local.
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    }
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 matrix = CGAffineToGL(additionalTransform);
    setAdditionalTransform(&matrix);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Mat4 worldToNode = getWorldToNodeTransform();
    // The point is taken to lie in the plane z = 0, and the z of the result is dropped.
    Vec3 point(worldPoint.x, worldPoint.y, 0.0f);
    worldToNode.transformPoint(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Mat4 nodeToWorld = getNodeToWorldTransform();
    Vec3 point(nodePoint.x, nodePoint.y, 0.0f);
    nodeToWorld.transformPoint(&point);
    return Vec2(point.x, point.y);
}

// The touch must not be null.
Vec2 Node::convertTouchToNodeSpace(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

// --- components ---

bool Node::addComponent(Component* component) {
    // Created on the first add, so nodes without components carry none; the other component
    // methods treat a missing container as an empty one.
    if (_componentContainer == nullptr) _componentContainer = new ComponentContainer(this);
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// --- opacity and colour ---

std::uint8_t Node::getOpacity() const { return _realOpacity; }
std::uint8_t Node::getDisplayedOpacity() const { return _displayedOpacity; }

void Node::setOpacity(std::uint8_t opacity) {
    // The real value is the node's own and is what getOpacity() returns. The displayed one has the
    // parent's share in it and is worked out by the call below.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    const std::uint8_t previous = _displayedOpacity;
    // A parent's 128 and an own value of 200 give 25600 / 255 = 100.39, cut to 100. A parent's 255
    // leaves the own value exactly as it is.
    _displayedOpacity = static_cast<std::uint8_t>(parentOpacity * _realOpacity / 255.0);
    // Runs even when this node does not cascade: its own look depends on the new value all the
    // same.
    updateColor();
    if (!_cascadeOpacityEnabled) return;
    // A non-null answer limits the cascade to that one child; otherwise every child is updated.
    // The argument says whether the displayed value changed, in which case the siblings need it as
    // well.
    if (Node* only = onlyChildToCascadeTo(_displayedOpacity != previous)) {
        only->updateDisplayedOpacity(_displayedOpacity);
        return;
    }
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
}

bool Node::isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

const Color3B& Node::getColor() const { return _realColor; }
const Color3B& Node::getDisplayedColor() const { return _displayedColor; }

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    const Color3B previous = _displayedColor;
    // Each channel is scaled like the opacity, so white above leaves the own colour unchanged and
    // black above makes it black.
    _displayedColor.r = static_cast<std::uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<std::uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<std::uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (!_cascadeColorEnabled) return;
    if (Node* only = onlyChildToCascadeTo(_displayedColor != previous)) {
        only->updateDisplayedColor(_displayedColor);
        return;
    }
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedColor(_displayedColor);
}

bool Node::isCascadeColorEnabled() const { return _cascadeColorEnabled; }

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::setOpacityModifyRGB(bool) {}
bool Node::isOpacityModifyRGB() const { return false; }

void Node::updateCascadeOpacity() {
    std::uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as fully opaque, whatever its own opacity is.
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    // 255 is the neutral factor: each child returns to its own opacity and passes that on if it
    // cascades itself.
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedOpacity(255);
}

// `newest` is the child just appended, or null when the add did not leave
// it last in its list (its onEnter took it out or added others): then the
// cascade reaches every child, as it did before any child was singled out.
void Node::cascadeToNewChild(Node* newest) {
    if (!_cascadeColorEnabled && !_cascadeOpacityEnabled) return;
    // The whole cascade still runs through this node's (virtual) update, so
    // subclasses that pass values on to parts of their own do so as before.
    Node* const outer = _childBeingAdded;
    _childBeingAdded = newest;
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
    _childBeingAdded = outer;
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    // As with opacity, a parent that does not cascade counts as neutral, here white.
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedColor(Color3B::WHITE);
}

// Called after each change of the displayed colour or opacity; subclasses with coloured contents
// refresh them here.
void Node::updateColor() {}

// --- actions ---

Action* Node::runAction(Action* action) {
    // Outside a running scene the action is added paused; resume() in onEnter() sets it going. The
    // action is returned so that the caller can keep or tag it.
    if (_actionManager) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

Action* Node::getActionByTag(int tag) { return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr; }

std::size_t Node::getNumberOfRunningActions() const {
    if (_actionManager == nullptr) return 0;
    return static_cast<std::size_t>(_actionManager->getNumberOfRunningActionsInTarget(const_cast<Node*>(this)));
}

// --- scheduling ---

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    // Registered as paused when the node is not running, and started by onEnter() like the
    // actions.
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
    // The script handler is freed along with the timer and set to zero, so neither a second call
    // nor the destructor frees it again.
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = installedScriptEngine()) engine->removeScriptHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    if (_scheduler) _scheduler->schedule(selector, this, interval, REPEAT_FOREVER, 0.0f, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr || _scheduler == nullptr) return;
    _scheduler->unschedule(selector, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return _scheduler && _scheduler->isScheduled(selector, const_cast<Node*>(this));
}

// --- program state ---

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) return;
    _glProgramState = glProgramState;
}

GLProgram* Node::getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

// --- physics ---

void Node::setPhysicsBody(PhysicsBody* body) {
    // Giving a node the body it already has changes nothing, and in particular does not reset the
    // starting scale recorded below.
    if (body == _physicsBody) return;

    // Held first: the previous owner may hold the only other reference.
    RefPtr<PhysicsBody> held(body);
    if (body) {
        // A body belongs to one node at a time. The call on the previous owner clears the body's
        // node, so it has to come before the new one is set. It goes no deeper, as it passes null.
        if (Node* previousOwner = body->getNode()) previousOwner->setPhysicsBody(nullptr);
        body->setNode(this);
        // Bodies turn about the middle, and setAnchorPoint() accepts just that value once a body
        // is attached.
        if (!_anchorPoint.equals(Vec2::ANCHOR_MIDDLE)) setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    }

    PhysicsWorld* oldWorld = nullptr;
    if (_physicsBody) {
        // Read before the old body leaves its world, so that the replacement can be put into the
        // same one.
        oldWorld = _physicsBody->getWorld();
        _physicsBody->removeFromWorld();
        _physicsBody->setNode(nullptr);
    }
    _physicsBody = std::move(held);
    if (_physicsBody && oldWorld) oldWorld->addBody(_physicsBody.get());

    // The scale at this moment counts as the body's original size; later scales are measured
    // against it.
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;

    if (_physicsBody) {
        Scene* worldScene = nullptr;
        // Searches upwards for the nearest scene that has a physics world. If there is none, the
        // updates below get null and use the node's local values.
        for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->_parent) {
            auto* scene = dynamic_cast<Scene*>(ancestor);
            if (scene && scene->getPhysicsWorld()) {
                worldScene = scene;
                break;
            }
        }
        if (worldScene) worldScene->getPhysicsWorld()->addBody(_physicsBody.get());
        updatePhysicsBodyScale(worldScene);
        updatePhysicsBodyPosition(worldScene);
        updatePhysicsBodyRotation(worldScene);
    }
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    if (_physicsBody) {
        if (scene && scene->getPhysicsWorld() && _parent) {
            // Bodies are placed in the scene's space. Directly below the scene the position
            // already is in it; deeper down it goes from the parent's space to the world and from
            // there into the scene.
            Vec2 position =
                _parent == scene ? _position : scene->convertToNodeSpace(_parent->convertToWorldSpace(_position));
            _physicsBody->setPosition(position);
        } else {
            _physicsBody->setPosition(_position);
        }
    }
    // Done even when this node has no body of its own, since bodies further down move with it.
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updatePhysicsBodyPosition(scene);
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    if (_physicsBody) {
        float rotation = _rotationZ_X;
        if (scene && scene->getPhysicsWorld()) {
            // Angles add up along the way and the scene's own is left out: a node at 30 degrees
            // under a parent at 45 gives its body 75.
            for (Node* ancestor = _parent; ancestor != nullptr && ancestor != scene; ancestor = ancestor->_parent) {
                rotation += ancestor->getRotation();
            }
        }
        _physicsBody->setRotation(rotation);
    }
    for (std::size_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        child->updatePhysicsBodyRotation(scene);
        // A turned ancestor swings its descendants to new places, so their positions are renewed
        // along with their angles.
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    if (_physicsBody) {
        // Relative to the scale when the body was attached: attached at 2 and now at 3 gives 1.5,
        // which the scales of the ancestors below the scene then multiply.
        float scaleX = _scaleX / _physicsScaleStartX;
        float scaleY = _scaleY / _physicsScaleStartY;
        if (scene && scene->getPhysicsWorld()) {
            for (Node* ancestor = _parent; ancestor != nullptr && ancestor != scene; ancestor = ancestor->_parent) {
                scaleX *= ancestor->getScaleX();
                scaleY *= ancestor->getScaleY();
            }
        }
        _physicsBody->setScale(scaleX, scaleY);
    }
    // Each body below works out its own product up to the scene, so nothing has to be handed down
    // but the scene.
    for (std::size_t i = 0; i < _children.size(); ++i) _children.at(i)->updatePhysicsBodyScale(scene);
}

}  // namespace engine

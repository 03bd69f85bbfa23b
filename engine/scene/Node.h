#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/AffineTransform.h"
#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vector.h"
#include "engine/scene/Scheduler.h"

namespace engine {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Touch;

// The scene-graph node: every visible object derives from it. A node has a
// geometry (position, anchor, size, scale, rotation, skew) that gives its
// node-to-parent transform, a colour and opacity that can cascade to its
// children, an ordered list of children that it owns, and links to the
// director's scheduler, action manager and event dispatcher through which
// its timers, actions and listeners run while it is in a running scene.
//
// The order of the virtual operations below is part of the interface:
// subclasses extend it and rely on it. Setters do nothing when the value is
// unchanged; a change that affects geometry marks the cached transform,
// which is rebuilt during the next visit.
class Node : public Ref {
public:
    // Bits of the flags a visit hands from parent to child.
    enum {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,     // this node or an ancestor moved
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,  // this node or an ancestor resized
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    // Node events handed to an installed script engine.
    enum ScriptNodeEvent {
        kNodeOnEnter = 0,
        kNodeOnExit = 1,
        kNodeOnEnterTransitionDidFinish = 2,
        kNodeOnExitTransitionDidStart = 3,
        kNodeOnCleanup = 4,
    };

    // The process-wide order-of-arrival counter: every node added as a child
    // (ordinary or protected) or reordered takes its value, then it is
    // incremented. Starts at 1.
    static std::int32_t nextOrderOfArrival;

    // An autoreleased node whose init succeeded, or null.
    static Node* create();

    ~Node() override;

    // --- Virtual operations, in table order ---

    // "<Node | Tag = %d" (no closing bracket).
    virtual std::string getDescription() const;

    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder);
    // Stores the z-order without telling the parent or the dispatcher.
    virtual void storeLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const;
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const;

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    // Scale X.
    virtual float getScale() const;
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position);
    // Position as a fraction of the parent's content size; the position
    // itself is computed during the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const;
    virtual const Vec2& getNormalizedPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    // Also sets the global z-order to the same value.
    virtual void setPositionZ(float positionZ);
    virtual void setZ(float positionZ);
    virtual float getPositionZ() const;
    virtual float getZ() const;

    // Degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;

    // Normalised: (0, 0) bottom-left, (1, 1) top-right.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const;
    virtual const Vec2& getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const;

    // Degrees, clockwise: sets both rotation-skews.
    virtual void setRotation(float rotation);
    // Rotation-skew X.
    virtual float getRotation() const;
    // (tilt about X, tilt about Y, rotation).
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX);
    virtual float getRotationSkewX() const;
    virtual float getRotationX() const;
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY);
    virtual float getRotationSkewY() const;
    virtual float getRotationY() const;

    // When set, the position places the bottom-left corner instead of the
    // anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    // Children. A child that already has a parent is refused (logged).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls callback for every node that the pattern names, until it returns
    // true. "name" and "a/b" search below this node; "//name" searches at
    // any depth; a trailing "/.." names grandchildren below children with
    // alphanumeric names. Components are regular expressions (ECMAScript)
    // matched against whole names. An invalid expression throws
    // std::regex_error.
    virtual void enumerateChildren(const std::string& pattern, const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren();
    virtual const Vector<Node*>& getChildren() const;
    virtual std::size_t getChildrenCount() const;
    virtual void setParent(Node* parent);
    virtual Node* getParent();
    virtual const Node* getParent() const;
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts by (local z-order, order of arrival) when an add or reorder
    // happened since the last sort.
    virtual void sortAllChildren();
    // That order, for any list of siblings (protected children too).
    static bool siblingOrderLess(Node* a, Node* b);

    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual std::string getName() const;
    virtual void setName(const std::string& name);
    // Not owned.
    virtual void* getUserData();
    virtual const void* getUserData() const;
    virtual void setUserData(void* userData);
    // Retained.
    virtual Ref* getUserObject();
    virtual const Ref* getUserObject() const;
    virtual void setUserObject(Ref* userObject);

    // Lifecycle, driven by the director, transitions and parents.
    virtual bool isRunning() const;
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Removes this subtree's actions and timers for good.
    virtual void cleanup();

    // Queues this node's render commands; empty here.
    virtual void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);
    virtual void draw();
    // Negative children, this node, the other children; parentTransform is
    // the parent's model-view matrix.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    virtual void visit();

    // The scene above this node, or null.
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const;

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const;
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager();
    virtual const ActionManager* getActionManager() const;
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler();
    virtual const Scheduler* getScheduler() const;

    // Per-frame update (after scheduleUpdate): runs the components.
    virtual void update(float delta);
    // Subclasses that write into a batch override this.
    virtual void updateTransform();

    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Stores a ready-made node-to-parent matrix (the cached inverse is kept).
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const;
    // The inverse of the stored transform as it stands (a dirty transform is
    // not rebuilt first).
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const;
    // The world is the root node's space, without the projection.
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const;

    // Components, in a container created on the first add.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual void removeAllComponents();

    // Colour and opacity: the real values are what was set; the displayed
    // ones include what a cascading parent passes down.
    virtual std::uint8_t getOpacity() const;
    virtual std::uint8_t getDisplayedOpacity() const;
    virtual void setOpacity(std::uint8_t opacity);
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const;
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const;
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const;
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const;

    virtual bool init();

protected:
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Pushes the displayed colour and opacity into a subclass's vertices.
    virtual void updateColor();
    // Gives a child just added the colour and opacity this node cascades,
    // as updateCascadeColor and updateCascadeOpacity do for every child.
    void cascadeToNewChild(Node* child);
    // The one child a cascade from this node still has to reach, or null
    // when every child must be reached: only while a child is being added
    // and this node's own displayed value stays what it was, since the
    // other children show that value already. Keeps adding N children to a
    // cascading parent linear in N.
    Node* onlyChildToCascadeTo(bool ownValueChanged) const { return ownValueChanged ? nullptr : _childBeingAdded; }

public:
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);

    // --- Non-virtual operations ---

    void setOrderOfArrival(std::int32_t orderOfArrival) { _orderOfArrival = orderOfArrival; }
    std::int32_t getOrderOfArrival() const { return _orderOfArrival; }

    // Null turns the additional transform off; otherwise a copy is appended
    // to the node-to-parent transform.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    // The world matrix computed by the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    void setModelViewTransform(const Mat4& transform) {
        _modelViewTransform = transform;
        _modelViewIdentity = ModelViewIdentity::UNKNOWN;
    }

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;

    // parentTransform × node-to-parent transform.
    Mat4 transform(const Mat4& parentTransform);
    // Combines the parent's flags with this node's own dirt, recomputes the
    // model-view transform when either is set and clears this node's dirt.
    std::uint32_t processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags);

    // Timers, actions and listeners on hold (onExit) or live (onEnter).
    void pause();
    void resume();

    // Actions.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    Action* getActionByTag(int tag);
    std::size_t getNumberOfRunningActions() const;

    // Per-frame update of this node's virtual update(dt).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Timers of this node's member functions, repeating forever.
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;

    Component* getComponent(const std::string& name) const;

    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    // Retained; null clears it.
    void setGLProgramState(GLProgramState* glProgramState);
    // The program of the program state, or null without one.
    GLProgram* getGLProgram() const;

    PhysicsBody* getPhysicsBody() const { return _physicsBody.get(); }
    // Attaching a body forces the anchor point to the middle.
    void setPhysicsBody(PhysicsBody* body);

    // Each lifecycle operation first calls its callback when one is set.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _onEnterTransitionDidFinishCallback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _onExitTransitionDidStartCallback;
    }

    // Script binding: a script function id for update (0 = none) and the
    // installed script engine's kind (0 = none).
    int getScriptHandler() const { return _updateScriptHandler; }
    void setScriptHandler(int handler) { _updateScriptHandler = handler; }
    int getScriptType() const { return _scriptType; }

protected:
    Node();

    // The common steps of the tag and name overloads of addChild.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // Exits, cleans up and unlinks child, then drops it from list: the
    // children, or another list of this node's (a protected node's own);
    // index is where it was found, a hint only.
    void detachChild(Vector<Node*>& list, Node* child, std::ptrdiff_t index, bool doCleanup);
    // Detaches every child in list, as many rounds as exit callbacks that
    // add children make needed.
    void detachAllChildren(Vector<Node*>& list, bool cleanup);

    // The name search: one level, following a path of expressions.
    bool doEnumerate(std::string path, const std::function<bool(Node*)>& callback) const;
    // The same search started at node and at every node below it.
    bool doEnumerateRecursive(const Node* node, const std::string& path,
                              const std::function<bool(Node*)>& callback) const;

    // Calls operation on every entry of list that is still a child of this
    // node when its turn comes. Callbacks run by operation may add or remove
    // siblings; with includeAdded, children added meanwhile are walked too.
    void forEachChildSafely(const Vector<Node*>& list, const std::function<void(Node*)>& operation,
                            bool includeAdded = false);

    // Whether the parent's model-view given to this node's visit is the
    // identity; for the parent's own matrix, asked once a frame of it.
    bool parentTransformIsIdentity(const Mat4& parentTransform) const;

    // Sets the transform-dirty, inverse-dirty and transform-updated flags.
    void markTransformDirty();

    // Offers a node event to an installed script engine of the event kind;
    // true when the engine handled it and the operation must stop.
    bool offerScriptNodeEvent(ScriptNodeEvent event);
    // Sends a node event to an installed script engine of the callback kind.
    void sendScriptNodeEvent(ScriptNodeEvent event);

    float _rotationX = 0.0f;    // 3D tilt about X, degrees
    float _rotationY = 0.0f;    // 3D tilt about Y, degrees
    float _rotationZ_X = 0.0f;  // rotation-skew X, degrees clockwise
    float _rotationZ_Y = 0.0f;  // rotation-skew Y, degrees clockwise
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition = false;
    // A normalized position set since the last visit still waits to be
    // turned into a position.
    bool _normalizedPositionDirty = false;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;

    Mat4 _modelViewTransform;
    // Whether _modelViewTransform is the identity, worked out when a child
    // first asks after it was written (see parentTransformIsIdentity).
    enum class ModelViewIdentity : std::uint8_t { UNKNOWN, IDENTITY, NOT_IDENTITY };
    mutable ModelViewIdentity _modelViewIdentity = ModelViewIdentity::UNKNOWN;
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    mutable Mat4 _inverse;
    mutable bool _inverseDirty = true;
    Mat4 _additionalTransform;
    bool _useAdditionalTransform = false;
    bool _transformUpdated = true;

    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    Vector<Node*> _children;
    Node* _parent = nullptr;

    int _tag = -1;
    std::string _name;
    std::size_t _hashOfName = 0;

    void* _userData = nullptr;
    RefPtr<Ref> _userObject;
    RefPtr<GLProgramState> _glProgramState;

    std::int32_t _orderOfArrival = 0;

    RefPtr<Scheduler> _scheduler;
    RefPtr<ActionManager> _actionManager;
    RefPtr<EventDispatcher> _eventDispatcher;

    bool _running = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;

    int _updateScriptHandler = 0;
    int _scriptType = 0;

    ComponentContainer* _componentContainer = nullptr;

    RefPtr<PhysicsBody> _physicsBody;
    float _physicsScaleStartX = 1.0f;
    float _physicsScaleStartY = 1.0f;

    std::uint8_t _displayedOpacity = 255;
    std::uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    // Set by cascadeToNewChild for the length of its cascade.
    Node* _childBeingAdded = nullptr;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

private:
    // Keeps the physics body in step after the node is scaled.
    void updatePhysicsBodyAfterScale();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

}  // namespace engine

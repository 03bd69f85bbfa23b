/*
 * Plays a document's keyframe timelines on its nodes by turning them into engine actions. Starting
 * a sequence stops the actions of the root and the recorded nodes, puts each animated property at
 * its first keyframe, queues actions for the later ones, and returns the other recorded properties
 * to their base values. Callbacks, sounds and the completion step run on the root, and a counter
 * of starts silences steps left from an earlier start. Completion clears the running sequence,
 * starts a chained one if there is one, and then tells the delegate. A root must be set before a
 * start; the node maps are keyed by plain pointers, which a separate set of retained nodes keeps
 * valid.
 */
#include "engine/scenefile/CCBAnimationManager.h"

#include <algorithm>

#include <cmath>
#include <new>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBKeyframeActions.h"
#include "engine/scenefile/CCBRelativePositioning.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine::scenefile {

// Sits on the root node as a component so that the manager learns when its
// root is destroyed (a node drops its components as it dies) and never
// touches it afterwards. The root holds the manager as its user object, so
// the manager cannot hold the root; this is the link back.
class CCBRootWatch : public Component {
public:
    explicit CCBRootWatch(CCBAnimationManager* manager) : _manager(manager) {
        // The object id in the name lets the manager remove its own watch by name even if another
        // manager's watch sits on the same node.
        setName("CCBAnimationManager.root." + std::to_string(manager->getObjectID()));
    }
    void onExit() override {
        Component::onExit();
        // Null once the manager has detached itself, in setRootNode or its destructor; removing
        // the watch then must not count as the root's death. Clearing it before the call also
        // makes a second onExit do nothing.
        if (_manager != nullptr) {
            CCBAnimationManager* manager = _manager;
            _manager = nullptr;
            manager->rootDestroyed();
        }
    }
    // Not retained; whichever side lets go first sets it to null.
    CCBAnimationManager* _manager;
};

namespace {

// Times from a file may be anything; a span that is not a finite,
// non-negative number is no span at all.
float sanitizedDuration(float seconds) { return (std::isfinite(seconds) && seconds > 0.0f) ? seconds : 0.0f; }

// A missing element reads as 0, so a list with only x gives y = 0.
float vectorFloat(const Value& value, std::size_t index) {
    const ValueVector& list = value.asValueVector();
    return index < list.size() ? list[index].asFloat() : 0.0f;
}

// A position or scale type missing from the list reads as type 0.
int vectorInt(const Value& value, std::size_t index) {
    const ValueVector& list = value.asValueVector();
    return index < list.size() ? list[index].asInt() : 0;
}

// A missing component counts as 0: a map holding only "r" = 255 gives pure red.
std::uint8_t mapByte(const Value& value, const char* key) {
    const ValueMap& map = value.asValueMap();
    auto it = map.find(key);
    return it != map.end() ? it->second.asByte() : 0;
}

Color3B colorOf(const Value& value) { return Color3B(mapByte(value, "r"), mapByte(value, "g"), mapByte(value, "b")); }

// When each keyframe of a channel is due. Each waits out the time from its
// predecessor's listed time to its own, so one listed earlier than its
// predecessor comes right after it; a time that is not a number does not
// move the clock.
class ChannelClock {
public:
    // The result never decreases, so a channel's steps come out already in time order. Listed
    // times 1, 3, 2, 4 fall due at 1, 3, 3, 5: the step back to 2 adds no wait, and the 4 comes
    // two seconds after it.
    float dueTime(float keyframeTime) {
        if (!std::isfinite(keyframeTime)) return _due;
        const float gap = keyframeTime - _listed;
        // While the channel is in order the keyframe's own time is exact;
        // summing the gaps could put a keyframe at the end past the end.
        if (gap > 0.0f) _due = _due == _listed ? keyframeTime : _due + gap;
        // Moves back too when a keyframe is listed earlier, because the next wait is measured from
        // this keyframe and not from the latest time seen.
        _listed = keyframeTime;
        return _due;
    }

private:
    float _listed = 0.0f;
    float _due = 0.0f;
};

// Appends the steps' actions with the waits between them, from the time
// *clock to the last step's time, where it leaves *clock.
template <typename Iterator>
void appendTimed(Vector<FiniteTimeAction*>* actions, Iterator first, Iterator last, float* clock) {
    // Expects the steps sorted by time; one that lies before the clock is appended without a wait.
    // Steps at 0.5, 0.5 and 2 become a wait of 0.5, two actions, a wait of 1.5 and the third
    // action.
    for (; first != last; ++first) {
        const float gap = first->time - *clock;
        if (gap > 0.0f) {
            actions->pushBack(DelayTime::create(gap));
            *clock = first->time;
        }
        // A step without an action still had its wait appended above, so it passes time and
        // nothing else.
        if (first->action != nullptr) actions->pushBack(first->action);
    }
}

// Null only when there is neither a wait nor an action; steps that have times but no actions still
// give a sequence of waits.
template <typename Iterator>
Sequence* sequenceOf(Iterator first, Iterator last) {
    Vector<FiniteTimeAction*> actions;
    float clock = 0.0f;
    appendTimed(&actions, first, last, &clock);
    return actions.empty() ? nullptr : Sequence::create(actions);
}

}  // namespace

// The result is autoreleased, so a caller that wants to keep it must retain it; null when the
// allocation fails.
CCBAnimationManager* CCBAnimationManager::create() {
    auto* manager = new (std::nothrow) CCBAnimationManager();
    if (manager != nullptr) manager->autorelease();
    return manager;
}

// During construction the virtual call reaches this class's init, not an override in a subclass.
CCBAnimationManager::CCBAnimationManager() { init(); }

CCBAnimationManager::~CCBAnimationManager() {
    if (_rootNode != nullptr) {
        Node* root = _rootNode;
        if (_rootWatch != nullptr) {
            // Unlinked before the removal: otherwise the watch's onExit could call rootDestroyed
            // on a manager that is already being destroyed.
            _rootWatch->_manager = nullptr;
            root->removeComponent(_rootWatch->getName());
            _rootWatch = nullptr;
        }
        // The completion step and the channels hold a pointer to this
        // manager; none of them may run after it.
        root->stopAllActions();
        _rootNode = nullptr;
    }
    _runningSequence.reset();
    _nodeTimelines.clear();
    _baseValues.clear();
    _baseObjects.clear();
    // Matches the single retain that retainNode takes per node. The maps keyed by these nodes are
    // emptied first, so no key outlives its node.
    for (Node* node : _retainedNodes) node->release();
    _retainedNodes.clear();
}

bool CCBAnimationManager::init() { return true; }

// --- nodes -------------------------------------------------------------------

void CCBAnimationManager::setRootNode(Node* root) {
    // Setting the same root again keeps the watch that is already in place.
    if (root == _rootNode) return;
    if (_rootNode != nullptr && _rootWatch != nullptr) {
        // Unlinked first, so that removing the watch from a root that lives on is not taken for
        // that root's death.
        _rootWatch->_manager = nullptr;
        _rootNode->removeComponent(_rootWatch->getName());
        _rootWatch = nullptr;
    }
    _rootNode = root;
    if (root == nullptr) return;
    // The root holds this manager; holding it back would keep both alive.
    if (_retainedNodes.erase(root) > 0) root->release();
    // The local reference takes over the one from new and ends with this function. After that the
    // root's component list keeps the watch alive, and _rootWatch is only a plain pointer to it.
    const auto watch = RefPtr<CCBRootWatch>::adopt(new (std::nothrow) CCBRootWatch(this));
    if (watch == nullptr) return;
    if (root->addComponent(watch.get())) _rootWatch = watch.get();
}

// Reached from the watch's onExit, so the watch is forgotten here and not removed. The sequences
// stay loaded, but runAnimationsForSequenceId refuses to start them while there is no root.
void CCBAnimationManager::rootDestroyed() {
    _rootWatch = nullptr;
    _rootNode = nullptr;
    _runningSequence.reset();
    // Everything recorded belongs to the dead root's tree.
    _nodeTimelines.clear();
    _baseValues.clear();
    _baseObjects.clear();
    _documentOutletNodes.clear();
    _documentCallbackNodes.clear();
    // Releasing a node may destroy it and run code that comes back to this manager. With the set
    // swapped out first, such code finds it empty and cannot change the one being walked.
    std::unordered_set<Node*> retained;
    retained.swap(_retainedNodes);
    for (Node* node : retained) node->release();
}

// Takes one reference per node however often the node is recorded. The root is left out, since it
// holds this manager and the two would keep each other alive.
void CCBAnimationManager::retainNode(Node* node) {
    if (node == nullptr || node == _rootNode) return;
    if (_retainedNodes.insert(node).second) node->retain();
}

// The opposite of retainNode: gives the reference back once no map has an entry for the node and
// neither document list names it. An entry whose inner map is empty still counts as use. The node
// may be destroyed here, so callers must not touch it afterwards.
void CCBAnimationManager::releaseNodeIfUnused(Node* node) {
    if (_nodeTimelines.count(node) || _baseValues.count(node) || _baseObjects.count(node)) return;
    const auto listed = [node](const std::vector<Node*>& nodes) {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    };
    if (listed(_documentOutletNodes) || listed(_documentCallbackNodes)) return;
    if (_retainedNodes.erase(node) > 0) node->release();
}

// Callers pass node->getParent(), so a node without a parent, such as a root not yet placed in a
// tree, is measured against the root container size.
const Size& CCBAnimationManager::getContainerSize(Node* node) const {
    return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

void CCBAnimationManager::addNode(Node* node, const CCBNodeTimelines& timelines) {
    if (node == nullptr) return;
    // The node becomes a plain pointer key that later starts follow, so it must be held from here
    // on.
    retainNode(node);
    _nodeTimelines[node] = timelines;
}

void CCBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName) {
    if (node == nullptr) return;
    retainNode(node);
    _baseValues[node][propertyName] = value;
}

// Returns a reference into the map, valid only until that entry is replaced or erased; a caller
// that calls into nodes while using it should copy it first.
const Value& CCBAnimationManager::getBaseValue(Node* node, const std::string& propertyName) const {
    auto values = _baseValues.find(node);
    if (values == _baseValues.end()) return Value::Null;
    auto it = values->second.find(propertyName);
    return it != values->second.end() ? it->second : Value::Null;
}

void CCBAnimationManager::setBaseObject(Ref* object, Node* node, const std::string& propertyName) {
    if (node == nullptr) return;
    // A null object removes the record for this property. The node stays retained, and its inner
    // map may be left empty.
    if (object == nullptr) {
        auto objects = _baseObjects.find(node);
        if (objects != _baseObjects.end()) objects->second.erase(propertyName);
        return;
    }
    retainNode(node);
    _baseObjects[node].insert(propertyName, object);
}

Ref* CCBAnimationManager::getBaseObject(Node* node, const std::string& propertyName) const {
    auto objects = _baseObjects.find(node);
    return objects != _baseObjects.end() ? objects->second.at(propertyName) : nullptr;
}

void CCBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode) {
    if (fromNode == nullptr || toNode == nullptr || fromNode == toNode) return;
    // Held before anything moves, since the maps below take it as a key; released again at the end
    // if nothing was recorded under it.
    retainNode(toNode);

    auto values = _baseValues.find(fromNode);
    if (values != _baseValues.end()) {
        // Taken out into a local first: the old entry is erased and the new one may rehash the
        // map, which would invalidate the iterator. Each kind moved replaces what toNode had of
        // that kind, while a kind that fromNode lacks leaves toNode's own entry in place.
        ValueMap moved = std::move(values->second);
        _baseValues.erase(values);
        _baseValues[toNode] = std::move(moved);
    }
    auto objects = _baseObjects.find(fromNode);
    if (objects != _baseObjects.end()) {
        Map<std::string, Ref*> moved = objects->second;
        _baseObjects.erase(objects);
        _baseObjects[toNode] = moved;
    }
    auto timelines = _nodeTimelines.find(fromNode);
    if (timelines != _nodeTimelines.end()) {
        CCBNodeTimelines moved = timelines->second;
        _nodeTimelines.erase(timelines);
        _nodeTimelines[toNode] = moved;
    }

    releaseNodeIfUnused(toNode);
    // Last, because it may destroy fromNode. Document outlet and callback lists are not moved, so
    // a node named there keeps its reference.
    releaseNodeIfUnused(fromNode);
}

// --- sequences ---------------------------------------------------------------

int CCBAnimationManager::getSequenceId(const std::string& name) const {
    for (CCBSequence* sequence : _sequences) {
        if (sequence->getName() == name) return sequence->getSequenceId();
    }
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int sequenceId) const {
    for (CCBSequence* sequence : _sequences) {
        if (sequence->getSequenceId() == sequenceId) return sequence;
    }
    return nullptr;
}

std::string CCBAnimationManager::getRunningSequenceName() const {
    return _runningSequence != nullptr ? _runningSequence->getName() : std::string();
}

void CCBAnimationManager::setCallFunc(CallFunc* callFunc, const std::string& key) {
    // A null function unbinds the key.
    if (callFunc == nullptr) {
        _scriptCallbacks.erase(key);
        return;
    }
    _scriptCallbacks.insert(key, callFunc);
}

void CCBAnimationManager::addDocumentOutletNode(Node* node) {
    if (node == nullptr) return;
    // A node added twice is listed twice but retained once.
    retainNode(node);
    _documentOutletNodes.push_back(node);
}

void CCBAnimationManager::addDocumentCallbackNode(Node* node) {
    if (node == nullptr) return;
    retainNode(node);
    _documentCallbackNodes.push_back(node);
}

// --- playing -------------------------------------------------------------------

void CCBAnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    const int sequenceId = getSequenceId(name);
    if (sequenceId == -1) {
        log("CCBAnimationManager: no sequence named \"%s\"", name.c_str());
        return;
    }
    runAnimationsForSequenceId(sequenceId);
}

void CCBAnimationManager::runAnimationsForSequenceId(int sequenceId) {
    if (_rootNode == nullptr) {
        log("CCBAnimationManager: no root node to run sequence %d on", sequenceId);
        return;
    }
    CCBSequence* sequence = getSequence(sequenceId);
    if (sequence == nullptr) {
        log("CCBAnimationManager: no sequence with id %d", sequenceId);
        return;
    }

    // Stopping actions releases them, and a callback action holds its
    // target: the last reference to the root (and with it this manager)
    // may go with it. Both stay alive until this start is done.
    const RefPtr<CCBAnimationManager> self(this);
    const RefPtr<Node> root(_rootNode);
    RefPtr<CCBSequence> running(sequence);

    // Ends the previous start's callbacks, sounds and completion step, along with whatever else
    // was running on the root.
    root->stopAllActions();

    // A snapshot: the resets below call into nodes, which must not change
    // what is being walked.
    std::vector<Node*> nodes;
    nodes.reserve(_nodeTimelines.size());
    for (auto& entry : _nodeTimelines) nodes.push_back(entry.first);

    for (Node* node : nodes) {
        auto timelines = _nodeTimelines.find(node);
        // Looked up again because a reset of an earlier node may have changed the map. An entry
        // that has gone may mean the node has gone too, so the pointer is not followed.
        if (timelines == _nodeTimelines.end()) continue;
        node->stopAllActions();

        // Copies hold their own references on the properties.
        CCBPropertyTimelines properties;
        auto forSequence = timelines->second.find(sequenceId);
        // A node this sequence does not animate keeps an empty list here, so all its recorded
        // properties return to their base values below.
        if (forSequence != timelines->second.end()) properties = forSequence->second;

        std::unordered_set<std::string> animated;
        for (auto& entry : properties) {
            animated.insert(entry.first);
            // Must come before the actions: those that move to a target begin from whatever value
            // the node has when they start.
            setFirstFrame(node, entry.second);
            runPropertyAction(node, entry.second);
        }

        // Put back what other sequences may have changed.
        auto values = _baseValues.find(node);
        if (values != _baseValues.end()) {
            // Copied because the setters call into the node, which could change the recorded
            // values during the walk.
            ValueMap baseValues = values->second;
            for (auto& entry : baseValues) {
                if (!animated.count(entry.first)) setAnimatedProperty(entry.first, node, entry.second, nullptr);
            }
        }
        auto objects = _baseObjects.find(node);
        if (objects != _baseObjects.end()) {
            Map<std::string, Ref*> baseObjects = objects->second;
            for (auto& entry : baseObjects) {
                if (!animated.count(entry.first)) setAnimatedProperty(entry.first, node, Value::Null, entry.second);
            }
        }
    }

    // Raised before the new steps capture it and after the resets. Steps made for start 3 then
    // compare 3 with 4 and do nothing, even if the frame that stopped them still reaches them.
    ++_starts;
    runChannelsAndCompletion(root.get(), sequence);

    // Set last, so code called during the resets still sees the previous sequence as the running
    // one, if there was one.
    _runningSequence = std::move(running);
}

void CCBAnimationManager::onSequenceCompleted() {
    // The delegate may drop the document (and this manager) while it hears
    // of the end.
    const RefPtr<CCBAnimationManager> self(this);
    std::string name;
    int chainedId = -1;
    // Name and chained id are read before the reset, which may free the sequence.
    if (_runningSequence != nullptr) {
        name = _runningSequence->getName();
        chainedId = _runningSequence->getChainedSequenceId();
        _runningSequence.reset();
    }
    _lastCompletedSequenceName = name;

    // The chained sequence starts before the delegate hears of the end, so the delegate already
    // sees it as running, and a start made by the delegate replaces it. An id of -1 means no
    // chain.
    if (chainedId != -1) runAnimationsForSequenceId(chainedId);
    if (_delegate != nullptr) _delegate->completedAnimationSequenceNamed(name);
}

void CCBAnimationManager::setFirstFrame(Node* node, CCBSequenceProperty* property) {
    const Vector<CCBKeyframe*>& keyframes = property->getKeyframes();
    // Without keyframes the property goes back to its recorded base. Otherwise the first value
    // applies at once, even if that keyframe is listed later than 0; a single keyframe thus simply
    // holds its value.
    if (keyframes.empty()) {
        setAnimatedProperty(property->getName(), node, getBaseValue(node, property->getName()),
                            getBaseObject(node, property->getName()));
    } else {
        CCBKeyframe* first = keyframes.at(0);
        setAnimatedProperty(property->getName(), node, first->getValue(), first->getObject());
    }
}

void CCBAnimationManager::setAnimatedProperty(const std::string& name, Node* node, const Value& value, Ref* object) {
    if (name == "position") {
        // The type comes from the recorded base value, never from the keyframe, so setBaseValue
        // for "position" decides how every keyframe's x and y are read. The "scale" branch works
        // the same way.
        const int positionType = vectorInt(getBaseValue(node, "position"), 2);
        Vec2 point(vectorFloat(value, 0), vectorFloat(value, 1));
        node->setPosition(toAbsolutePosition(point, positionType, getContainerSize(node->getParent())));
    } else if (name == "scale") {
        const int scaleType = vectorInt(getBaseValue(node, "scale"), 2);
        setScaleWithType(node, vectorFloat(value, 0), vectorFloat(value, 1), scaleType);
    } else if (name == "skew") {
        node->setSkewX(vectorFloat(value, 0));
        node->setSkewY(vectorFloat(value, 1));
    } else if (name == "rotation") {
        node->setRotation(value.asFloat());
    } else if (name == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (name == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (name == "opacity") {
        node->setOpacity(value.asByte());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<Sprite*>(node);
        auto* frame = dynamic_cast<SpriteFrame*>(object);
        // Left as it is unless the node is a sprite and the object a sprite frame.
        if (sprite != nullptr && frame != nullptr) sprite->setSpriteFrame(frame);
    } else if (name == "color") {
        node->setColor(colorOf(value));
    } else if (name == "visible") {
        node->setVisible(value.asBool());
    } else {
        log("unsupported property name is %s", name.c_str());
    }
}

void CCBAnimationManager::runPropertyAction(Node* node, CCBSequenceProperty* property) {
    const Vector<CCBKeyframe*>& keyframes = property->getKeyframes();
    // One keyframe has nothing to move towards; setFirstFrame has already applied it.
    if (keyframes.size() < 2) return;

    Vector<FiniteTimeAction*> steps;
    const float firstTime = sanitizedDuration(keyframes.at(0)->getTime());
    if (firstTime > 0.0f) steps.pushBack(DelayTime::create(firstTime));

    // One action per pair of neighbours. Keyframes at 0.5, 1 and 3 give a wait of 0.5, then
    // actions lasting 0.5 and 2 seconds.
    for (std::size_t i = 0; i + 1 < keyframes.size(); ++i) {
        CCBKeyframe* from = keyframes.at(i);
        CCBKeyframe* to = keyframes.at(i + 1);
        ActionInterval* action = actionForProperty(from, to, property->getName(), node);
        if (action == nullptr) continue;
        // The easing belongs to the keyframe that opens the segment, so that of the last keyframe
        // is not used.
        action = easeAction(action, from->getEasingType(), from->getEasingOpt());
        if (action != nullptr) steps.pushBack(action);
    }
    if (steps.empty()) return;
    if (Sequence* sequence = Sequence::create(steps)) node->runAction(sequence);
}

ActionInterval* CCBAnimationManager::actionForProperty(CCBKeyframe* from, CCBKeyframe* to, const std::string& name,
                                                       Node* node) {
    // Keyframes at equal or falling times give 0, which makes the change immediate. Only the time
    // is taken from the earlier keyframe; the target value comes from the later one.
    const float duration = sanitizedDuration(to->getTime() - from->getTime());
    const Value& value = to->getValue();

    if (name == "rotation") return CCBRotateTo::create(duration, value.asFloat());
    if (name == "rotationX") return CCBRotateXTo::create(duration, value.asFloat());
    if (name == "rotationY") return CCBRotateYTo::create(duration, value.asFloat());
    if (name == "opacity") return FadeTo::create(duration, value.asByte());
    if (name == "color") {
        Color3B color = colorOf(value);
        return TintTo::create(duration, color.r, color.g, color.b);
    }
    if (name == "visible") {
        // Show and Hide are cast to their common base because both arms of the conditional need
        // one type. The wait comes first, so the node switches when the later keyframe is due.
        FiniteTimeAction* toggle = value.asBool() ? static_cast<FiniteTimeAction*>(Show::create())
                                                  : static_cast<FiniteTimeAction*>(Hide::create());
        return Sequence::createWithTwoActions(DelayTime::create(duration), toggle);
    }
    if (name == "displayFrame") {
        return Sequence::createWithTwoActions(DelayTime::create(duration),
                                              CCBSetSpriteFrame::create(dynamic_cast<SpriteFrame*>(to->getObject())));
    }
    if (name == "position") {
        const int positionType = vectorInt(getBaseValue(node, "position"), 2);
        Vec2 point(vectorFloat(value, 0), vectorFloat(value, 1));
        // The target is worked out once, when the sequence starts; a parent resized during play
        // does not shift it.
        return MoveTo::create(duration, toAbsolutePosition(point, positionType, getContainerSize(node->getParent())));
    }
    if (name == "scale") {
        float x = vectorFloat(value, 0);
        float y = vectorFloat(value, 1);
        // ScaleTo takes the final scale, so the resolution factor is applied to both axes here
        // when the recorded base type asks for it.
        if (vectorInt(getBaseValue(node, "scale"), 2) == static_cast<int>(ScaleType::MultiplyResolution)) {
            x *= kResolutionScale;
            y *= kResolutionScale;
        }
        return ScaleTo::create(duration, x, y);
    }
    if (name == "skew") return SkewTo::create(duration, vectorFloat(value, 0), vectorFloat(value, 1));

    log("CCBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

ActionInterval* CCBAnimationManager::easeAction(ActionInterval* action, CCBKeyframe::EasingType easingType,
                                                float easingOpt) {
    // The "visible" and "displayFrame" steps switch at the segment's end
    // whatever the easing.
    if (dynamic_cast<Sequence*>(action) != nullptr) return action;

    using Easing = CCBKeyframe::EasingType;
    ActionInterval* eased = nullptr;
    // Only the cubic and elastic kinds use easingOpt. A kind not listed is logged and plays as
    // linear.
    switch (easingType) {
        case Easing::Instant: eased = CCBEaseInstant::create(action); break;
        case Easing::Linear: return action;
        case Easing::CubicIn: eased = EaseIn::create(action, easingOpt); break;
        case Easing::CubicOut: eased = EaseOut::create(action, easingOpt); break;
        case Easing::CubicInOut: eased = EaseInOut::create(action, easingOpt); break;
        case Easing::ElasticIn: eased = EaseElasticIn::create(action, easingOpt); break;
        case Easing::ElasticOut: eased = EaseElasticOut::create(action, easingOpt); break;
        case Easing::ElasticInOut: eased = EaseElasticInOut::create(action, easingOpt); break;
        case Easing::BounceIn: eased = EaseBounceIn::create(action); break;
        case Easing::BounceOut: eased = EaseBounceOut::create(action); break;
        case Easing::BounceInOut: eased = EaseBounceInOut::create(action); break;
        case Easing::BackIn: eased = EaseBackIn::create(action); break;
        case Easing::BackOut: eased = EaseBackOut::create(action); break;
        case Easing::BackInOut: eased = EaseBackInOut::create(action); break;
        default: log("CCBReader: Unkown easing type %d", static_cast<int>(easingType)); return action;
    }
    // If the wrapper could not be made, the segment still plays, without easing, and keeps its
    // time.
    return eased != nullptr ? eased : action;
}

void CCBAnimationManager::runChannelsAndCompletion(Node* root, CCBSequence* sequence) {
    // Callbacks before sounds of the same time, each channel in its order.
    std::vector<ChannelStep> steps = callbackSteps(sequence->getCallbackChannel());
    const std::vector<ChannelStep> sounds = soundSteps(sequence->getSoundChannel());
    // Appending the sounds after the callbacks, together with the stable sort below, settles ties:
    // callbacks at 1 and 2 and a sound at 1 run as callback, sound, callback.
    steps.insert(steps.end(), sounds.begin(), sounds.end());
    // Dropping steps without an action shifts nothing, since the waits are worked out later from
    // each step's own time.
    steps.erase(
        std::remove_if(steps.begin(), steps.end(), [](const ChannelStep& step) { return step.action == nullptr; }),
        steps.end());
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ChannelStep& a, const ChannelStep& b) { return a.time < b.time; });

    // The completion step may start the chained sequence, which stops every
    // action of the root: whatever is due by the end must have run before
    // it, in the same action, so that no frame length or rounding of the
    // waits can put it after.
    const float duration = sanitizedDuration(sequence->getDuration());
    // The comparison is strict, so a step due exactly at the end still runs before completion. The
    // iterator splits the sorted list in two and stays valid because the loop below only replaces
    // actions and never resizes the list.
    const auto late =
        std::find_if(steps.begin(), steps.end(), [duration](const ChannelStep& step) { return step.time > duration; });
    // A step may start another sequence, which stops this one; yet the steps
    // that the same frame reaches after it would still come through the
    // stopped sequence. Each runs only while this start is the latest.
    const unsigned start = _starts;
    for (ChannelStep& step : steps) {
        // The step's action is autoreleased; the reference captured by the lambda keeps it until
        // the step runs.
        const RefPtr<FiniteTimeAction> action(step.action);
        // The whole action is played within this one call: started on the sender, driven to its
        // end with update(1), and stopped.
        step.action = CallFuncN::create([this, start, action](Node* sender) {
            if (start != _starts) return;
            action->startWithTarget(sender);
            action->update(1.0f);
            action->stop();
        });
    }

    Vector<FiniteTimeAction*> untilEnd;
    float clock = 0.0f;
    // Leaves clock at the last step due by the end. With a duration of 5 and steps at 1, 3 and 6,
    // this appends waits of 1 and 2 and leaves clock at 3; a final wait of 2 follows, and the step
    // at 6 goes into the second action.
    appendTimed(&untilEnd, steps.begin(), late, &clock);
    // A sequence that takes no time at all still completes a frame after it
    // starts: chained to itself, it would otherwise restart within the same
    // pass of the action manager forever.
    if (duration > clock || duration == 0.0f) untilEnd.pushBack(DelayTime::create(duration - clock));
    // A callback just before this one may have started another sequence; the count then differs,
    // and the old sequence must not report its end or start its chain.
    untilEnd.pushBack(CallFunc::create([this, start]() {
        if (start == _starts) onSequenceCompleted();
    }));
    root->runAction(Sequence::create(untilEnd));

    // Due after the end: a chained sequence cancels them, as any other
    // start does.
    if (Sequence* afterEnd = sequenceOf(late, steps.end())) root->runAction(afterEnd);
}

// Builds the same steps as a normal start, but without the cut at the sequence's end and without
// the check against newer starts: stopping the returned action is up to whoever runs it.
Sequence* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel) {
    const std::vector<ChannelStep> steps = callbackSteps(channel);
    return sequenceOf(steps.begin(), steps.end());
}

Sequence* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel) {
    const std::vector<ChannelStep> steps = soundSteps(channel);
    return sequenceOf(steps.begin(), steps.end());
}

std::vector<CCBAnimationManager::ChannelStep> CCBAnimationManager::callbackSteps(CCBSequenceProperty* channel) {
    std::vector<ChannelStep> steps;
    if (channel == nullptr) return steps;
    ChannelClock clock;

    for (CCBKeyframe* keyframe : channel->getKeyframes()) {
        // Added without an action first, so each continue below leaves a step that only passes
        // time. The reference is valid only until the next one is added.
        ChannelStep& step = steps.emplace_back(ChannelStep{clock.dueTime(keyframe->getTime()), nullptr});

        // The keyframe's list holds the callback name and then the target type; an empty list
        // gives an empty name and type 0, which selects no target.
        const std::string callbackName = keyframe->getValue().asValueVector().empty()
                                             ? std::string()
                                             : keyframe->getValue().asValueVector()[0].asString();
        const int targetType = vectorInt(keyframe->getValue(), 1);

        if (_scriptControlled) {
            // The key joins type and name: type 1 with the name "start" looks up "1:start".
            CallFunc* scripted = _scriptCallbacks.at(std::to_string(targetType) + ":" + callbackName);
            // Cloned so that several keyframes, or repeated starts, can share one binding without
            // sharing one action.
            if (scripted != nullptr) step.action = scripted->clone();
            continue;
        }

        Ref* target = nullptr;
        if (targetType == 1) {
            target = _rootNode;
        } else if (targetType == 2) {
            target = _owner;
        }
        if (target == nullptr || callbackName.empty()) continue;
        auto* resolver = dynamic_cast<CCBSelectorResolver*>(target);
        if (resolver == nullptr) continue;
        // Resolved when the steps are built, not when the callback fires, so a different owner set
        // during play takes effect at the next start.
        CallFuncHandler handler = resolver->resolveCallFuncSelector(target, callbackName);
        if (handler == nullptr) continue;

        // The action (and every clone of it) keeps its target alive.
        const RefPtr<Ref> kept(target);
        step.action = CallFuncN::create([kept, handler](Node* sender) { (kept.get()->*handler)(sender); });
    }
    return steps;
}

std::vector<CCBAnimationManager::ChannelStep> CCBAnimationManager::soundSteps(CCBSequenceProperty* channel) {
    std::vector<ChannelStep> steps;
    if (channel == nullptr) return steps;
    ChannelClock clock;

    for (CCBKeyframe* keyframe : channel->getKeyframes()) {
        const float time = clock.dueTime(keyframe->getTime());
        const Value& value = keyframe->getValue();
        const ValueVector& fields = value.asValueVector();
        // The list holds the file name followed by three numbers, and missing numbers read as 0.
        const std::string file = fields.empty() ? std::string() : fields[0].asString();
        steps.push_back(ChannelStep{
            time, CCBSoundEffect::create(file, vectorFloat(value, 1), vectorFloat(value, 2), vectorFloat(value, 3))});
    }
    return steps;
}

}  // namespace engine::scenefile

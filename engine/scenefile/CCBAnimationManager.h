#pragma once

// Holds one document's timelines and plays them on its nodes as engine
// actions.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"
#include "engine/core/Vector.h"
#include "engine/scenefile/CCBAnimationManagerDelegate.h"
#include "engine/scenefile/CCBSequence.h"
#include "engine/scenefile/CCBSequenceProperty.h"

namespace engine {
class ActionInterval;
class CallFunc;
class FiniteTimeAction;
class Node;
class Sequence;
}  // namespace engine

namespace engine::scenefile {

class CCBRootWatch;

// Property name -> its keyframes in one sequence; the map retains them.
using CCBPropertyTimelines = Map<std::string, CCBSequenceProperty*>;
// Sequence id -> the properties that sequence animates on one node.
using CCBNodeTimelines = std::unordered_map<int, CCBPropertyTimelines>;

class CCBAnimationManager : public Ref {
public:
    static CCBAnimationManager* create();

    CCBAnimationManager();
    ~CCBAnimationManager() override;

    virtual bool init();

    // --- document settings -------------------------------------------------
    bool isScriptControlled() const { return _scriptControlled; }
    void setScriptControlled(bool scriptControlled) { _scriptControlled = scriptControlled; }

    // Target of owner callbacks; not retained.
    Ref* getOwner() const { return _owner; }
    void setOwner(Ref* owner) { _owner = owner; }

    // In file order; the list retains them.
    Vector<CCBSequence*>& getSequences() { return _sequences; }
    const Vector<CCBSequence*>& getSequences() const { return _sequences; }

    // -1 for none; 0 until set.
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    // The document root; not retained (the root holds the manager). Once
    // the root is destroyed the manager forgets it and plays nothing.
    Node* getRootNode() const { return _rootNode; }
    void setRootNode(Node* root);

    void setRootContainerSize(const Size& size) { _rootContainerSize = size; }
    // The node's content size; for a null node the root container size.
    const Size& getContainerSize(Node* node) const;

    // Not retained; may be null.
    CCBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    void setDelegate(CCBAnimationManagerDelegate* delegate) { _delegate = delegate; }

    // --- what the reader records per node ------------------------------------
    // Every node recorded here other than the root is retained until the
    // manager goes, so that a node removed from the tree meanwhile is still
    // safe to reset or animate.
    //
    // Records the node's timelines, replacing earlier ones of the node.
    void addNode(Node* node, const CCBNodeTimelines& timelines);
    // The value the property had in the file. "position" and "scale" carry
    // a vector (x float, y float, position or scale type int); the others
    // carry their keyframe value kind (see CCBKeyframe).
    void setBaseValue(const Value& value, Node* node, const std::string& propertyName);
    // Value::Null when none was recorded.
    const Value& getBaseValue(Node* node, const std::string& propertyName) const;
    // The sprite frame of an animated "displayFrame"; retained.
    void setBaseObject(Ref* object, Node* node, const std::string& propertyName);
    Ref* getBaseObject(Node* node, const std::string& propertyName) const;
    // Hands everything recorded for one node to another (an embedded
    // document's root standing in for its placeholder).
    void moveAnimationsFromNode(Node* fromNode, Node* toNode);

    // --- playing ------------------------------------------------------------
    // Id of the first sequence in file order with that name; -1 when none.
    int getSequenceId(const std::string& name) const;
    // The first sequence with that id; null when none.
    CCBSequence* getSequence(int sequenceId) const;

    // Unknown names and ids are logged and ignored.
    void runAnimationsForSequenceNamed(const std::string& name);
    void runAnimationsForSequenceId(int sequenceId);

    // Empty while nothing runs.
    std::string getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    // Actions for the root node; null when the channel yields nothing.
    Sequence* actionForCallbackChannel(CCBSequenceProperty* channel);
    Sequence* actionForSoundChannel(CCBSequenceProperty* channel);

    // --- script-controlled documents ------------------------------------------
    // Bindings are only recorded for a script host.
    void addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(name); }
    void addDocumentOutletNode(Node* node);
    const std::vector<std::string>& getDocumentOutletNames() const { return _documentOutletNames; }
    const std::vector<Node*>& getDocumentOutletNodes() const { return _documentOutletNodes; }

    void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(name); }
    void addDocumentCallbackNode(Node* node);
    void addDocumentCallbackControlEvents(unsigned int controlEvents) {
        _documentCallbackControlEvents.push_back(controlEvents);
    }
    const std::vector<std::string>& getDocumentCallbackNames() const { return _documentCallbackNames; }
    const std::vector<Node*>& getDocumentCallbackNodes() const { return _documentCallbackNodes; }
    const std::vector<unsigned int>& getDocumentCallbackControlEvents() const { return _documentCallbackControlEvents; }

    // "<target type>:<callback name>" of every callback keyframe.
    void addKeyframeCallback(const std::string& key) { _keyframeCallbacks.push_back(key); }
    const std::vector<std::string>& getKeyframeCallbacks() const { return _keyframeCallbacks; }

    // Actions a script host supplies for callback keyframes, by the key
    // above; retained.
    void setCallFunc(CallFunc* callFunc, const std::string& key);

    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }

private:
    friend class CCBRootWatch;

    void rootDestroyed();
    void retainNode(Node* node);
    void releaseNodeIfUnused(Node* node);

    void setFirstFrame(Node* node, CCBSequenceProperty* property);
    void setAnimatedProperty(const std::string& name, Node* node, const Value& value, Ref* object);
    ActionInterval* actionForProperty(CCBKeyframe* from, CCBKeyframe* to, const std::string& name, Node* node);
    ActionInterval* easeAction(ActionInterval* action, CCBKeyframe::EasingType easingType, float easingOpt);
    void runPropertyAction(Node* node, CCBSequenceProperty* property);
    void onSequenceCompleted();

    // One keyframe of a callback or sound channel: when it is due on the
    // sequence's clock and what it does (null: it only passes time). The
    // action is autoreleased; the steps are used at once.
    struct ChannelStep {
        float time;
        FiniteTimeAction* action;
    };
    std::vector<ChannelStep> callbackSteps(CCBSequenceProperty* channel);
    std::vector<ChannelStep> soundSteps(CCBSequenceProperty* channel);
    // The completion step, and the callbacks and sounds due by then, as one
    // action; keyframes due after the end as another.
    void runChannelsAndCompletion(Node* root, CCBSequence* sequence);

    bool _scriptControlled = false;
    Ref* _owner = nullptr;
    Vector<CCBSequence*> _sequences;
    std::unordered_map<Node*, CCBNodeTimelines> _nodeTimelines;
    std::unordered_map<Node*, ValueMap> _baseValues;
    std::unordered_map<Node*, Map<std::string, Ref*>> _baseObjects;
    std::unordered_set<Node*> _retainedNodes;
    int _autoPlaySequenceId = 0;
    Node* _rootNode = nullptr;
    CCBRootWatch* _rootWatch = nullptr;
    Size _rootContainerSize;
    CCBAnimationManagerDelegate* _delegate = nullptr;
    RefPtr<CCBSequence> _runningSequence;  // while it runs
    // Counts the starts: the steps of an earlier start must not act.
    unsigned _starts = 0;

    std::vector<std::string> _documentOutletNames;
    // Held through retainNode, so that a root listed here (the root holds
    // this manager) is not held back.
    std::vector<Node*> _documentOutletNodes;
    std::vector<std::string> _documentCallbackNames;
    std::vector<Node*> _documentCallbackNodes;
    std::vector<unsigned int> _documentCallbackControlEvents;
    std::vector<std::string> _keyframeCallbacks;
    Map<std::string, CallFunc*> _scriptCallbacks;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
};

}  // namespace engine::scenefile

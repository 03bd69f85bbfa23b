#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/EventCustom.h"
#include "engine/core/EventListener.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Ref.h"

namespace engine {

class Event;
class EventTouch;
class Node;
class Touch;

// The registry of event listeners, and the machine that delivers each event
// to them in priority order. The director owns one; nodes reach it through
// their event-dispatcher accessor.
//
// Priorities come in two kinds. A listener registered for a node (fixed
// priority 0) is ordered by the drawing order of that node in the running
// scene, frontmost first. A listener registered with a fixed priority sits
// in a separate list ordered by that number, lowest first: negative numbers
// are served before the node listeners, positive ones after.
//
// Touches go first to the one-by-one listeners, touch by touch: a listener
// claims a touch by answering true when it begins, then alone hears the rest
// of it, and when it swallows, later listeners do not hear that touch at all.
// The all-at-once listeners then get the touches that nobody swallowed.
//
// Callbacks may register and remove listeners, pause and resume nodes,
// change z-orders and dispatch further events: changes made during a
// dispatch wait until it is over, and every walk runs over a retained copy
// of the listeners it started with.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Registers a listener for a node; it is served while the node is on
    // stage, in the node's drawing order. An unavailable listener (see
    // EventListener::checkAvailable) is ignored; so, with a log line, are a
    // null listener or node and a listener that is registered already.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Registers a listener that no node owns. The priority must not be 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener for eventName at fixed priority 1; null when the
    // callback is empty.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Null, or a listener that is not registered here, changes nothing.
    void removeEventListener(EventListener* listener);
    // Every listener of a kind; custom listeners go by name instead.
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForNode(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllListeners();

    void pauseEventListenersForNode(Node* target, bool recursive = false);
    void resumeEventListenersForNode(Node* target, bool recursive = false);

    // Changes the priority of a listener registered with a fixed priority;
    // node listeners are left as they are.
    void setPriority(EventListener* listener, int fixedPriority);

    // A disabled dispatcher delivers nothing.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // The node's drawing order may have changed (its z-order did, or it
    // entered the stage): its listeners and its descendants' are re-sorted
    // before the next dispatch of their ids.
    void markNodeDirty(Node* node);

private:
    // Pauses or resumes the node's listeners, registered and pending.
    void setPausedForNode(Node* target, bool paused);

public:
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    // The listener id under which an event is delivered: the fixed id of
    // its kind, a custom event's name, or empty for an unknown type.
    static EventListener::ListenerID listenerIdOf(const Event* event);

protected:
    using ListenerVector = std::vector<EventListener*>;

    enum DirtyFlag : unsigned {
        NONE = 0,
        FIXED = 1,        // the fixed-priority list needs sorting
        SCENE_GRAPH = 2,  // the node list needs sorting
        ALL = FIXED | SCENE_GRAPH,
    };

    // The listeners of one listener id: those ordered by a fixed priority
    // and those ordered by their node.
    class ListenerLists {
    public:
        ListenerLists();
        ~ListenerLists();
        ListenerLists(const ListenerLists&) = delete;
        ListenerLists& operator=(const ListenerLists&) = delete;

        std::size_t size() const;
        bool empty() const;

        // Into the node list when the fixed priority is 0, else the fixed list.
        void push_back(EventListener* listener);
        void clearSceneGraphListeners() { _sceneGraphListeners.reset(); }
        void clearFixedListeners() { _fixedListeners.reset(); }

        ListenerVector* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        ListenerVector* getSceneGraphPriorityListeners() const { return _sceneGraphListeners.get(); }

        // How many fixed-priority listeners have a negative priority, as of
        // the last sort.
        int getFirstNonNegativeIndex() const { return _firstNonNegativeIndex; }
        void setFirstNonNegativeIndex(int index) { _firstNonNegativeIndex = index; }

    private:
        std::unique_ptr<ListenerVector> _fixedListeners;
        std::unique_ptr<ListenerVector> _sceneGraphListeners;
        int _firstNonNegativeIndex = 0;
    };

    void queueOrAddListener(EventListener* listener);
    void addListenerNow(EventListener* listener);
    void markDirty(const EventListener::ListenerID& listenerID, unsigned flags);
    void bindNodeListener(Node* node, EventListener* listener);
    void unbindNodeListener(Node* node, EventListener* listener);
    void removeListenersWithId(EventListener::ListenerID listenerID);
    // Takes the listeners still waiting to be added that match out of the
    // queue, unregistered and detached; the caller releases them (a release
    // may run a destructor that touches the dispatcher).
    void takePendingListeners(const std::function<bool(EventListener*)>& matches,
                              std::vector<EventListener*>* released);
    void applyDirtyNodes();

    void sortListeners(const EventListener::ListenerID& listenerID);
    void sortFixedPriorityListeners(const EventListener::ListenerID& listenerID);
    void sortSceneGraphListeners(const EventListener::ListenerID& listenerID, Node* root);
    void computeNodePriorities(Node* node, bool isRoot);

    // Calls `call` for each eligible listener of the id in priority order
    // until it answers true. Walks a retained copy of the lists.
    void dispatchToListeners(const EventListener::ListenerID& listenerID,
                             const std::function<bool(EventListener*)>& call);
    void dispatchTouchEvent(EventTouch* event);
    // Erases listeners removed during the dispatch and, when the outermost
    // dispatch ends, empty records and the listeners waiting to be added.
    void applyPendingChanges(Event* event);
    // Every one-by-one listener lets go of touches that have finished, also
    // those that missed the end because they were paused or reordered.
    void forgetFinishedTouches(const std::vector<Touch*>& touches);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<ListenerLists>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, unsigned> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<ListenerVector>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    ListenerVector _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace engine

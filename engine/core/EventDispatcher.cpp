/*
 * Keeps listeners in a table by listener id and delivers each event to the eligible ones under its
 * id, in priority order. Registration files a listener in the id's node list or fixed-priority
 * list and marks that id dirty. A dispatch turns dirty nodes into dirty ids, sorts the ids it
 * needs, walks a snapshot and then applies the changes that callbacks made. The depth counter
 * _inDispatch ties these steps together: while it is above zero, additions wait in a queue and
 * removals only unregister. The dispatcher holds one reference for each listener it has listed or
 * queued.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EventCustom.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Ids of event kinds that have no listener class of their own yet.
const EventListener::ListenerID kMouseListenerID = "__cc_mouse";
const EventListener::ListenerID kFocusListenerID = "__cc_focus_event";
const EventListener::ListenerID kControllerListenerID = "__cc_controller";

// Starting capacities only: the vectors still grow past 100 and 50 entries when more listeners
// arrive.
constexpr std::size_t kListenerVectorCapacity = 100;
constexpr std::size_t kToAddCapacity = 50;

// Keeps the dispatch depth right on every way out of a dispatch.
class DispatchDepth {
public:
    // Dispatches nest when a callback dispatches another event: the depth goes 0, 1, 2 and back to
    // 1, 0. Additions and removals take effect at once only at 0, and the queue is emptied only by
    // the dispatch running at 1.
    explicit DispatchDepth(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepth() { --_depth; }
    DispatchDepth(const DispatchDepth&) = delete;
    DispatchDepth& operator=(const DispatchDepth&) = delete;

private:
    int& _depth;
};

// Holds one reference to each listener for the length of a walk, so that a
// callback removing listeners cannot free one the walk will still look at.
class RetainedListeners {
public:
    // Takes the vector by value, so the walk has its own list and later changes to the source
    // vector do not reach it.
    explicit RetainedListeners(std::vector<EventListener*> listeners) : _listeners(std::move(listeners)) {
        for (EventListener* listener : _listeners) listener->retain();
    }
    // May drop the last reference to a listener that was removed during the walk, so such a
    // listener is destroyed here and not in the middle of a callback.
    ~RetainedListeners() {
        for (EventListener* listener : _listeners) listener->release();
    }
    RetainedListeners(const RetainedListeners&) = delete;
    RetainedListeners& operator=(const RetainedListeners&) = delete;

    const std::vector<EventListener*>& get() const { return _listeners; }

private:
    std::vector<EventListener*> _listeners;
};

// Asked again right before each call in a walk, so a listener that an earlier callback disabled,
// paused or removed is skipped although it is still in the snapshot.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// The listener kind that may read an event of this type. A listener filed
// under another kind's id (say a custom listener named "__cc_keyboard")
// would read the event as the wrong class, so it is passed over.
EventListener::Type listenerTypeFor(Event::Type type) {
    switch (type) {
        case Event::Type::KEYBOARD: return EventListener::Type::KEYBOARD;
        case Event::Type::ACCELERATION: return EventListener::Type::ACCELERATION;
        case Event::Type::MOUSE: return EventListener::Type::MOUSE;
        case Event::Type::FOCUS: return EventListener::Type::FOCUS;
        case Event::Type::GAME_CONTROLLER: return EventListener::Type::GAME_CONTROLLER;
        case Event::Type::CUSTOM: return EventListener::Type::CUSTOM;
        // Touch events go to two listener kinds, so no single type fits; dispatchTouchEvent checks
        // the kind itself.
        case Event::Type::TOUCH: break;
    }
    return EventListener::Type::UNKNOWN;
}

}  // namespace

// ------------------------------------------------------- listener lists

EventDispatcher::ListenerLists::ListenerLists() = default;

EventDispatcher::ListenerLists::~ListenerLists() = default;

// Counts unregistered listeners too, as long as they are still listed. dispatchToListeners uses
// the sum only to reserve room for its snapshot.
std::size_t EventDispatcher::ListenerLists::size() const {
    std::size_t count = 0;
    if (_fixedListeners) count += _fixedListeners->size();
    if (_sceneGraphListeners) count += _sceneGraphListeners->size();
    return count;
}

bool EventDispatcher::ListenerLists::empty() const {
    return (!_fixedListeners || _fixedListeners->empty()) && (!_sceneGraphListeners || _sceneGraphListeners->empty());
}

// The priority chooses the list: 0 means a node listener, anything else a fixed one. The listener
// goes to the end, out of order until the next sort, and no reference is taken here because
// queueOrAddListener does that.
void EventDispatcher::ListenerLists::push_back(EventListener* listener) {
    std::unique_ptr<ListenerVector>& target =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!target) {
        target = std::make_unique<ListenerVector>();
        target->reserve(kListenerVectorCapacity);
    }
    target->push_back(listener);
}

// ------------------------------------------------------------ lifecycle

EventDispatcher::EventDispatcher() {
    _listenerMap.max_load_factor(1.0f);
    _priorityDirtyFlagMap.max_load_factor(1.0f);
    _nodeListenersMap.max_load_factor(1.0f);
    _nodePriorityMap.max_load_factor(1.0f);
    _globalZOrderNodeMap.max_load_factor(1.0f);
    _toAddedListeners.reserve(kToAddCapacity);
    // Ids kept by removeAllListeners; reserved for the platform's own
    // lifecycle and renderer events.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Nothing may survive the dispatcher, internal ids included.
    _internalCustomListenerIDs.clear();
    removeAllListeners();
}

// --------------------------------------------------------- registration

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr) {
        log("EventDispatcher: a node listener needs a listener and a node");
        return;
    }
    if (!listener->checkAvailable()) return;
    // A listener holds a single node, priority and registered flag, so it can be filed only once
    // at a time.
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener is registered already; register a clone instead");
        return;
    }
    // Node, priority and flag are set before filing: push_back picks the list by the priority,
    // addListenerNow binds the listener to its node, and a dispatch skips listeners that are not
    // registered.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    queueOrAddListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (listener == nullptr) {
        log("EventDispatcher: cannot register a null listener");
        return;
    }
    // Zero is how push_back and addListenerNow recognise a node listener, so a fixed listener with
    // 0 would be filed in the wrong list with no node to sort it by.
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for node listeners");
        return;
    }
    if (!listener->checkAvailable()) return;
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener is registered already; register a clone instead");
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // No node will ever resume it.
    listener->setPaused(false);
    queueOrAddListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Checked here as well as in the registration, because that one returns nothing and the caller
    // must get null for a listener that was not registered.
    if (listener == nullptr || !listener->checkAvailable()) return nullptr;
    // Priority 1 places custom listeners after those with negative priorities and after the node
    // listeners of the same id.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// During a dispatch the listener waits in the queue. The table is read anew for each touch of a
// touch event, so without the queue a listener registered while the first touch is served could
// already hear the second.
void EventDispatcher::queueOrAddListener(EventListener* listener) {
    if (_inDispatch == 0) {
        addListenerNow(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
    // This one reference belongs to the table or the queue. When applyPendingChanges moves a
    // queued listener into the table the reference moves along, which is why addListenerNow takes
    // none.
    listener->retain();
}

void EventDispatcher::addListenerNow(EventListener* listener) {
    const EventListener::ListenerID listenerID = listener->getListenerID();
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) {
        found = _listenerMap.emplace(listenerID, std::make_unique<ListenerLists>()).first;
    }
    found->second->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        markDirty(listenerID, SCENE_GRAPH);
        Node* node = listener->getAssociatedNode();
        bindNodeListener(node, listener);
        // The node of a running scene may never be resumed again, so its listeners are resumed
        // now. For a node that is not running they keep their paused state until
        // resumeEventListenersForNode is called for it.
        if (node->isRunning()) resumeEventListenersForNode(node, false);
    } else {
        markDirty(listenerID, FIXED);
    }
}

void EventDispatcher::markDirty(const EventListener::ListenerID& listenerID, unsigned flags) {
    // The flags add up, so an id can need both sorts at once. A new entry starts at 0, and
    // sortListeners clears it when it does the work.
    _priorityDirtyFlagMap[listenerID] |= flags;
}

// The node table only points at listeners and holds no reference, so each path that takes a
// listener out of the dispatcher must unbind it first.
void EventDispatcher::bindNodeListener(Node* node, EventListener* listener) {
    std::unique_ptr<ListenerVector>& listeners = _nodeListenersMap[node];
    if (!listeners) listeners = std::make_unique<ListenerVector>();
    listeners->push_back(listener);
}

void EventDispatcher::unbindNodeListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    ListenerVector& listeners = *found->second;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
    // No empty list is kept, so a node's presence in the table means that it has listeners;
    // markNodeDirty and computeNodePriorities rely on that. The list itself is destroyed here, so
    // a caller must not be iterating over it.
    if (listeners.empty()) _nodeListenersMap.erase(found);
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (listener == nullptr) return;
    // Searches the fixed lists only: a node listener, or one still waiting in the queue, is not
    // found and keeps its priority. The list is not re-sorted here but at the next dispatch of the
    // id.
    for (auto& entry : _listenerMap) {
        ListenerVector* fixedListeners = entry.second->getFixedPriorityListeners();
        if (fixedListeners == nullptr) continue;
        if (std::find(fixedListeners->begin(), fixedListeners->end(), listener) == fixedListeners->end()) continue;
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            markDirty(listener->getListenerID(), FIXED);
        }
        return;
    }
}

// -------------------------------------------------------------- removal

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) return;

    bool isFound = false;
    auto removeFrom = [&](ListenerVector* listeners) {
        if (listeners == nullptr) return;
        auto it = std::find(listeners->begin(), listeners->end(), listener);
        if (it == listeners->end()) return;
        isFound = true;
        // Keeps the listener alive past the release below, since its id is still needed to mark
        // the list dirty. The matching release comes just before the function returns.
        listener->retain();
        listener->setRegistered(false);
        // The listener leaves its node at once, even during a dispatch, so nothing here still
        // points at the node if it is destroyed before the dispatch ends.
        if (Node* node = listener->getAssociatedNode()) {
            unbindNodeListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // While a dispatch runs, the listener stays listed, unregistered and
        // so skipped, until the dispatch's pending changes erase it.
        if (_inDispatch == 0) {
            listeners->erase(it);
            listener->release();
        }
    };

    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        ListenerLists* lists = entry->second.get();
        removeFrom(lists->getSceneGraphPriorityListeners());
        if (isFound) {
            markDirty(listener->getListenerID(), SCENE_GRAPH);
        } else {
            removeFrom(lists->getFixedPriorityListeners());
            if (isFound) markDirty(listener->getListenerID(), FIXED);
        }

        // Comes after markDirty, so the flag just set disappears together with an entry that has
        // become empty.
        if (lists->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }

        if (isFound) {
            listener->release();
            return;
        }
    }

    // Reached only when no list holds the listener. A queued one is not bound to its node yet, so
    // dropping it from the queue, resetting its state and giving back the queue's reference is
    // enough.
    auto queued = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (queued != _toAddedListeners.end()) {
        _toAddedListeners.erase(queued);
        listener->setRegistered(false);
        listener->setAssociatedNode(nullptr);
        listener->release();
    }
}

// Takes the matching listeners out of the queue and passes the queue's references on through
// released. The caller must release each of them, once it has finished with the dispatcher's
// containers.
void EventDispatcher::takePendingListeners(const std::function<bool(EventListener*)>& matches,
                                           std::vector<EventListener*>* released) {
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (matches(listener)) {
            it = _toAddedListeners.erase(it);
            listener->setRegistered(false);
            listener->setAssociatedNode(nullptr);
            released->push_back(listener);
        } else {
            ++it;
        }
    }
}

// The id is taken by value because a caller may pass a string that belongs to the table or to a
// listener, and both can be gone before the last comparison below.
void EventDispatcher::removeListenersWithId(EventListener::ListenerID listenerID) {
    // References are given back only at the end: a release may run a
    // destructor that calls back into the dispatcher.
    std::vector<EventListener*> released;
    std::unique_ptr<ListenerLists> record;

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        auto unregisterAll = [this](ListenerVector* listeners) {
            if (listeners == nullptr) return;
            for (EventListener* listener : *listeners) {
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    // Safe to call within this loop because it changes the node's own list, not
                    // the id's list being walked.
                    unbindNodeListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
            }
        };
        unregisterAll(found->second->getSceneGraphPriorityListeners());
        unregisterAll(found->second->getFixedPriorityListeners());
        _priorityDirtyFlagMap.erase(listenerID);
        // While a dispatch runs they stay listed, unregistered, until its
        // pending changes erase them.
        if (_inDispatch == 0) {
            // The lists are moved out before the entry is erased, so they outlive it and their
            // listeners can still be collected for release.
            record = std::move(found->second);
            _listenerMap.erase(found);
            for (ListenerVector* listeners :
                 {record->getSceneGraphPriorityListeners(), record->getFixedPriorityListeners()}) {
                if (listeners != nullptr) released.insert(released.end(), listeners->begin(), listeners->end());
            }
        }
    }

    // Also needed when the table has no such id: a listener registered during a dispatch may be
    // the first of its kind and exist only in the queue.
    takePendingListeners([&](EventListener* listener) { return listener->getListenerID() == listenerID; }, &released);

    for (EventListener* listener : released) listener->release();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    switch (listenerType) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            removeListenersWithId(EventListenerTouchOneByOne::LISTENER_ID);
            break;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            removeListenersWithId(EventListenerTouchAllAtOnce::LISTENER_ID);
            break;
        case EventListener::Type::KEYBOARD: removeListenersWithId(EventListenerKeyboard::LISTENER_ID); break;
        case EventListener::Type::ACCELERATION: removeListenersWithId(EventListenerAcceleration::LISTENER_ID); break;
        case EventListener::Type::MOUSE: removeListenersWithId(kMouseListenerID); break;
        case EventListener::Type::FOCUS: removeListenersWithId(kFocusListenerID); break;
        case EventListener::Type::GAME_CONTROLLER: removeListenersWithId(kControllerListenerID); break;
        // Custom listeners have no id in common, as each is filed under its event name, so the
        // type alone cannot find them.
        case EventListener::Type::CUSTOM:
        case EventListener::Type::UNKNOWN: log("EventDispatcher: custom listeners are removed by event name"); break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    // The event name is the listener id. The internal names get no protection here, only in
    // removeAllListeners.
    removeListenersWithId(customEventName);
}

void EventDispatcher::removeAllListeners() {
    std::vector<EventListener::ListenerID> ids;
    // Turns false when an internal id is in the table, and the table is then not cleared as a
    // whole.
    bool cleanMap = true;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) != 0) {
            cleanMap = false;
        } else {
            ids.push_back(entry.first);
        }
    }
    // The ids were collected first because this call can erase table entries, which would break a
    // loop running over the table.
    for (const EventListener::ListenerID& listenerID : ids) removeListenersWithId(listenerID);

    // Listeners still waiting to be added have ids that may not be in the
    // table yet; they go too.
    std::vector<EventListener*> released;
    takePendingListeners(
        [this](EventListener* listener) { return _internalCustomListenerIDs.count(listener->getListenerID()) == 0; },
        &released);
    for (EventListener* listener : released) listener->release();

    // During a dispatch the unregistered listeners are still listed and the table still owns their
    // references, so it must not be cleared yet.
    if (_inDispatch == 0 && cleanMap) _listenerMap.clear();
}

void EventDispatcher::removeEventListenersForNode(Node* target, bool recursive) {
    if (target == nullptr) return;
    // Both containers use the node's address as a key, so the node is dropped from them before it
    // can be destroyed.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // Works on a retained copy, since each removal unbinds the listener from the node's list
        // and the last one destroys that list.
        RetainedListeners listeners(*found->second);
        for (EventListener* listener : listeners.get()) removeEventListener(listener);
    }

    std::vector<EventListener*> released;
    takePendingListeners([target](EventListener* listener) { return listener->getAssociatedNode() == target; },
                         &released);
    for (EventListener* listener : released) listener->release();

    if (recursive) {
        // The children are visited whether or not the target has listeners itself, because a node
        // without any may have descendants that do.
        for (Node* child : target->getChildren()) removeEventListenersForNode(child, true);
    }
}

// -------------------------------------------------------------- pausing

void EventDispatcher::setPausedForNode(Node* target, bool paused) {
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(paused);
    }
    // Queued listeners are not in the node table yet, so they are looked up by their node; a pause
    // or resume made in a callback then reaches them too.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(paused);
    }
}

void EventDispatcher::pauseEventListenersForNode(Node* target, bool recursive) {
    if (target == nullptr) return;
    setPausedForNode(target, true);
    if (recursive) {
        for (Node* child : target->getChildren()) pauseEventListenersForNode(child, true);
    }
}

void EventDispatcher::resumeEventListenersForNode(Node* target, bool recursive) {
    if (target == nullptr) return;
    setPausedForNode(target, false);
    // Marks the whole subtree for sorting even when only the target is resumed.
    markNodeDirty(target);
    if (recursive) {
        for (Node* child : target->getChildren()) resumeEventListenersForNode(child, true);
    }
}

// Goes through all descendants, because moving a node in the drawing order moves its children with
// it. Only nodes with bound listeners are recorded, and the sorting waits until the next dispatch.
void EventDispatcher::markNodeDirty(Node* node) {
    if (node == nullptr) return;
    if (_nodeListenersMap.count(node) != 0) _dirtyNodes.insert(node);
    for (Node* child : node->getChildren()) markNodeDirty(child);
}

// Turns each dirty node into a sort flag on the ids of its listeners. Many changes between two
// events thus cost at most one sort per id, and an id that is not dispatched is not sorted.
void EventDispatcher::applyDirtyNodes() {
    if (_dirtyNodes.empty()) return;
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end()) continue;
        for (EventListener* listener : *found->second) markDirty(listener->getListenerID(), SCENE_GRAPH);
    }
    _dirtyNodes.clear();
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const {
    // Looks at the table alone: a listener queued during a dispatch does not count until the queue
    // is applied.
    return _listenerMap.count(listenerID) != 0;
}

// -------------------------------------------------------------- sorting

void EventDispatcher::sortListeners(const EventListener::ListenerID& listenerID) {
    auto flags = _priorityDirtyFlagMap.find(listenerID);
    if (flags == _priorityDirtyFlagMap.end() || flags->second == NONE) return;
    const unsigned dirty = flags->second;
    // Cleared before sorting, so that the branch without a running scene can set its flag again
    // and have it last until the next dispatch.
    flags->second = NONE;

    if ((dirty & FIXED) != 0) sortFixedPriorityListeners(listenerID);
    if ((dirty & SCENE_GRAPH) != 0) {
        Director* director = Director::peekInstance();
        Scene* scene = director != nullptr ? director->getRunningScene() : nullptr;
        if (scene != nullptr) {
            sortSceneGraphListeners(listenerID, scene);
        } else {
            // Sorted once a scene runs; until then the order of registration.
            _priorityDirtyFlagMap[listenerID] = SCENE_GRAPH;
        }
    }
}

void EventDispatcher::sortFixedPriorityListeners(const EventListener::ListenerID& listenerID) {
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) return;
    ListenerVector* listeners = found->second->getFixedPriorityListeners();
    if (listeners == nullptr) return;

    // A stable sort keeps listeners of equal priority in order of registration. Priorities 5, -1,
    // 1, -3 become -3, -1, 1, 5, and the count below gives 2, the index of the first one served
    // after the node listeners.
    std::stable_sort(listeners->begin(), listeners->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    int negatives = 0;
    for (const EventListener* listener : *listeners) {
        if (listener->getFixedPriority() >= 0) break;
        ++negatives;
    }
    found->second->setFirstNonNegativeIndex(negatives);
}

void EventDispatcher::sortSceneGraphListeners(const EventListener::ListenerID& listenerID, Node* root) {
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) return;
    ListenerVector* listeners = found->second->getSceneGraphPriorityListeners();
    if (listeners == nullptr) return;

    // All nodes are numbered afresh for each sort, so no number is left over from an earlier tree
    // or scene.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    computeNodePriorities(root, true);

    // Frontmost first: the node numbered last is drawn last. Nodes outside
    // the running scene count as 0 and come last.
    std::stable_sort(listeners->begin(), listeners->end(), [this](EventListener* a, EventListener* b) {
        // Numbers start at 1, so the 0 that the map creates for an unknown key sorts behind each
        // numbered node. That covers listeners unregistered during a dispatch, whose node is
        // already null.
        return _nodePriorityMap[a->getAssociatedNode()] > _nodePriorityMap[b->getAssociatedNode()];
    });
}

// Visits the tree in drawing order and collects the nodes with listeners in buckets by global
// z-order; the root call then numbers them, lowest bucket first. Take a parent P with children A
// at local z -1 and B at 0. With equal global z they are collected as A, P, B and get 1, 2, 3, so
// B is served first. If A has global z 1 and the others 0, P and B get 1 and 2, and A gets 3 and
// is served first.
void EventDispatcher::computeNodePriorities(Node* node, bool isRoot) {
    const bool hasListeners = _nodeListenersMap.count(node) != 0;
    // A NaN global z-order would break the ordering of the buckets; it is
    // drawn like 0, so it is numbered like 0.
    const float globalZ = std::isnan(node->getGlobalZOrder()) ? 0.0f : node->getGlobalZOrder();
    const Vector<Node*>& children = node->getChildren();

    if (!children.empty()) {
        std::size_t i = 0;
        // Children behind their parent first, in the order the node keeps them.
        for (; i < children.size(); ++i) {
            Node* child = children.at(i);
            // Relies on the children being sorted by local z-order: the first one at 0 or above
            // ends the group behind the parent, and the second loop goes on from the same index.
            if (child == nullptr || child->getLocalZOrder() >= 0) break;
            computeNodePriorities(child, false);
        }
        if (hasListeners) _globalZOrderNodeMap[globalZ].push_back(node);
        for (; i < children.size(); ++i) {
            Node* child = children.at(i);
            if (child != nullptr) computeNodePriorities(child, false);
        }
    } else if (hasListeners) {
        _globalZOrderNodeMap[globalZ].push_back(node);
    }

    // Numbering has to wait for the complete walk, since a node deep in the tree may belong to the
    // lowest bucket.
    if (isRoot) {
        std::vector<float> zOrders;
        zOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& bucket : _globalZOrderNodeMap) zOrders.push_back(bucket.first);
        std::sort(zOrders.begin(), zOrders.end());
        for (float z : zOrders) {
            for (Node* numbered : _globalZOrderNodeMap[z]) _nodePriorityMap[numbered] = ++_nodePriorityIndex;
        }
        // The buckets are emptied for the next sort; entries left here would be numbered again
        // with it.
        _globalZOrderNodeMap.clear();
    }
}

// ------------------------------------------------------------- dispatch

EventListener::ListenerID EventDispatcher::listenerIdOf(const Event* event) {
    // Gives the one id that an event is delivered under. Touch events have two, so they are
    // handled apart, in dispatchTouchEvent and applyPendingChanges.
    switch (event->getType()) {
        case Event::Type::KEYBOARD: return EventListenerKeyboard::LISTENER_ID;
        case Event::Type::ACCELERATION: return EventListenerAcceleration::LISTENER_ID;
        case Event::Type::MOUSE: return kMouseListenerID;
        case Event::Type::FOCUS: return kFocusListenerID;
        case Event::Type::GAME_CONTROLLER: return kControllerListenerID;
        case Event::Type::CUSTOM: return static_cast<const EventCustom*>(event)->getEventName();
        case Event::Type::TOUCH: break;
    }
    return EventListener::ListenerID();
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || event == nullptr) return;

    // Must come before any sort, since this is what sets the flags that sortListeners reads.
    applyDirtyNodes();
    // Lasts until the function returns, so the pending changes below run with the depth still
    // counted: 1 in the outermost dispatch.
    DispatchDepth depth(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        auto* touchEvent = static_cast<EventTouch*>(event);
        // The touches may be touched by callbacks; keep the report's own list.
        const std::vector<Touch*> touches = touchEvent->getTouches();
        dispatchTouchEvent(touchEvent);
        const EventTouch::EventCode code = touchEvent->getEventCode();
        // These two codes end a touch, so claims on it are dropped once the callbacks have run.
        if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
            forgetFinishedTouches(touches);
        }
        return;
    }

    const EventListener::Type acceptedType = listenerTypeFor(event->getType());
    if (acceptedType == EventListener::Type::UNKNOWN) return;  // an unknown type reaches nobody

    const EventListener::ListenerID listenerID = listenerIdOf(event);
    sortListeners(listenerID);
    if (_listenerMap.count(listenerID) != 0) {
        dispatchToListeners(listenerID, [event, acceptedType](EventListener* listener) {
            if (listener->getType() != acceptedType || !listener->_onEvent) return false;
            event->setCurrentTarget(listener->getAssociatedNode());
            // A copy: the callback may replace the listener's own.
            std::function<void(Event*)> callback = listener->_onEvent;
            callback(event);
            return event->isStopped();
        });
    }
    // Runs even when nobody heard the event or a listener stopped it, so changes made by callbacks
    // are not left waiting.
    applyPendingChanges(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives on the stack for this call only, so a listener must not keep its address.
    // The user data pointer is passed on as it is and is not freed here.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchToListeners(const EventListener::ListenerID& listenerID,
                                          const std::function<bool(EventListener*)>& call) {
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) return;
    const ListenerLists& lists = *found->second;

    // Snapshot in serving order: negative fixed priorities, the node
    // listeners, then the other fixed priorities. A callback may add,
    // remove or re-sort listeners, or dispatch this id again; the walk is
    // not disturbed, and listeners removed meanwhile are skipped because
    // they are no longer registered.
    std::vector<EventListener*> order;
    order.reserve(lists.size());
    const ListenerVector* fixedListeners = lists.getFixedPriorityListeners();
    const ListenerVector* sceneGraphListeners = lists.getSceneGraphPriorityListeners();
    std::size_t firstNonNegative = 0;
    if (fixedListeners != nullptr) {
        // The index dates from the last sort and the list may have shrunk since, so it is held
        // between 0 and the size: an index of 3 with 2 listeners left gives 2.
        firstNonNegative = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(0, lists.getFirstNonNegativeIndex())), fixedListeners->size());
        order.insert(order.end(), fixedListeners->begin(), fixedListeners->begin() + firstNonNegative);
    }
    if (sceneGraphListeners != nullptr)
        order.insert(order.end(), sceneGraphListeners->begin(), sceneGraphListeners->end());
    if (fixedListeners != nullptr)
        order.insert(order.end(), fixedListeners->begin() + firstNonNegative, fixedListeners->end());

    RetainedListeners walk(std::move(order));
    for (EventListener* listener : walk.get()) {
        // A true result from the call ends the walk, for a stopped event or a swallowed touch.
        if (isEligible(listener) && call(listener)) return;
    }
}

// Serves the touches in two passes. Each touch first goes by itself to the one-by-one listeners,
// which can claim and swallow it; what is left then goes as one set to the all-at-once listeners.
// Both ids are sorted before the first callback, and a change of order made by a callback shows at
// a later dispatch.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const EventListener::ListenerID& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const EventListener::ListenerID& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;
    sortListeners(oneByOneID);
    sortListeners(allAtOnceID);

    const bool hasOneByOne = _listenerMap.count(oneByOneID) != 0;
    const bool hasAllAtOnce = _listenerMap.count(allAtOnceID) != 0;
    if (!hasOneByOne && !hasAllAtOnce) return;

    // Only when both kinds listen do the all-at-once listeners need the set
    // minus what the one-by-one listeners swallowed.
    const bool needsMutableSet = hasOneByOne && hasAllAtOnce;
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;

    if (hasOneByOne) {
        // With touches A, B, C, swallowing A erases index 0 and the position stays at 0, where B
        // now sits. If B is not swallowed the position becomes 1, which is where C is.
        std::size_t position = 0;  // where the current touch sits in mutableTouches
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;
            auto oneByOne = [&](EventListener* l) -> bool {
                // Guards the cast below against a listener of another kind that was filed under
                // this id.
                if (l->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return false;
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                if (!listener->isRegistered()) return false;
                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                switch (event->getEventCode()) {
                    case EventTouch::EventCode::BEGAN:
                        if (listener->onTouchBegan) {
                            auto began = listener->onTouchBegan;
                            isClaimed = began(touch, event);
                            // The callback may have removed its own listener, and a claim is
                            // recorded only while it is registered. The second test keeps a touch
                            // from being claimed twice.
                            if (isClaimed && listener->isRegistered() && !listener->hasClaimed(touch)) {
                                listener->claim(touch);
                            }
                        }
                        break;
                    case EventTouch::EventCode::MOVED:
                        // Only a listener whose onTouchBegan returned true holds a claim, so later
                        // phases pass over the others. The touch counts as claimed even without a
                        // callback for this phase, so it can still be swallowed.
                        if (listener->hasClaimed(touch)) {
                            isClaimed = true;
                            if (listener->onTouchMoved) {
                                auto moved = listener->onTouchMoved;
                                moved(touch, event);
                            }
                        }
                        break;
                    case EventTouch::EventCode::ENDED:
                        if (listener->hasClaimed(touch)) {
                            isClaimed = true;
                            if (listener->onTouchEnded) {
                                auto ended = listener->onTouchEnded;
                                ended(touch, event);
                            }
                            // Forgotten after the callback, so the claim still stands while the
                            // callback runs.
                            if (listener->isRegistered()) listener->forget(touch);
                        }
                        break;
                    case EventTouch::EventCode::CANCELLED:
                        if (listener->hasClaimed(touch)) {
                            isClaimed = true;
                            if (listener->onTouchCancelled) {
                                auto cancelled = listener->onTouchCancelled;
                                cancelled(touch, event);
                            }
                            if (listener->isRegistered()) listener->forget(touch);
                        }
                        break;
                }

                // The function returns early for a stopped event and misses its last line, so the
                // pending changes are applied here. The walk is still under way, and its
                // references keep this listener alive.
                if (event->isStopped()) {
                    applyPendingChanges(event);
                    return true;
                }
                // A swallowed touch reaches no later one-by-one listener. It is also taken out of
                // the set for the all-at-once listeners, and this happens in each phase anew, as
                // the set is built again for each event.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (needsMutableSet && position < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(position));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };
            dispatchToListeners(oneByOneID, oneByOne);
            if (event->isStopped()) return;
            if (!isSwallowed) ++position;
        }
    }

    // When each touch was swallowed the set is empty and the all-at-once listeners are not called
    // at all.
    if (hasAllAtOnce && !mutableTouches.empty()) {
        auto allAtOnce = [&](EventListener* l) -> bool {
            if (l->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE) return false;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered()) return false;
            event->setCurrentTarget(listener->getAssociatedNode());

            // A local copy, so a callback that replaces the listener's own function does not
            // destroy the one that is running.
            EventListenerTouchAllAtOnce::TouchesCallback callback;
            switch (event->getEventCode()) {
                case EventTouch::EventCode::BEGAN: callback = listener->onTouchesBegan; break;
                case EventTouch::EventCode::MOVED: callback = listener->onTouchesMoved; break;
                case EventTouch::EventCode::ENDED: callback = listener->onTouchesEnded; break;
                case EventTouch::EventCode::CANCELLED: callback = listener->onTouchesCancelled; break;
            }
            if (callback) callback(mutableTouches, event);

            if (event->isStopped()) {
                applyPendingChanges(event);
                return true;
            }
            return false;
        };
        dispatchToListeners(allAtOnceID, allAtOnce);
        // The pending changes were already applied when the event was stopped.
        if (event->isStopped()) return;
    }

    applyPendingChanges(event);
}

// A listener that was paused or disabled, or that came after one that stopped the event, never got
// to drop its claim in the walk. Dropping the claims of all listed listeners here keeps a finished
// touch from staying claimed.
void EventDispatcher::forgetFinishedTouches(const std::vector<Touch*>& touches) {
    auto forgetIn = [&touches](EventListener* listener) {
        if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return;
        auto* oneByOne = static_cast<EventListenerTouchOneByOne*>(listener);
        for (Touch* touch : touches) oneByOne->forget(touch);
    };
    auto found = _listenerMap.find(EventListenerTouchOneByOne::LISTENER_ID);
    if (found != _listenerMap.end()) {
        if (ListenerVector* listeners = found->second->getSceneGraphPriorityListeners()) {
            for (EventListener* listener : *listeners) forgetIn(listener);
        }
        if (ListenerVector* listeners = found->second->getFixedPriorityListeners()) {
            for (EventListener* listener : *listeners) forgetIn(listener);
        }
    }
    // In a nested dispatch the queue may still hold listeners, which the table does not show.
    for (EventListener* listener : _toAddedListeners) forgetIn(listener);
}

// Finishes what callbacks began: unregistered listeners leave the lists of the event's id, and the
// outermost dispatch also drops empty entries and files the queued listeners. Erasing is allowed
// in a nested dispatch as well, because outer walks use their own retained snapshots.
void EventDispatcher::applyPendingChanges(Event* event) {
    // References are given back only at the end: a release may run a
    // destructor that calls back into the dispatcher.
    std::vector<EventListener*> released;
    auto eraseUnregistered = [this, &released](const EventListener::ListenerID& listenerID) {
        auto found = _listenerMap.find(listenerID);
        if (found == _listenerMap.end()) return;
        ListenerLists& lists = *found->second;

        for (ListenerVector* listeners : {lists.getSceneGraphPriorityListeners(), lists.getFixedPriorityListeners()}) {
            if (listeners == nullptr) continue;
            // Moves the unregistered listeners to the end and keeps the others in their sorted
            // order, so the rest needs no new sort. The list's references go to released before
            // the tail is erased.
            auto kept = std::stable_partition(listeners->begin(), listeners->end(),
                                              [](EventListener* l) { return l->isRegistered(); });
            released.insert(released.end(), kept, listeners->end());
            listeners->erase(kept, listeners->end());
        }
        if (lists.getSceneGraphPriorityListeners() != nullptr && lists.getSceneGraphPriorityListeners()->empty()) {
            lists.clearSceneGraphListeners();
        }
        if (lists.getFixedPriorityListeners() != nullptr && lists.getFixedPriorityListeners()->empty()) {
            lists.clearFixedListeners();
        }
    };

    if (event->getType() == Event::Type::TOUCH) {
        eraseUnregistered(EventListenerTouchOneByOne::LISTENER_ID);
        eraseUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        eraseUnregistered(listenerIdOf(event));
    }

    // The depth is 1 here in the outermost dispatch, not 0, because its counter is still in force.
    // Inner dispatches leave the queue alone, so new listeners stay out until the outer event is
    // done.
    if (_inDispatch <= 1) {
        for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
            if (entry->second->empty()) {
                _priorityDirtyFlagMap.erase(entry->first);
                entry = _listenerMap.erase(entry);
            } else {
                ++entry;
            }
        }

        if (!_toAddedListeners.empty()) {
            ListenerVector toAdd;
            // Swapped out first, so that addListenerNow runs with an empty queue and the loop goes
            // over a list that nothing else changes. The swap also takes the reserved room away,
            // hence the new reserve.
            toAdd.swap(_toAddedListeners);
            _toAddedListeners.reserve(kToAddCapacity);
            for (EventListener* listener : toAdd) addListenerNow(listener);
        }
    }

    for (EventListener* listener : released) listener->release();
}

}  // namespace engine

/*
 * Delivers named notifications to registered observers, synchronously, inside the call to
 * postNotification. One shared centre keeps the observers in an __Array, whose reference keeps
 * each of them alive between posts. An observer takes no reference on its target, so a target has
 * to be removed before it is destroyed. A post works on a retained snapshot, so callbacks may
 * change the registrations while it runs.
 */
#include "engine/core/__NotificationCenter.h"

#include <vector>

#include "engine/core/__Array.h"

namespace engine {

namespace {
constexpr int kInitialCapacity = 3;
}

// ------------------------------------------------------------- observer

NotificationObserver::NotificationObserver(Ref* target, Selector selector, const std::string& name, Ref* sender)
    : _target(target), _selector(selector), _name(name), _sender(sender) {}

NotificationObserver::~NotificationObserver() = default;

// The sender given to the post wins; the one stored at registration is passed only when the post
// has none. A null target or selector makes the call do nothing.
void NotificationObserver::notify(Ref* sender) {
    if (_target == nullptr || _selector == nullptr) return;
    (_target->*_selector)(sender != nullptr ? sender : _sender);
}

// --------------------------------------------------------------- centre

__NotificationCenter* __NotificationCenter::getInstance() {
    static __NotificationCenter* center = makeProcessWide([] { return new __NotificationCenter(); });
    return center;
}

__NotificationCenter::__NotificationCenter() : _observers(__Array::createWithCapacity(kInitialCapacity)) {
    // createWithCapacity returns an autoreleased array, so without this reference it would die
    // with the autorelease pool. The destructor gives it back.
    _observers->retain();
}

__NotificationCenter::~__NotificationCenter() { _observers->release(); }

// All three must match exactly: a null sender here finds only an observer registered with a null
// sender, unlike in postNotification, where null matches any.
bool __NotificationCenter::hasObserver(Ref* target, const std::string& name, Ref* sender) const {
    for (int i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (observer->getName() == name && observer->getTarget() == target && observer->getSender() == sender) {
            return true;
        }
    }
    return false;
}

void __NotificationCenter::addObserver(Ref* target, NotificationObserver::Selector selector, const std::string& name,
                                       Ref* sender) {
    // The selector is not compared, so registering the same target, name and sender with another
    // selector is ignored and the first selector stays.
    if (hasObserver(target, name, sender)) return;
    auto* observer = new NotificationObserver(target, selector, name, sender);
    _observers->addObject(observer);  // the array's reference is the only lasting one
    observer->release();
}

void __NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    for (int i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        // The sender is not compared: if a target registered one name for two senders, a single
        // call removes just the first match found.
        if (observer->getName() == name && observer->getTarget() == target) {
            _observers->removeObject(observer);
            return;
        }
    }
}

int __NotificationCenter::removeAllObservers(Ref* target) {
    std::vector<NotificationObserver*> removed;
    // Matches are collected before any is removed, because removing inside this loop could shift
    // an unvisited observer below i and skip it. The result is the number collected, 0 if none.
    for (int i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (observer->getTarget() == target) removed.push_back(observer);
    }
    // Each is held across its removal: it may be mid-call in a post.
    for (NotificationObserver* observer : removed) {
        observer->retain();
        _observers->removeObject(observer);
    }
    for (NotificationObserver* observer : removed) observer->release();
    return static_cast<int>(removed.size());
}

void __NotificationCenter::postNotification(const std::string& name) { postNotification(name, nullptr); }

void __NotificationCenter::postNotification(const std::string& name, Ref* sender) {
    // A snapshot: callbacks may add and remove observers, and post again.
    std::vector<NotificationObserver*> snapshot;
    snapshot.reserve(static_cast<std::size_t>(_observers->count()));
    for (int i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (observer->getName() != name) continue;
        // A null on either side matches. A post from sender A reaches observers registered for A
        // or for null, but not those for B; a post with a null sender reaches every observer of
        // that name.
        if (sender != nullptr && observer->getSender() != nullptr && observer->getSender() != sender) continue;
        snapshot.push_back(observer);
    }
    // An early callback may free the target of a later observer (say, by
    // taking a layer off the stage); holding every target until the post is
    // over keeps the later call from reaching a destroyed object.
    for (NotificationObserver* observer : snapshot) {
        observer->retain();
        if (observer->getTarget() != nullptr) observer->getTarget()->retain();
    }
    // An observer removed by an earlier callback is still called in this post, while one added by
    // a callback first hears the next post.
    for (NotificationObserver* observer : snapshot) observer->notify(sender);
    for (NotificationObserver* observer : snapshot) {
        // The target goes first, because its pointer is read through the observer, which the next
        // release may destroy.
        if (observer->getTarget() != nullptr) observer->getTarget()->release();
        observer->release();
    }
}

int __NotificationCenter::getObserverCount() const { return _observers->count(); }

}  // namespace engine

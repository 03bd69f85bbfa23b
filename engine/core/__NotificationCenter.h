#pragma once

#include <string>
#include <type_traits>

#include "engine/core/Ref.h"

namespace engine {

class __Array;

// One registration with the notification centre: a target, a member
// function of the target's class to call, the notification name and an
// optional sender filter. Neither the target nor the sender is retained.
class NotificationObserver : public Ref {
public:
    // A member function of a Ref subclass taking the sender.
    using Selector = void (Ref::*)(Ref*);

    NotificationObserver(Ref* target, Selector selector, const std::string& name, Ref* sender);
    ~NotificationObserver() override;

    // Calls the selector on the target with the posted sender, or with the
    // registered sender when the post named none. Nothing without a target.
    void notify(Ref* sender);

    Ref* getTarget() const { return _target; }
    Selector getSelector() const { return _selector; }
    const std::string& getName() const { return _name; }
    Ref* getSender() const { return _sender; }

private:
    Ref* _target;
    Selector _selector;
    std::string _name;
    Ref* _sender;
};

// Forms an observer selector from a member function of any Ref subclass:
//   center->addObserver(layer, notificationSelector(&Room::onOpen), "open", nullptr);
template <class T>
constexpr NotificationObserver::Selector notificationSelector(void (T::*selector)(Ref*)) {
    static_assert(std::is_base_of_v<Ref, T>, "selectors belong to engine::Ref subclasses");
    return static_cast<NotificationObserver::Selector>(selector);
}

// The process-wide registry of named notifications. Posting a name calls,
// synchronously and in registration order, every observer of that name
// whose sender filter lets the post through. Main thread only.
class __NotificationCenter : public Ref {
public:
    // Created on first use; lives until the process ends.
    static __NotificationCenter* getInstance();

    ~__NotificationCenter() override;

    // Ignored when an observer with the same target, name and sender exists,
    // whatever its selector.
    void addObserver(Ref* target, NotificationObserver::Selector selector, const std::string& name, Ref* sender);
    // Removes the first observer with this target and name, any sender.
    void removeObserver(Ref* target, const std::string& name);
    // Removes every observer of the target; returns how many there were.
    int removeAllObservers(Ref* target);

    // Calls the observers of the name registered with this sender or with
    // none; a post without a sender calls every observer of the name.
    // Observers added during the post are not called by it; observers
    // removed during it by an earlier callback still are, and every target
    // about to be called is kept alive until the post is over.
    void postNotification(const std::string& name);
    void postNotification(const std::string& name, Ref* sender);

    bool hasObserver(Ref* target, const std::string& name, Ref* sender) const;

    // Observers in registration order, for inspection.
    int getObserverCount() const;

private:
    __NotificationCenter();

    __Array* _observers;
};

}  // namespace engine

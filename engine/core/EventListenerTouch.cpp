/*
 * Implements two touch listeners, one that tracks claimed touches singly and one that takes them
 * in groups and keeps no touch state. Both give the base a null callback, so touches reach users
 * through the public callback fields instead. In the first, claim, forget and forgetAll keep one
 * retain per list entry, and the destructor gives back whatever is left.
 */
#include "engine/core/EventListenerTouch.h"

#include <algorithm>
#include <new>

#include "engine/core/Touch.h"

namespace engine {

const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

// ---------------------------------------------------------- one by one

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() { forgetAll(); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener != nullptr && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerTouchOneByOne::init() { return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr); }

// A touch is claimed through onTouchBegan, so the other three callbacks alone do not make the
// listener available.
bool EventListenerTouchOneByOne::checkAvailable() { return static_cast<bool>(onTouchBegan); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* copy = new (std::nothrow) EventListenerTouchOneByOne();
    if (copy == nullptr || !copy->init()) {
        delete copy;
        return nullptr;
    }
    copy->autorelease();
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // Claiming through the copy takes its own retain: a touch in both lists is held twice, and
    // each listener releases its share independently.
    for (Touch* touch : _claimedTouches) copy->claim(touch);
    copy->_needSwallow = _needSwallow;
    return copy;
}

bool EventListenerTouchOneByOne::hasClaimed(const Touch* touch) const {
    return std::find(_claimedTouches.begin(), _claimedTouches.end(), touch) != _claimedTouches.end();
}

// Does not look for duplicates: claiming a touch twice lists and retains it twice, and one forget
// undoes only one of them.
void EventListenerTouchOneByOne::claim(Touch* touch) {
    touch->retain();
    _claimedTouches.push_back(touch);
}

bool EventListenerTouchOneByOne::forget(Touch* touch) {
    auto it = std::find(_claimedTouches.begin(), _claimedTouches.end(), touch);
    // An unclaimed touch returns before release, since this listener holds no retain on it to give
    // back.
    if (it == _claimedTouches.end()) return false;
    // Unlisted before the release, which may destroy the touch, so the list never holds a dead
    // pointer.
    _claimedTouches.erase(it);
    touch->release();
    return true;
}

void EventListenerTouchOneByOne::forgetAll() {
    std::vector<Touch*> claimed;
    // Swapping empties the member before any release runs, so code reached from a release sees no
    // claimed touches, and a second call does nothing.
    claimed.swap(_claimedTouches);
    for (Touch* touch : claimed) touch->release();
}

// --------------------------------------------------------- all at once

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener != nullptr && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerTouchAllAtOnce::init() { return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr); }

bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* copy = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (copy == nullptr || !copy->init()) {
        delete copy;
        return nullptr;
    }
    copy->autorelease();
    // The callbacks are all there is to copy, as this class has no claims or swallow flag.
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace engine

#pragma once

#include <functional>
#include <vector>

#include "engine/core/EventListener.h"

namespace engine {

class Touch;

// Hears touches one at a time. A listener claims a touch by answering true
// from onTouchBegan and then alone hears its moves, end or cancel; when it
// swallows, no later listener hears a touch it claimed.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const ListenerID LISTENER_ID;  // "__cc_touch_one_by_one"

    static EventListenerTouchOneByOne* create();
    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // Available when onTouchBegan is set.
    bool checkAvailable() override;
    // Copies the callbacks, the claimed touches and the swallow flag.
    EventListenerTouchOneByOne* clone() override;

    // The touches this listener claimed and that have not ended. Each is
    // retained while it is listed, so a finished touch can never be taken
    // for a new one that happens to reuse its memory.
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    bool init();

private:
    friend class EventDispatcher;

    bool hasClaimed(const Touch* touch) const;
    void claim(Touch* touch);
    // False when the touch was not claimed.
    bool forget(Touch* touch);
    void forgetAll();

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

// Hears every touch of a report at once, after the one-by-one listeners,
// minus the touches that one of them swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const ListenerID LISTENER_ID;  // "__cc_touch_all_at_once"

    static EventListenerTouchAllAtOnce* create();
    ~EventListenerTouchAllAtOnce() override;

    // Available when any of the four callbacks is set.
    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;
    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace engine

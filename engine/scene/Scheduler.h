#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"

namespace engine {

class Scheduler;

// A timer selector: a member function of a Ref subclass taking the delta
// time, stored as a member of Ref.
using SEL_SCHEDULE = void (Ref::*)(float);

// Forms a selector from a member function of any Ref subclass:
//   scheduler->schedule(scheduleSelector(&MyNode::tick), node, 0.5f, false);
template <class T>
constexpr SEL_SCHEDULE scheduleSelector(void (T::*selector)(float)) {
    static_assert(std::is_base_of_v<Ref, T>, "selectors belong to engine::Ref subclasses");
    return static_cast<SEL_SCHEDULE>(selector);
}

// ENGINE_SCHEDULE_SELECTOR(MyNode::tick) is scheduleSelector(&MyNode::tick).
#define ENGINE_SCHEDULE_SELECTOR(selector) (::engine::scheduleSelector(&selector))

// The repeat count that makes a timer fire until it is removed.
constexpr std::uint32_t REPEAT_FOREVER = UINT32_MAX - 1;  // 4,294,967,294

// One scheduled timer. The scheduler steps it once per update; it fires
// (trigger) when its delay or interval has passed and removes itself
// (cancel) once it has fired repeat + 1 times, unless it runs forever.
class Timer : public Ref {
public:
    // Virtual operations after the destructor, in slot order.
    virtual void trigger() = 0;
    virtual void cancel() = 0;

    // elapsed -1, times executed 0, use delay = delay > 0,
    // run forever = repeat == REPEAT_FOREVER.
    void setupTimerWithInterval(float seconds, std::uint32_t repeat, float delay);

    // One step with the (scaled) frame delta: the first call only starts the
    // clock; later calls fire when the delay or interval has elapsed.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    float getElapsed() const { return _elapsed; }

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;  // -1 until the first update
    bool _runForever = false;
    bool _useDelay = false;
    std::uint32_t _timesExecuted = 0;
    std::uint32_t _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// A timer that calls a member function of a Ref target with the time
// accumulated since its last firing.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds, std::uint32_t repeat,
                          float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    // Calls the target's selector with the elapsed time when both are set.
    void trigger() override;
    // Scheduler::unschedule with this timer's selector and target.
    void cancel() override;

private:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

// A script handler's registration. No script engine is installed in this
// system, so the scheduler's list of them stays empty; the type exists so
// that the update pass can be written as specified.
class SchedulerScriptHandlerEntry : public Ref {
public:
    explicit SchedulerScriptHandlerEntry(Timer* timer, bool paused = false);
    ~SchedulerScriptHandlerEntry() override;

    Timer* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markedForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    Timer* _timer;
    bool _paused;
    bool _markedForDeletion = false;
};

// Drives everything that happens over time: once per frame `update` calls
// the per-frame callbacks in priority order, then the timers that are due,
// then the functions queued for the main thread. A target is any object
// pointer; targets are identified by the pointer value passed (pass the same
// pointer type, normally the Ref-derived object itself, everywhere).
//
// Registrations and removals made from callbacks during an update are safe:
// removals are deferred until the pass is over, and a timer removed during
// its own callback stays alive until its step returns.
class Scheduler : public Ref {
public:
    // The priority of system updates (the action manager): before all others.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    // The lowest priority a non-system update should use.
    static constexpr int PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // Scales every delta time the targets see; 1 is normal speed.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // Called once per frame with the frame's delta time.
    void update(float dt);

    // Timers. A selector already scheduled for the target only gets the new
    // interval; otherwise a new timer fires after delay (when > 0), then
    // every interval, repeat + 1 times in all (forever for REPEAT_FOREVER).
    // An existing timer element keeps its paused flag.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, std::uint32_t repeat, float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    // Per-frame updates: calls target->update(dt) every frame, lower
    // priorities first, registration order within one priority.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(std::function<void(float)> callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // Removes the target's timers and per-frame update.
    void unscheduleAllForTarget(void* target);
    // Every timer element's target through unscheduleAllForTarget, then the
    // per-frame updates whose priority is at least minPriority.
    void unscheduleAllWithMinPriority(int minPriority);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Any thread: queue a function to run on the main thread at the end of
    // the next update. Functions queued while the queue runs wait a frame.
    void performOnMainThread(std::function<void()> function);

    // Whether the next update would call anything besides `except`'s
    // per-frame update: a per-frame update or a timer of a target that is
    // not paused, or a function queued for the main thread. Without any, a
    // frame's update changes nothing, however much time it is given.
    bool hasWorkBesides(const void* except) const;
    // How many callbacks the updates have made so far (per-frame updates,
    // timer steps, queued functions), leaving out the per-frame update of
    // the uncounted target (the director's action manager, which is always
    // called). A check reads it around a frame that was to change nothing.
    std::uint64_t getCallsMade() const { return _callsMade; }
    void setUncountedTarget(const void* target) { _uncounted = target; }
    // How many functions have been queued for the main thread so far (any
    // thread): one that comes from another thread during a frame is work
    // that woke the frame loop, not work it missed.
    std::uint64_t getFunctionsQueued() const { return _functionsQueued.load(); }

    // Defined in Scheduler.cpp.
    struct UpdateEntry;
    struct UpdateHashElement;
    struct TimerHashElement;

private:
    void removeHashElement(TimerHashElement* element);
    void removeUpdateFromHash(UpdateEntry* entry);
    void priorityIn(UpdateEntry** list, std::function<void(float)> callback, void* target, int priority, bool paused);
    void appendIn(UpdateEntry** list, std::function<void(float)> callback, void* target, bool paused);
    void addUpdateHashElement(UpdateEntry** list, UpdateEntry* entry, void* target);

    float _timeScale = 1.0f;

    UpdateEntry* _updatesNegList = nullptr;        // negative priorities, ascending
    UpdateEntry* _updates0List = nullptr;          // priority 0
    UpdateEntry* _updatesPosList = nullptr;        // positive priorities, ascending
    UpdateHashElement* _hashForUpdates = nullptr;  // by target, insertion order
    TimerHashElement* _hashForTimers = nullptr;    // by target, insertion order

    TimerHashElement* _currentTarget = nullptr;  // the timer element being run
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;  // true during update

    Vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;

    std::vector<std::function<void()>> _functionsToPerform;
    mutable std::mutex _performMutex;  // guards _functionsToPerform only
    std::uint64_t _callsMade = 0;
    std::atomic<std::uint64_t> _functionsQueued{0};
    const void* _uncounted = nullptr;
};

}  // namespace engine

/*
 * Calls registered code every frame or at intervals, keyed by the target's address. Per-frame
 * callbacks sit in three lists by sign of priority, with a hash table to find a target's entry;
 * timers sit in one array per target in a second table. Callbacks may schedule and unschedule
 * while update runs, so removals are then put off: list entries are marked and swept later, and a
 * running timer or its table element is kept until its step is over. Only the queue of main-thread
 * functions is guarded by a mutex, so the other calls belong on the thread that runs update.
 */
#include "engine/scene/Scheduler.h"

#include <uthash.h>
#include <utlist.h>

#include <new>
#include <utility>

#include "engine/core/CArray.h"
#include "engine/core/DisplayLink.h"

namespace engine {

namespace {
// Starting sizes only; the array and both vectors grow beyond them.
constexpr int kTimerArrayCapacity = 10;
constexpr std::size_t kScriptEntryReserve = 20;
constexpr std::size_t kQueueReserve = 30;
}  // namespace

// A per-frame registration, in one of the three doubly linked lists.
struct Scheduler::UpdateEntry {
    // The utlist macros need these two names. The head's prev points at the tail, while the tail's
    // next is null, which is what ends a forward walk.
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    std::function<void(float)> callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    // Set in place of unlinking while update holds the lists locked. Registering the target again
    // before the sweep clears it.
    bool markedForDeletion = false;
};

// Indexes a target's per-frame entry and the list that holds it.
struct Scheduler::UpdateHashElement {
    // The address of the head pointer, not the head, because removing the first entry has to
    // change the head itself.
    UpdateEntry** list = nullptr;
    UpdateEntry* entry = nullptr;
    // The hash key. It must not change while the element is in the table, or lookups would miss
    // it.
    void* target = nullptr;
    UT_hash_handle hh;
};

// A target's timers.
struct Scheduler::TimerHashElement {
    CArray* timers = nullptr;  // retained Timers
    void* target = nullptr;
    int timerIndex = 0;  // the timer being run
    // Null except while that timer's step is running.
    Timer* currentTimer = nullptr;
    // Says that one extra reference was taken because the timer left the array during its own
    // step; update gives it back.
    bool currentTimerSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

// ---------------------------------------------------------------------------
// Timer

void Timer::setupTimerWithInterval(float seconds, std::uint32_t repeat, float delay) {
    // Marks a timer that has not had its first step; update tests for exactly this value.
    _elapsed = -1.0f;
    _timesExecuted = 0;
    _interval = seconds;
    _delay = delay;
    // A delay of zero or less means none.
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == REPEAT_FOREVER;
}

void Timer::update(float dt) {
    if (_elapsed == -1.0f) {
        // First step: start counting; this frame's delta is not counted.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }
    if (_runForever && !_useDelay) {
        _elapsed += dt;
        // Fires at most once a step, and the surplus is dropped: with an interval of 0.1 and steps
        // of 0.25 the callback runs once a step and gets 0.25. An interval of 0 fires on each step
        // after the first.
        if (_elapsed >= _interval) {
            trigger();
            // Reset only after the call, because trigger passes _elapsed on. The callback may have
            // unscheduled this very timer; the scheduler keeps it alive, so writing the member
            // here is still valid.
            _elapsed = 0.0f;
        }
        return;
    }
    _elapsed += dt;
    if (_useDelay) {
        // With a delay of 0.5 and 0.6 elapsed, the callback gets 0.6 and 0.1 is left over. This
        // call counts as the first run, and an endless timer takes the shorter path above from the
        // next step on.
        if (_elapsed >= _delay) {
            trigger();
            // The remainder carries into the first interval.
            _elapsed -= _delay;
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        _timesExecuted += 1;
    }
    // The repeat count is the number of runs after the first: 0 fires once, 2 fires three times
    // and cancels when the count reaches 3.
    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                                           std::uint32_t repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(_elapsed);
    }
}

void TimerTargetSelector::cancel() {
    // Called from inside this timer's own update, so unschedule finds it as the current timer and
    // holds it until that step returns.
    if (_scheduler != nullptr) _scheduler->unschedule(_selector, _target);
}

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(Timer* timer, bool paused) : _timer(timer), _paused(paused) {
    // Paired with the release in the destructor, so the timer lives at least as long as this
    // entry.
    if (_timer != nullptr) _timer->retain();
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() {
    if (_timer != nullptr) _timer->release();
}

// ---------------------------------------------------------------------------
// Scheduler

Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(kScriptEntryReserve);
    _functionsToPerform.reserve(kQueueReserve);
}

// Functions still waiting in the main-thread queue are dropped without being run.
Scheduler::~Scheduler() { unscheduleAll(); }

// Must not be called on the element whose timers are running. The unscheduling methods compare
// with _currentTarget first, and update calls this only after the element's timer loop has ended.
void Scheduler::removeHashElement(TimerHashElement* element) {
    HASH_DEL(_hashForTimers, element);
    CArray* timers = element->timers;
    delete element;
    // Released after the table no longer knows the element.
    carrayFree(timers);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, std::uint32_t repeat, float delay,
                         bool paused) {
    if (selector == nullptr || target == nullptr) return;

    // The lookup macro takes the address of the key, so the pointer needs a void* variable of its
    // own.
    void* key = target;
    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr) {
        CArray* timers = carrayNew(kTimerArrayCapacity);
        if (timers == nullptr) throw std::bad_alloc();
        element = new TimerHashElement();
        element->timers = timers;
        element->target = key;
        // Pausing belongs to the target and not to a single timer. When the target already has an
        // element, the paused argument is not used.
        element->paused = paused;
        // The second argument names the element's key field, not the parameter of the same name.
        HASH_ADD_PTR(_hashForTimers, target, element);
    } else {
        for (int i = 0; i < element->timers->count; ++i) {
            auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
            if (timer != nullptr && timer->getSelector() == selector) {
                // Already scheduled: only the interval changes.
                timer->setInterval(interval);
                return;
            }
        }
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    carrayAppendWithResize(element->timers, timer);
    // The array holds its own reference, so the one from new is given up and the array alone keeps
    // the timer.
    timer->release();
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (target == nullptr || selector == nullptr) return;

    void* key = target;
    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr) return;

    for (int i = 0; i < element->timers->count; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
        if (timer == nullptr || timer->getSelector() != selector) continue;

        // Must come before the removal, which could otherwise drop the last reference while the
        // timer's update is still on the call stack. The flag limits this to one extra reference,
        // since update releases only one.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            // Running right now: keep it alive until its step returns.
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        carrayRemoveAtIndex(element->timers, i, true);

        // The later timers have moved down one place. If timer 1 of 0, 1, 2 removes itself, the
        // index drops to 0 and the loop's increment brings it to 1, where the former timer 2 now
        // sits. Without this step that timer would miss a frame.
        if (element->timerIndex >= i) {
            element->timerIndex--;
        }
        if (element->timers->count == 0) {
            // The loop in update still reads this element, so it is only flagged; update frees it
            // after the loop if it is still empty.
            if (_currentTarget == element) {
                _currentTargetSalvaged = true;
            } else {
                removeHashElement(element);
            }
        }
        return;
    }
}

// A paused timer counts as scheduled, since only its presence in the array is tested.
bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const {
    if (target == nullptr || selector == nullptr) return false;
    void* key = target;
    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr || element->timers == nullptr) return false;
    for (int i = 0; i < element->timers->count; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
        if (timer != nullptr && timer->getSelector() == selector) return true;
    }
    return false;
}

void Scheduler::addUpdateHashElement(UpdateEntry** list, UpdateEntry* entry, void* target) {
    auto* hashElement = new UpdateHashElement();
    hashElement->list = list;
    hashElement->entry = entry;
    hashElement->target = target;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::priorityIn(UpdateEntry** list, std::function<void(float)> callback, void* target, int priority,
                           bool paused) {
    auto* entry = new UpdateEntry();
    entry->callback = std::move(callback);
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Before the first entry of greater priority: equal priorities keep
    // their registration order.
    UpdateEntry* before = nullptr;
    for (UpdateEntry* element = *list; element != nullptr; element = element->next) {
        if (priority < element->priority) {
            before = element;
            break;
        }
    }
    // In a list with priorities 1, 3, 3, a new 3 finds nothing greater and goes to the end, while
    // a new 2 goes in front of the first 3. Prepending also moves the head when that entry was the
    // first.
    if (before != nullptr) {
        DL_PREPEND_ELEM(*list, before, entry);
    } else {
        DL_APPEND(*list, entry);
    }
    addUpdateHashElement(list, entry, target);
}

void Scheduler::appendIn(UpdateEntry** list, std::function<void(float)> callback, void* target, bool paused) {
    auto* entry = new UpdateEntry();
    entry->callback = std::move(callback);
    entry->target = target;
    entry->priority = 0;
    entry->paused = paused;
    DL_APPEND(*list, entry);
    addUpdateHashElement(list, entry, target);
}

void Scheduler::schedulePerFrame(std::function<void(float)> callback, void* target, int priority, bool paused) {
    UpdateHashElement* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashElement);
    if (hashElement != nullptr) {
        // Compared with the target's own entry: the head of the list that
        // holds it may belong to another target of another priority.
        if (hashElement->entry->priority == priority || _updateHashLocked) {
            hashElement->entry->markedForDeletion = false;
            hashElement->entry->paused = paused;
            return;
        }
        // The lists are not locked here, so the old entry goes at once and the target never has
        // two.
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(&_updates0List, std::move(callback), target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, std::move(callback), target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, std::move(callback), target, priority, paused);
    }
}

// Frees the list entry as well as its hash element, so the caller's pointer is dead afterwards; a
// walk must read next beforehand.
void Scheduler::removeUpdateFromHash(UpdateEntry* entry) {
    UpdateHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &entry->target, element);
    if (element == nullptr) return;

    UpdateEntry* listEntry = element->entry;
    DL_DELETE(*element->list, listEntry);
    HASH_DEL(_hashForUpdates, element);
    delete element;

    // Destroy the callback last: what it captured may run code that comes
    // back to the scheduler, which is consistent again by now.
    std::function<void(float)> callback = std::move(listEntry->callback);
    delete listEntry;
}

void Scheduler::unscheduleUpdate(void* target) {
    if (target == nullptr) return;
    UpdateHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (element == nullptr) return;
    // Unlinking during the pass could free the entry that update has saved as its next. A marked
    // entry is not called any more, even before the sweep.
    if (_updateHashLocked) {
        element->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(element->entry);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) return;

    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        // Protects the running timer as unschedule does. If it is no longer in the array,
        // unschedule has removed it already and taken the extra reference then.
        if (element->currentTimer != nullptr && carrayContains(element->timers, element->currentTimer) &&
            !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        // An empty array also ends the loop in update, since no index is below a count of 0.
        carrayRemoveAll(element->timers);
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }

    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Targets are collected first and looked up again one by one: what a
    // removal releases may come back and change the tables.
    std::vector<void*> targets;
    for (TimerHashElement* element = _hashForTimers; element != nullptr;
         element = static_cast<TimerHashElement*>(element->hh.next)) {
        targets.push_back(element->target);
    }
    // Timers have no priority, so each target that has them is cleared whatever the minimum is.
    for (void* target : targets) {
        unscheduleAllForTarget(target);
    }

    targets.clear();
    // A minimum of -10 takes the entries from -10 to -1 and both other lists in full; a minimum of
    // 1 leaves the negative and zero lists out.
    if (minPriority < 0) {
        for (UpdateEntry* entry = _updatesNegList; entry != nullptr; entry = entry->next) {
            if (entry->priority >= minPriority) targets.push_back(entry->target);
        }
    }
    if (minPriority <= 0) {
        for (UpdateEntry* entry = _updates0List; entry != nullptr; entry = entry->next) {
            targets.push_back(entry->target);
        }
    }
    for (UpdateEntry* entry = _updatesPosList; entry != nullptr; entry = entry->next) {
        if (entry->priority >= minPriority) targets.push_back(entry->target);
    }
    for (void* target : targets) {
        unscheduleUpdate(target);
    }

    // Script handlers go too, whatever the minimum.
    _scriptHandlerEntries.clear();
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

// Covers the timers and the per-frame entry alike; an unknown target is ignored. Timers keep their
// elapsed time, so after a resume they go on from where they stopped.
void Scheduler::pauseTarget(void* target) {
    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) element->paused = true;

    UpdateHashElement* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement != nullptr) updateElement->entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) element->paused = false;

    UpdateHashElement* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement != nullptr) updateElement->entry->paused = false;
}

// The timers' flag is asked first and the per-frame entry only when there are no timers. A target
// that is in neither table counts as not paused.
bool Scheduler::isTargetPaused(void* target) const {
    TimerHashElement* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) return element->paused;

    UpdateHashElement* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement != nullptr) return updateElement->entry->paused;
    return false;
}

void Scheduler::performOnMainThread(std::function<void()> function) {
    {
        // Held for the push only, so that the thread woken below does not find the queue locked.
        std::lock_guard<std::mutex> lock(_performMutex);
        _functionsToPerform.push_back(std::move(function));
    }
    ++_functionsQueued;
    // A frame loop waiting for something to do steps again.
    DisplayLink::wake();
}

// The exception applies to the per-frame lists alone: timers of that same target still count as
// work. Script handlers are not looked at.
bool Scheduler::hasWorkBesides(const void* except) const {
    for (const UpdateEntry* list : {_updatesNegList, _updates0List, _updatesPosList}) {
        for (const UpdateEntry* entry = list; entry != nullptr; entry = entry->next) {
            if (!entry->paused && !entry->markedForDeletion && entry->target != except) return true;
        }
    }
    for (const TimerHashElement* element = _hashForTimers; element != nullptr;
         element = static_cast<const TimerHashElement*>(element->hh.next)) {
        if (!element->paused && element->timers->count > 0) return true;
    }
    std::lock_guard<std::mutex> lock(_performMutex);
    return !_functionsToPerform.empty();
}

// The update pass: per-frame callbacks, timers, deferred
// removals, script handlers, then the main-thread queue.
void Scheduler::update(float dt) {
    // From here to the end of the sweep, unscheduleUpdate only marks entries.
    _updateHashLocked = true;
    if (_timeScale != 1.0f) {
        // The scaled delta goes to callbacks, timers and script handlers alike: at 0.5 a timer
        // takes twice as long to fire.
        dt *= _timeScale;
    }

    // Per-frame callbacks: negative priorities, 0, positive. Nothing is
    // unlinked while the lists are locked, so the saved next stays valid.
    // Each list's head is read when its walk starts, so that a target
    // registered by an earlier list's callback is seen.
    for (UpdateEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        UpdateEntry* next = nullptr;
        for (UpdateEntry* entry = *list; entry != nullptr; entry = next) {
            // Read before the call, so what the last entry's callback appends to this list waits
            // for the next frame.
            next = entry->next;
            if (!entry->paused && !entry->markedForDeletion) {
                if (entry->target != _uncounted) ++_callsMade;
                entry->callback(dt);
            }
        }
    }

    // Timers, in table order. The element being run is never freed while
    // its timers run (it is marked salvaged instead), and the next element
    // is read only after they have run.
    for (TimerHashElement* element = _hashForTimers; element != nullptr;) {
        // Tells the unscheduling methods which element they must flag instead of freeing.
        _currentTarget = element;
        _currentTargetSalvaged = false;

        // Tested once per target: if one of its timers pauses the target, the others still get
        // this frame's step.
        if (!element->paused) {
            // The count and the array are read afresh each time, as a callback may add or remove
            // timers. One added to this target is reached in the same pass, but its first step
            // only starts its clock.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;

                // Counts steps and not firings: a timer that is still waiting for its interval
                // adds one too.
                ++_callsMade;
                element->currentTimer->update(dt);

                if (element->currentTimerSalvaged) {
                    // Removed during its own step: drop the reference that
                    // kept it alive.
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        auto* next = static_cast<TimerHashElement*>(element->hh.next);
        // The count is tested again because a callback may have removed the last timer and then
        // scheduled a new one, and the element has to stay for that.
        if (_currentTargetSalvaged && element->timers->count == 0) {
            removeHashElement(element);
        }
        element = next;
    }
    _currentTarget = nullptr;

    // Remove the per-frame entries marked during the pass.
    for (UpdateEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        UpdateEntry* next = nullptr;
        for (UpdateEntry* entry = *list; entry != nullptr; entry = next) {
            // Saved because the removal frees the entry. The lists are still locked, so if
            // destroying a callback unschedules another target, that entry is only marked and this
            // pointer stays valid.
            next = entry->next;
            if (entry->markedForDeletion) {
                removeUpdateFromHash(entry);
            }
        }
    }

    // Per-frame entries are unlinked at once again from here on, also when a script handler or a
    // queued function asks for it.
    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Script handlers, from last to first (none without a script engine).
    for (std::size_t i = _scriptHandlerEntries.size(); i-- > 0;) {
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            // Going backwards, an erase shifts only entries that were already visited.
            _scriptHandlerEntries.erase(i);
        } else if (!entry->isPaused()) {
            entry->getTimer()->update(dt);
        }
    }

    // Functions queued for the main thread: swapped out under the lock,
    // run after it is released, in the order they were queued.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // A function may queue another without a deadlock, since the lock is free while it runs.
        // The new one lands in the emptied queue and waits for the next update, so a function that
        // queues itself again cannot keep this loop going.
        functions.swap(_functionsToPerform);
        _functionsToPerform.reserve(kQueueReserve);
    }
    for (auto& function : functions) {
        ++_callsMade;
        function();
    }
}

}  // namespace engine

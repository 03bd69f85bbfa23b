// the scheduler, driven directly with exact 1/60 s steps.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Scheduler.h"

using namespace engine;

namespace {

// The value is rounded to float, so adding it thirty times need not give exactly 0.5. Tests that
// compare firing times therefore allow about one frame of error instead of demanding an exact
// frame.
constexpr float kSchedulerDt = 1.0f / 60.0f;

struct Call {
    std::string what;  // "<probe>.<method>"
    int frame;         // 1 for the first update
    float value;       // what the callback received
};

// Collects calls in the order the callbacks run, across every probe that shares it, so comparing
// the list of names checks both which callbacks ran and their order.
struct Recorder {
    std::vector<Call> calls;
    // The scheduler knows nothing of this counter. It is advanced by step(), or by hand in tests
    // that drive a scheduler of their own, and a test that calls update() directly without
    // advancing it records its calls under the old number.
    int frame = 0;

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Call& call : calls) result.push_back(call.what);
        return result;
    }
    // The parameter hides the member of the same name, so the comparison is with the frame asked
    // for and not with the current one.
    std::vector<std::string> namesInFrame(int frame) const {
        std::vector<std::string> result;
        for (const Call& call : calls)
            if (call.frame == frame) result.push_back(call.what);
        return result;
    }
    std::vector<Call> of(const std::string& what) const {
        std::vector<Call> result;
        for (const Call& call : calls)
            if (call.what == what) result.push_back(call);
        return result;
    }
};

// Non-null between SetUp and TearDown, when it points at the fixture's deaths vector. The
// destructor checks it, so a probe that dies outside that span records nothing and does not write
// to a vector that is gone.
std::vector<std::string>* g_targetDeaths = nullptr;

// A target with a per-frame update and three timer selectors, each of which
// records its call and then runs an optional hook.
class Probe : public Ref {
public:
    Probe(std::string name, Recorder* recorder) : name(std::move(name)), _recorder(recorder) {}
    ~Probe() override {
        if (g_targetDeaths) g_targetDeaths->push_back(name);
    }

    void update(float dt) { record("update", dt, onUpdate); }
    void tick(float dt) { record("tick", dt, onTick); }
    void tock(float dt) { record("tock", dt, onTock); }
    void tack(float dt) { record("tack", dt, onTack); }

    std::string name;
    std::function<void(float)> onUpdate, onTick, onTock, onTack;

private:
    // Shared body of the four callbacks. The call is stored before the hook runs, so anything the
    // hook triggers appears after it in the recorder.
    void record(const char* method, float dt, const std::function<void(float)>& hook) {
        _recorder->calls.push_back({name + "." + method, _recorder->frame, dt});
        if (hook) {
            // Copy: the hook may replace itself.
            auto run = hook;
            // This must stay the last statement. A hook may release the probe, which destroys the
            // member it was copied from and the rest of the object; the local copy keeps the
            // running closure alive, and nothing after it touches a member.
            run(dt);
        }
    }
    Recorder* _recorder;
};

// The selectors are built in two ways, one by the macro and two by the function, so the tests
// exercise both forms. The cast compared in SchedulerConstants must yield the same pointer as the
// macro.
const SEL_SCHEDULE kTick = ENGINE_SCHEDULE_SELECTOR(Probe::tick);
const SEL_SCHEDULE kTock = scheduleSelector(&Probe::tock);
const SEL_SCHEDULE kTack = scheduleSelector(&Probe::tack);

// Gives each test a new scheduler, recorder and list of deaths. Tests that need several
// independent schedulers create their own and release them before the body ends.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_targetDeaths = &deaths;
        scheduler = new Scheduler();
    }
    // The order matters. The scheduler goes first, while its targets are still alive, then the
    // probes give up the reference taken when they were created, then the pool drops what was
    // autoreleased. The deaths pointer is cleared last because the probes' destructors still write
    // through it.
    void TearDown() override {
        scheduler->release();
        for (Probe* probe : probes) probe->release();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        g_targetDeaths = nullptr;
    }

    // The fixture owns the one reference that new gives and releases it in TearDown, so a test
    // must not release a probe made here. Each call makes a separate target, even for a name used
    // before, and the probes of earlier loop passes stay alive until the test ends.
    Probe* probe(const std::string& name) {
        probes.push_back(new Probe(name, &recorder));
        return probes.back();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Counted before the update, so callbacks that run inside it are stored under the
            // number of the frame in progress, starting with 1.
            ++recorder.frame;
            scheduler->update(kSchedulerDt);
        }
    }
    // Seconds since the first update at the given frame.
    static float timeOf(int frame) { return static_cast<float>(frame - 1) * kSchedulerDt; }

    Scheduler* scheduler = nullptr;
    Recorder recorder;
    std::vector<Probe*> probes;
    std::vector<std::string> deaths;
};

// ---------------------------------------------------------------------------
// Constants and selectors

TEST(SchedulerConstants, Values) {
    EXPECT_EQ(REPEAT_FOREVER, 4294967294u);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // minus sign is an operator applied afterwards, not part of the literal.
    EXPECT_EQ(Scheduler::PRIORITY_SYSTEM, -2147483647 - 1);
    static_assert(std::is_same_v<SEL_SCHEDULE, void (Ref::*)(float)>);
    EXPECT_EQ(kTick, static_cast<SEL_SCHEDULE>(&Probe::tick));
    EXPECT_NE(kTick, kTock);
}

// ---------------------------------------------------------------------------
// Timer semantics

struct TimerCase {
    const char* name;
    float interval;
    std::uint32_t repeat;
    float delay;
    int frames;
    std::vector<float> fireTimes;  // seconds after the first update
    bool removedAtEnd;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name;
// without it a failure would show the struct as raw bytes.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerSemantics : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

// Runs once for each row of the table below. Firing times are compared as gaps between neighbours,
// so rounding each wait up to a whole frame does not add up over a long row.
TEST_P(TimerSemantics, FiresAtTheRightTimesWithTheAccumulatedTime) {
    const TimerCase& c = GetParam();
    Probe* target = probe("p");
    scheduler->schedule(kTick, target, c.interval, c.repeat, c.delay, false);
    step(c.frames);

    std::vector<Call> fired = recorder.of("p.tick");
    // Must be a fatal check: the loop indexes fireTimes with the positions of the recorded calls,
    // and would read past its end if there were more firings than expected.
    ASSERT_EQ(fired.size(), c.fireTimes.size());
    float previous = 0.0f;
    for (std::size_t i = 0; i < fired.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "firing " << i);
        float at = timeOf(fired[i].frame);
        // Each gap since the previous firing is right within one frame.
        float expectedGap = c.fireTimes[i] - (i == 0 ? 0.0f : c.fireTimes[i - 1]);
        EXPECT_NEAR(at - previous, expectedGap, kSchedulerDt * 1.01f);
        // The selector receives the time accumulated since the last firing
        // (the delay's for the first firing of a delayed timer), never the
        // frame's delta.
        float due = (i == 0 && c.delay > 0.0f) ? c.delay : c.interval;
        EXPECT_GE(fired[i].value, due - 1e-6f);
        EXPECT_LT(fired[i].value, due + kSchedulerDt + 1e-4f);
        // Five frames are about 0.083 s, so for waits of 0.1 s or more this tells accumulated time
        // apart from a single frame's delta. Shorter waits, such as the delay of 0.05 s, are left
        // out because they may legitimately stay below that bound.
        if (due >= 0.1f) {
            EXPECT_GT(fired[i].value, 5 * kSchedulerDt);
        }
        EXPECT_NEAR(fired[i].value, at - previous, kSchedulerDt * 1.01f);
        previous = at;
    }
    // A timer with a finite repeat count must have removed itself after its last firing, while one
    // that repeats forever must still be registered.
    EXPECT_EQ(scheduler->isScheduled(kTick, target), !c.removedAtEnd);
}

// The frame counts leave room for an extra firing to show up. For example, 100 frames end at 99/60
// = 1.65 s, past the third firing of the half-second timer but short of a fourth, and 59 frames
// end at 0.967 s, just before one second. With an interval of 0.09 s each wait takes 6 whole
// frames, since 5 give 0.083 s, which is why the expected times are multiples of 0.1. The last
// argument names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(Table, TimerSemantics,
                         ::testing::Values(
                             // An interval of 0 fires on every frame after the first.
                             TimerCase{"every_frame",
                                       0.0f,
                                       REPEAT_FOREVER,
                                       0.0f,
                                       5,
                                       {1 * kSchedulerDt, 2 * kSchedulerDt, 3 * kSchedulerDt, 4 * kSchedulerDt},
                                       false},
                             TimerCase{
                                 "half_second_forever", 0.5f, REPEAT_FOREVER, 0.0f, 100, {0.5f, 1.0f, 1.5f}, false},
                             // Repeat 2, interval 0.5, delay 1: about 1.0, 1.5 and 2.0 s, then removed.
                             TimerCase{"delay_then_repeat", 0.5f, 2, 1.0f, 180, {1.0f, 1.5f, 2.0f}, true},
                             // Repeat n fires n + 1 times.
                             TimerCase{"repeat_zero_fires_once", 0.25f, 0, 0.0f, 120, {0.25f}, true},
                             TimerCase{"repeat_three", 0.09f, 3, 0.0f, 120, {0.1f, 0.2f, 0.3f, 0.4f}, true},
                             // A delay with REPEAT_FOREVER: delay first, then the interval forever.
                             TimerCase{"delay_forever", 0.3f, REPEAT_FOREVER, 0.2f, 60, {0.2f, 0.5f, 0.8f}, false},
                             TimerCase{"delay_once", 0.1f, 1, 0.05f, 60, {0.05f, 0.15f}, true},
                             TimerCase{"not_yet", 1.0f, REPEAT_FOREVER, 0.0f, 59, {}, false}),
                         [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, FirstUpdateOnlyStartsTheTimer) {
    Probe* p = probe("p");
    scheduler->schedule(kTick, p, 0.0f, false);
    // However long the first frame is, it is not counted.
    scheduler->update(10.0f);
    // With an interval of 0 any counted time would fire the timer, so an empty list shows that the
    // ten seconds were dropped. The next update then delivers its own delta alone.
    EXPECT_TRUE(recorder.calls.empty());
    scheduler->update(kSchedulerDt);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.calls[0].value, kSchedulerDt);
}

TEST_F(SchedulerTest, RemainderAfterTheDelayCarriesIntoTheFirstInterval) {
    Probe* p = probe("p");
    // Delay 0.051 s is passed after 4 counted frames (0.0667 s), leaving
    // 0.0157 s; with it, 5 more frames reach the interval of 0.09 s (6
    // would be needed from zero).
    scheduler->schedule(kTick, p, 0.09f, 1, 0.051f, false);
    step(30);
    std::vector<Call> fired = recorder.of("p.tick");
    ASSERT_EQ(fired.size(), 2u);
    // Frame 1 starts the timer and frames 2 to 4 count 0.05 s, just short of the delay, so frame 5
    // fires it. The callback receives the full 0.0667 s, not the delay of 0.051 s.
    EXPECT_EQ(fired[0].frame, 5);
    EXPECT_NEAR(fired[0].value, 4 * kSchedulerDt, 1e-5f);
    // After the remainder of 0.0157 s, four more frames reach 0.0823 s and the fifth reaches 0.099
    // s, which passes 0.09 s at frame 10. The callback gets that sum, remainder included.
    EXPECT_EQ(fired[1].frame, 10);
    EXPECT_NEAR(fired[1].value, 4 * kSchedulerDt - 0.051f + 5 * kSchedulerDt, 1e-5f);
    EXPECT_FALSE(scheduler->isScheduled(kTick, p));
}

TEST_F(SchedulerTest, HalfSecondTimerReceivesHalfASecondNotTheFrameDelta) {
    Probe* p = probe("p");
    scheduler->schedule(kTick, p, 0.5f, false);
    step(200);
    std::vector<Call> fired = recorder.of("p.tick");
    // 200 steps count 199 frames. That holds six waits of 30 frames, and still six if float
    // rounding stretches each to 31 (186 frames), so the bound does not depend on the rounding.
    ASSERT_GE(fired.size(), 6u);
    for (const Call& call : fired) {
        EXPECT_GE(call.value, 0.5f - 1e-6f);
        EXPECT_LT(call.value, 0.5f + kSchedulerDt + 1e-4f);
    }
}

TEST_F(SchedulerTest, ReschedulingAScheduledSelectorChangesOnlyTheInterval) {
    Probe* p = probe("p");
    scheduler->schedule(kTick, p, 1.0f, 2, 0.0f, false);
    step(25);  // elapsed 0.4 s
    // New repeat, delay and paused flag are ignored; elapsed time stays.
    scheduler->schedule(kTick, p, 0.5f, 10, 3.0f, true);
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    // With 0.4 s kept, the new interval of 0.5 s is reached about 6 frames later. Starting from
    // zero it would take about 30, and honouring the new delay would put the first firing seconds
    // away.
    step(200);
    std::vector<Call> fired = recorder.of("p.tick");
    ASSERT_EQ(fired.size(), 3u);  // the repeat count 2 stays
    EXPECT_NEAR(timeOf(fired[0].frame), 0.5f, kSchedulerDt * 1.01f);
    EXPECT_NEAR(timeOf(fired[1].frame), 1.0f, kSchedulerDt * 1.01f);
    // Two frames of tolerance instead of one, because each wait may end a frame late through
    // rounding and the third firing collects the lateness of those before it.
    EXPECT_NEAR(timeOf(fired[2].frame), 1.5f, kSchedulerDt * 2.01f);
    EXPECT_FALSE(scheduler->isScheduled(kTick, p));
}

TEST_F(SchedulerTest, TimeScaleScalesWhatTimersAndUpdatesSee) {
    struct Case {
        float scale;
        float expectedDt;
        float firstFiring;  // real seconds for an interval of 0.5
    };
    // At scale 0.5 each frame counts 1/120 s, so an interval of 0.5 takes 60 frames, one real
    // second; at scale 2 it takes 15 frames, 0.25 s. The 90 steps cover the slowest case.
    const Case cases[] = {
        {0.5f, kSchedulerDt * 0.5f, 1.0f}, {2.0f, kSchedulerDt * 2.0f, 0.25f}, {1.0f, kSchedulerDt, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Resets the frame number as well as the calls, which timeOf() needs to measure each case
        // from its own first update.
        recorder = Recorder();
        Probe* p = probe("p");
        scheduler->setTimeScale(c.scale);
        EXPECT_FLOAT_EQ(scheduler->getTimeScale(), c.scale);
        scheduler->scheduleUpdate(p, 0, false);
        scheduler->schedule(kTick, p, 0.5f, 0, 0.0f, false);
        step(90);
        std::vector<Call> updates = recorder.of("p.update");
        ASSERT_EQ(updates.size(), 90u);
        for (const Call& call : updates) EXPECT_FLOAT_EQ(call.value, c.expectedDt);
        std::vector<Call> fired = recorder.of("p.tick");
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_NEAR(timeOf(fired[0].frame), c.firstFiring, kSchedulerDt * 1.01f);
        // The repeat count of 0 has already ended the timer, but the per-frame update would go on.
        // The next case's probe is also called p, so the old one's calls would be counted with it.
        scheduler->unscheduleAllForTarget(p);
    }
}

TEST_F(SchedulerTest, PausedTargetKeepsItsElapsedTime) {
    Probe* p = probe("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->schedule(kTick, p, 0.5f, false);
    // The per-frame update has run in all 21 frames, while the timer spent the first on starting.
    step(21);  // 20 frames counted: 1/3 s elapsed
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    scheduler->pauseTarget(p);
    EXPECT_TRUE(scheduler->isTargetPaused(p));
    step(100);
    EXPECT_TRUE(recorder.of("p.tick").empty());
    EXPECT_EQ(recorder.of("p.update").size(), 21u);  // updates stop too

    scheduler->resumeTarget(p);
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    int resumedAt = recorder.frame;
    step(20);
    std::vector<Call> fired = recorder.of("p.tick");
    // The 20 steps since resuming are fewer than the 30 frames a full interval needs, so a firing
    // here already shows that the elapsed time survived the pause.
    ASSERT_EQ(fired.size(), 1u);
    // About ten more frames were missing, not thirty.
    EXPECT_NEAR(fired[0].frame - resumedAt, 10, 1);
    EXPECT_GE(fired[0].value, 0.5f - 1e-6f);
    EXPECT_LT(fired[0].value, 0.5f + kSchedulerDt + 1e-4f);
}

TEST_F(SchedulerTest, PausedFlagAtRegistration) {
    Probe* a = probe("a");
    scheduler->schedule(kTick, a, 0.0f, true);
    scheduler->scheduleUpdate(a, 0, true);
    EXPECT_TRUE(scheduler->isTargetPaused(a));
    // An existing timer element keeps its paused flag.
    scheduler->schedule(kTock, a, 0.0f, false);
    step(3);
    EXPECT_TRUE(recorder.calls.empty());
    scheduler->resumeTarget(a);
    step(2);
    // The timers were never stepped while paused: their first step only
    // starts them.
    EXPECT_EQ(recorder.namesInFrame(4), (std::vector<std::string>{"a.update"}));
    EXPECT_EQ(recorder.namesInFrame(5), (std::vector<std::string>{"a.update", "a.tick", "a.tock"}));
}

// ---------------------------------------------------------------------------
// Per-frame updates

TEST_F(SchedulerTest, PerFrameUpdatesRunInPriorityOrder) {
    struct Registration {
        const char* name;
        int priority;
    };
    struct Case {
        std::vector<Registration> registrations;
        std::vector<std::string> order;
    };
    // Negative priorities run first, then zero, then positive ones, lowest number first, and equal
    // priorities keep their order of registration. The last case mixes these with both ends of the
    // int range, where comparing priorities by subtraction would overflow.
    const Case cases[] = {
        {{{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
        {{{"zero", 0}, {"minus1", -1}, {"minus5", -5}}, {"minus5", "minus1", "zero"}},
        {{{"p5", 5}, {"p1", 1}, {"p5b", 5}, {"zero", 0}}, {"zero", "p1", "p5", "p5b"}},
        {{{"a", 0},
          {"b", -1},
          {"c", -5},
          {"d", 5},
          {"e", 0},
          {"f", -1},
          {"sys", Scheduler::PRIORITY_SYSTEM},
          {"h", 1},
          {"max", 2147483647}},
         {"sys", "c", "b", "f", "a", "e", "h", "d", "max"}},
    };
    for (const Case& c : cases) {
        // A scheduler for each case keeps the previous case's targets from being updated too. As
        // step() drives the fixture's scheduler, the frame number is advanced by hand.
        Scheduler* s = new Scheduler();
        recorder = Recorder();
        std::vector<std::string> expected;
        for (const Registration& r : c.registrations) s->scheduleUpdate(probe(r.name), r.priority, false);
        for (const std::string& name : c.order) expected.push_back(name + ".update");
        ++recorder.frame;
        s->update(kSchedulerDt);
        EXPECT_EQ(recorder.names(), expected);
        s->release();
    }
}

TEST_F(SchedulerTest, UpdatesRunBeforeTimersAndTimersInRegistrationOrder) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    scheduler->schedule(kTick, b, 0.0f, false);
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTock, b, 0.0f, false);
    scheduler->schedule(kTick, c, 0.0f, false);
    scheduler->scheduleUpdate(c, 3, false);
    bool ranOnMain = false;
    scheduler->performOnMainThread([&] {
        recorder.calls.push_back({"queued", recorder.frame, 0.0f});
        ranOnMain = true;
    });
    step(2);
    EXPECT_TRUE(ranOnMain);
    // The timers are silent in frame 1, which starts them, so this shows the queue running after
    // the per-frame updates but says nothing of its place relative to timers.
    EXPECT_EQ(recorder.namesInFrame(1), (std::vector<std::string>{"c.update", "queued"}));
    // Timers are grouped by target, and targets follow the order of their first timer. So b.tock
    // comes before a.tick although it was registered later, and c's update comes first although it
    // was registered last.
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"c.update", "b.tick", "b.tock", "a.tick", "c.tick"}));
}

// Not a Ref and not reference counted: scheduleUpdate needs an update(float) member and uses the
// address as the key. A target on the stack must be unscheduled before it goes out of scope if
// updates are to follow.
struct PlainTarget {
    std::vector<float> seen;
    void update(float dt) { seen.push_back(dt); }
};

TEST_F(SchedulerTest, ScheduleUpdateWorksForAnyTypeWithUpdate) {
    PlainTarget plain;
    scheduler->scheduleUpdate(&plain, Scheduler::PRIORITY_SYSTEM, false);
    step(3);
    // The comparison is exact, so at the default time scale the delta must arrive unchanged. All
    // three frames are seen, the first included, unlike with timers.
    EXPECT_EQ(plain.seen, (std::vector<float>{kSchedulerDt, kSchedulerDt, kSchedulerDt}));
    scheduler->unscheduleUpdate(&plain);
    step(1);
    EXPECT_EQ(plain.seen.size(), 3u);

    // A bare callback through schedulePerFrame.
    int calls = 0;
    int key = 0;
    // The address of key identifies the registration and its value is not used. The callback
    // refers to locals and stays registered when the body ends, so the fixture must not call
    // update() again during teardown.
    scheduler->schedulePerFrame([&](float) { ++calls; }, &key, -3, false);
    step(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(SchedulerTest, TargetRegisteredForALaterListDuringThePassRunsInTheSamePass) {
    Probe* early = probe("early");
    Probe* zero = probe("zero");
    Probe* positive = probe("positive");
    scheduler->scheduleUpdate(early, -1, false);
    // The pass is still at the negative priorities, so the entries for 0 and 2 land ahead of it
    // and run in frame 1. The hook clears itself to register them just once.
    early->onUpdate = [&](float) {
        scheduler->scheduleUpdate(zero, 0, false);
        scheduler->scheduleUpdate(positive, 2, false);
        early->onUpdate = nullptr;
    };
    step(1);
    EXPECT_EQ(recorder.namesInFrame(1), (std::vector<std::string>{"early.update", "zero.update", "positive.update"}));
}

TEST_F(SchedulerTest, UnschedulingAnotherTargetDuringThePassSkipsItAndRemovesItAtTheEnd) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    scheduler->scheduleUpdate(c, 0, false);
    // Runs while a's own entry is being visited. Entries are marked here and removed once the pass
    // is over, so the walk can go on from a, skip b and reach c.
    a->onUpdate = [&](float) {
        scheduler->unscheduleUpdate(b);
        scheduler->unscheduleUpdate(a);  // itself too
        a->onUpdate = nullptr;
    };
    step(1);
    EXPECT_EQ(recorder.namesInFrame(1), (std::vector<std::string>{"a.update", "c.update"}));
    step(1);
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"c.update"}));
    // b's entry is gone: a new registration at another priority takes effect.
    scheduler->scheduleUpdate(b, -1, false);
    step(1);
    EXPECT_EQ(recorder.namesInFrame(3), (std::vector<std::string>{"b.update", "c.update"}));
}

TEST_F(SchedulerTest, ReRegistrationDuringAPassKeepsTheOldPriority) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    Probe* d = probe("d");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    scheduler->scheduleUpdate(c, 3, false);
    // The results show in frame 2. Had a moved to 5 it would run after c at 3, but it still comes
    // first among the zeros. d is absent from frame 1 because the pass was already beyond the
    // negative priorities when it was added.
    b->onUpdate = [&](float) {
        // Another priority during the pass: the entry stays at 0.
        scheduler->scheduleUpdate(a, 5, false);
        // Unscheduled, then registered again in the same pass: it stays.
        scheduler->unscheduleUpdate(c);
        scheduler->scheduleUpdate(c, 3, false);
        // A new target registered during the pass.
        scheduler->scheduleUpdate(d, -2, false);
        b->onUpdate = nullptr;
    };
    step(1);
    EXPECT_EQ(recorder.namesInFrame(1), (std::vector<std::string>{"a.update", "b.update", "c.update"}));
    step(1);
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"d.update", "a.update", "b.update", "c.update"}));
}

TEST_F(SchedulerTest, ReRegistrationDuringAPassSetsThePausedFlagButKeepsTheCallback) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    int replaced = 0;
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    // a runs before b, so b is paused before its turn comes and is skipped in that same frame.
    // After resuming, b's original callback runs and the counter stays at 0.
    a->onUpdate = [&](float) {
        scheduler->schedulePerFrame([&](float) { ++replaced; }, b, 0, true);
        a->onUpdate = nullptr;
    };
    step(1);
    EXPECT_EQ(recorder.namesInFrame(1), (std::vector<std::string>{"a.update"}));
    EXPECT_TRUE(scheduler->isTargetPaused(b));
    scheduler->resumeTarget(b);
    step(1);
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"a.update", "b.update"}));
    EXPECT_EQ(replaced, 0);
}

// The mended fault: a re-registration outside a pass compares the new
// priority with the target's own entry, not with the head of its list.
TEST_F(SchedulerTest, ReRegistrationComparesWithTheTargetsOwnPriority) {
    struct Registration {
        const char* name;
        int priority;
    };
    struct Case {
        const char* name;
        std::vector<Registration> initial;
        Registration again;
        std::vector<std::string> order;
    };
    // Comparing with the head of the list would break these cases in two ways. In the first, 5
    // equals a's priority, so b would be left at 10 and run after c. In same_priority_stays, 10
    // differs from a's 5, so b would be registered anew behind d.
    const Case cases[] = {
        // b at 10 moves to 5: after a (5, registered earlier), before c (7).
        {"moves_to_head_priority", {{"a", 5}, {"c", 7}, {"b", 10}}, {"b", 5}, {"a", "b", "c"}},
        // b already at 10 with d behind it: it stays where it is.
        {"same_priority_stays", {{"a", 5}, {"b", 10}, {"d", 10}}, {"b", 10}, {"a", "b", "d"}},
        {"negative_same_stays", {{"a", -9}, {"b", -2}, {"d", -2}}, {"b", -2}, {"a", "b", "d"}},
        {"negative_moves", {{"a", -9}, {"c", -5}, {"b", -2}}, {"b", -9}, {"a", "b", "c"}},
        {"zero_same_stays", {{"a", 0}, {"b", 0}, {"d", 0}}, {"a", 0}, {"a", "b", "d"}},
        {"zero_to_negative", {{"a", 0}, {"b", 0}}, {"b", -1}, {"b", "a"}},
        {"positive_to_zero", {{"z", 0}, {"b", 4}, {"a", 0}}, {"b", 0}, {"z", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler* s = new Scheduler();
        recorder = Recorder();
        std::map<std::string, Probe*> byName;
        for (const Registration& r : c.initial) {
            // A registration is identified by the target's address, so the second one must use the
            // very same probe; another probe with the same name would be a second target.
            byName[r.name] = probe(r.name);
            s->scheduleUpdate(byName[r.name], r.priority, false);
        }
        s->scheduleUpdate(byName[c.again.name], c.again.priority, false);
        ++recorder.frame;
        s->update(kSchedulerDt);
        std::vector<std::string> expected;
        for (const std::string& name : c.order) expected.push_back(name + ".update");
        EXPECT_EQ(recorder.names(), expected);
        s->release();
    }
}

TEST_F(SchedulerTest, ReRegistrationAtTheSamePriorityOnlyChangesThePausedFlag) {
    Probe* a = probe("a");
    int replaced = 0;
    scheduler->scheduleUpdate(a, 7, false);
    scheduler->schedulePerFrame([&](float) { ++replaced; }, a, 7, true);
    EXPECT_TRUE(scheduler->isTargetPaused(a));
    step(1);
    EXPECT_TRUE(recorder.calls.empty());
    // The same priority again, so just the pause is lifted: the next step runs the first callback,
    // and neither of the two lambdas passed so far has been taken over.
    scheduler->schedulePerFrame([&](float) { ++replaced; }, a, 7, false);
    step(1);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"a.update"}));
    EXPECT_EQ(replaced, 0);
    // Another priority replaces the registration, callback included.
    scheduler->schedulePerFrame([&](float) { ++replaced; }, a, 8, false);
    step(1);
    EXPECT_EQ(replaced, 1);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriority) {
    struct Case {
        int minimum;
        std::vector<std::string> remaining;
    };
    // The minimum is inclusive: -5 removes m5 and keeps m10, and 5 removes p5 while 6 keeps it.
    // Passing the lowest priority removes the system entry too. The remaining names are listed in
    // running order, not in order of registration.
    const Case cases[] = {
        {Scheduler::PRIORITY_SYSTEM, {}},
        {-5, {"sys", "m10"}},
        {-1, {"sys", "m10", "m5"}},
        {0, {"sys", "m10", "m5", "m1"}},
        {1, {"sys", "m10", "m5", "m1", "z"}},
        {4, {"sys", "m10", "m5", "m1", "z", "p1"}},
        {5, {"sys", "m10", "m5", "m1", "z", "p1"}},
        {6, {"sys", "m10", "m5", "m1", "z", "p1", "p5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        Scheduler* s = new Scheduler();
        recorder = Recorder();
        const std::pair<const char*, int> registrations[] = {
            {"z", 0}, {"p5", 5}, {"m5", -5}, {"sys", Scheduler::PRIORITY_SYSTEM}, {"p1", 1}, {"m1", -1}, {"m10", -10}};
        for (const auto& r : registrations) s->scheduleUpdate(probe(r.first), r.second, false);
        // Timers go whatever the minimum; so does the update of a target
        // that has timers.
        Probe* timed = probe("timed");
        s->schedule(kTick, timed, 0.0f, false);
        s->scheduleUpdate(timed, 100, false);

        s->unscheduleAllWithMinPriority(c.minimum);
        ++recorder.frame;
        // Two updates, because a timer that had wrongly survived would just start in the first and
        // show itself in the second.
        s->update(kSchedulerDt);
        ++recorder.frame;
        s->update(kSchedulerDt);
        std::vector<std::string> expected;
        for (const std::string& name : c.remaining) expected.push_back(name + ".update");
        EXPECT_EQ(recorder.namesInFrame(2), expected);
        EXPECT_FALSE(s->isScheduled(kTick, timed));
        s->release();
    }
}

TEST_F(SchedulerTest, UnscheduleAllDuringAPassDefersRemoval) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    scheduler->scheduleUpdate(a, -1, false);
    scheduler->scheduleUpdate(b, 0, false);
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTick, c, 0.0f, false);
    scheduler->schedule(kTock, c, 0.0f, false);
    step(1);
    // Set after the first step, which only starts the timers. The hook fires in the timer pass of
    // frame 2, when the per-frame updates are done and c's element is still to come.
    a->onTick = [&](float) { scheduler->unscheduleAll(); };
    step(1);
    // a's tick runs the removal; c's timers are gone before they run; b had
    // run already.
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"a.update", "b.update", "a.tick"}));
    step(2);
    EXPECT_TRUE(recorder.namesInFrame(3).empty());
    EXPECT_TRUE(recorder.namesInFrame(4).empty());
    EXPECT_FALSE(scheduler->isScheduled(kTick, a));
    EXPECT_FALSE(scheduler->isScheduled(kTock, c));
}

// ---------------------------------------------------------------------------
// Timers changed during the timer pass

TEST_F(SchedulerTest, TimerThatUnschedulesItselfIsReleasedAfterItsStep) {
    struct Case {
        const char* name;
        std::uint32_t repeat;
        std::function<void(Scheduler*, Probe*)> remove;
    };
    // Each case removes the running timer from inside its own callback by another route. The first
    // two differ in the repeat count alone: with 0 the timer also ends by itself after the
    // callback returns, so the second removal must find nothing left to do.
    const Case cases[] = {
        {"unschedule", REPEAT_FOREVER, [](Scheduler* s, Probe* p) { s->unschedule(kTick, p); }},
        // Its last firing also cancels it after the callback: removed twice.
        {"unschedule_on_last_firing", 0, [](Scheduler* s, Probe* p) { s->unschedule(kTick, p); }},
        {"all_for_target", REPEAT_FOREVER, [](Scheduler* s, Probe* p) { s->unscheduleAllForTarget(p); }},
        {"all", REPEAT_FOREVER, [](Scheduler* s, Probe*) { s->unscheduleAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder();
        Scheduler* s = new Scheduler();
        Probe* p = probe("p");
        s->schedule(kTick, p, 0.0f, c.repeat, 0.0f, false);
        p->onTick = [&](float) { c.remove(s, p); };
        // The timer's step goes on after the callback (elapsed reset, count,
        // cancel check): AddressSanitizer reports it if the timer was freed.
        ++recorder.frame;
        s->update(kSchedulerDt);
        ++recorder.frame;
        s->update(kSchedulerDt);
        ++recorder.frame;
        s->update(kSchedulerDt);
        // The first update starts the timer, the second fires it and removes it, and the third
        // shows that it does not come back.
        EXPECT_EQ(recorder.names(), (std::vector<std::string>{"p.tick"}));
        EXPECT_FALSE(s->isScheduled(kTick, p));
        // The target's element went at the end of the pass: scheduling again
        // starts afresh.
        p->onTick = nullptr;
        s->schedule(kTick, p, 0.0f, false);
        ++recorder.frame;
        s->update(kSchedulerDt);
        ++recorder.frame;
        s->update(kSchedulerDt);
        EXPECT_EQ(recorder.of("p.tick").size(), 2u);
        s->release();
    }
}

TEST_F(SchedulerTest, RemovingAnEarlierTimerOfTheSameTargetKeepsTheLaterOnesRunning) {
    Probe* p = probe("p");
    scheduler->schedule(kTick, p, 0.0f, false);
    scheduler->schedule(kTock, p, 0.0f, false);
    scheduler->schedule(kTack, p, 0.0f, false);
    step(1);
    // Once tick and tock are gone, tack has moved from third place to first. A walk that simply
    // went on to the next position would miss it, so its call in frame 2 shows that the position
    // is corrected.
    p->onTock = [&](float) {
        scheduler->unschedule(kTick, p);  // before the running timer
        scheduler->unschedule(kTock, p);  // the running timer itself
        p->onTock = nullptr;
    };
    step(1);
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"p.tick", "p.tock", "p.tack"}));
    step(1);
    EXPECT_EQ(recorder.namesInFrame(3), (std::vector<std::string>{"p.tack"}));
}

TEST_F(SchedulerTest, RemovingALaterTimerOfTheSameTargetDuringThePassSkipsIt) {
    Probe* p = probe("p");
    scheduler->schedule(kTick, p, 0.0f, false);
    scheduler->schedule(kTock, p, 0.0f, false);
    step(1);
    // The hook stays set, so in frame 3 it unschedules tock once more, when it is already gone,
    // and this must have no effect.
    p->onTick = [&](float) { scheduler->unschedule(kTock, p); };
    step(2);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"p.tick", "p.tick"}));
}

TEST_F(SchedulerTest, TimerCallbacksChangingOtherTargetsDuringThePass) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    Probe* d = probe("d");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTick, b, 0.0f, false);
    scheduler->schedule(kTock, b, 0.0f, false);
    scheduler->schedule(kTick, c, 0.0f, false);
    step(1);
    a->onTick = [&](float) {
        // b (the next element) goes at once; d is added at the end of the
        // table and is stepped (started) in the same pass.
        scheduler->unscheduleAllForTarget(b);
        scheduler->schedule(kTick, d, 0.0f, false);
        // a's own element is the one being run: a new timer for it.
        scheduler->schedule(kTock, a, 0.0f, false);
        a->onTick = nullptr;
    };
    step(1);
    // d and a.tock are silent here because this pass starts them. Both fire in frame 3, which
    // shows that a timer added behind the running one is still reached in the same pass.
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"a.tick", "c.tick"}));
    step(1);
    EXPECT_EQ(recorder.namesInFrame(3), (std::vector<std::string>{"a.tick", "a.tock", "c.tick", "d.tick"}));
}

TEST_F(SchedulerTest, TargetThatLosesAndRegainsItsTimersDuringItsOwnPassKeepsItsElement) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTick, b, 0.0f, false);
    step(1);
    // The element is empty for a moment while it is being run. Had it been dropped and created
    // again it would sit behind b, and frame 4 would list b.tick first.
    a->onTick = [&](float) {
        scheduler->unscheduleAllForTarget(a);
        scheduler->schedule(kTock, a, 0.0f, false);
        a->onTick = nullptr;
    };
    step(3);
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"a.tick", "b.tick"}));
    // The new timer sits where the running one was: its first step (which
    // only starts it) comes in the next pass.
    EXPECT_EQ(recorder.namesInFrame(3), (std::vector<std::string>{"b.tick"}));
    // a's element stayed, first in table order.
    EXPECT_EQ(recorder.namesInFrame(4), (std::vector<std::string>{"a.tock", "b.tick"}));
}

TEST_F(SchedulerTest, TargetDestroyedByItsOwnTimer) {
    // Made without probe(), since the hook gives up the sole reference and TearDown would
    // otherwise release the object a second time.
    Probe* a = new Probe("a", &recorder);  // owned by the test, not the fixture
    scheduler->schedule(kTick, a, 0.0f, false);
    step(1);
    // After this callback the scheduler must not touch the target, which no longer exists.
    // Unscheduling has to come before the release, while the pointer is still valid as a key.
    a->onTick = [&](float) {
        // The usual node clean-up: stop everything, then go away.
        scheduler->unscheduleAllForTarget(a);
        a->release();
    };
    step(3);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"a.tick"}));
    EXPECT_EQ(deaths, (std::vector<std::string>{"a"}));
}

TEST_F(SchedulerTest, PerFrameCallbacksScheduleAndUnscheduleTimers) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->schedule(kTick, b, 0.0f, false);
    step(1);
    // Per-frame updates run ahead of the timers, so b loses its timer before it could fire in
    // frame 2. a's new timer is started by the timer pass of that same frame and fires in frame 3.
    a->onUpdate = [&](float) {
        // Outside the timer pass the element goes at once.
        scheduler->unschedule(kTick, b);
        scheduler->schedule(kTock, a, 0.0f, false);
        a->onUpdate = nullptr;
    };
    step(2);
    EXPECT_EQ(recorder.namesInFrame(2), (std::vector<std::string>{"a.update"}));
    EXPECT_EQ(recorder.namesInFrame(3), (std::vector<std::string>{"a.update", "a.tock"}));
}

// Destroying a per-frame callback may run code that comes back to the
// scheduler (the capture releases an object whose destructor unschedules).
struct ReentrantGuard {
    std::function<void()> onDestroy;
    ~ReentrantGuard() {
        if (onDestroy) onDestroy();
    }
};

TEST_F(SchedulerTest, CallbackDestructionThatComesBackToTheScheduler) {
    // The integers serve as distinct addresses to register under; their values are not read.
    int a = 0, b = 0, c = 0, d = 0;
    std::vector<std::string> calls;
    auto guard = std::make_shared<ReentrantGuard>();
    guard->onDestroy = [&] {
        scheduler->unscheduleUpdate(&b);
        scheduler->schedulePerFrame([&](float) { calls.push_back("d"); }, &d, 0, false);
    };
    scheduler->schedulePerFrame([&, guard](float) { calls.push_back("a"); }, &a, 0, false);
    // Drops the test's own reference, so that the registered callback is what keeps the guard
    // alive and removing it triggers onDestroy.
    guard.reset();
    scheduler->schedulePerFrame([&](float) { calls.push_back("b"); }, &b, 0, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back("c"); }, &c, 0, false);

    // Outside a pass: a goes at once, its capture's destructor removes b.
    scheduler->unscheduleUpdate(&a);
    scheduler->update(kSchedulerDt);
    // b was removed from within a's removal, and d was added at the end of the same priority,
    // behind c. Both changes happened while the scheduler was still inside unscheduleUpdate.
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "d"}));

    // During a pass: removed at the end, while the lists are still locked,
    // so what the destruction unschedules is only marked.
    calls.clear();
    int e = 0;
    auto guard2 = std::make_shared<ReentrantGuard>();
    guard2->onDestroy = [&] { scheduler->unscheduleUpdate(&d); };
    scheduler->schedulePerFrame([&, guard2](float) { calls.push_back("a"); }, &a, 0, false);
    guard2.reset();
    scheduler->schedulePerFrame(
        [&](float) {
            calls.push_back("e");
            // Called in each frame, but it matters in the first alone; later a is unknown and the
            // call does nothing.
            scheduler->unscheduleUpdate(&a);
        },
        &e, 0, false);
    scheduler->update(kSchedulerDt);
    scheduler->update(kSchedulerDt);
    scheduler->update(kSchedulerDt);
    // Frame 1: c, d, a, e (e marks a; a's removal marks d); frame 2 skips d
    // and removes it.
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "d", "a", "e", "c", "e", "c", "e"}));

    // Removing everything: g's destruction removes h, the entry after it.
    int g = 0, h = 0;
    auto guard3 = std::make_shared<ReentrantGuard>();
    // A removal loop that had remembered h as its next entry before destroying g would go on with
    // an entry that is gone.
    guard3->onDestroy = [&] { scheduler->unscheduleUpdate(&h); };
    scheduler->schedulePerFrame([guard3](float) {}, &g, 0, false);
    guard3.reset();
    scheduler->schedulePerFrame([](float) {}, &h, 0, false);
    scheduler->unscheduleAll();
    calls.clear();
    scheduler->update(kSchedulerDt);
    // Also shows that c and e, left from the part before, went with the rest; g and h record
    // nothing themselves.
    EXPECT_TRUE(calls.empty());
}

// ---------------------------------------------------------------------------
// Main-thread queue

TEST_F(SchedulerTest, FunctionsQueuedFromAnotherThreadRunOnTheMainThreadInOrder) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // The index is captured by value because the function runs long after the loop
            // variable has changed, and the worker is finished by then.
            scheduler->performOnMainThread([&, i] {
                order.push_back(i);
                if (std::this_thread::get_id() != mainThread) allOnMain = false;
            });
        }
    });
    worker.join();
    // The vector has no lock. That works because the worker just queues the functions and is
    // joined first, while the functions that write to the vector run inside update() on this
    // thread.
    EXPECT_TRUE(order.empty());  // nothing runs before the next update
    step(1);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(allOnMain);
    step(1);
    EXPECT_EQ(order.size(), 100u);  // each runs once
}

TEST_F(SchedulerTest, QueueingWhileTheMainThreadUpdates) {
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 500;
    std::atomic<int> queued{0};
    // A plain int is enough, as it is changed by the queued functions, which run inside update()
    // on this thread. The other counter is atomic because the workers write to it.
    int ran = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kPerWorker; ++i) {
                scheduler->performOnMainThread([&] { ++ran; });
                // Counted after the function has been handed over, so once the total reaches 4 *
                // 500 = 2000 every function is in the queue and the workers have nothing more to
                // add.
                ++queued;
            }
        });
    }
    // Bounded: the workers finish quickly; the loop stops once all ran.
    for (int frame = 0; frame < 100000 && ran < kWorkers * kPerWorker; ++frame) {
        scheduler->update(kSchedulerDt);
        if (queued.load() == kWorkers * kPerWorker) {
            for (auto& worker : workers)
                if (worker.joinable()) worker.join();
        }
    }
    // Covers a loop that ended before the workers were joined inside it. Joining a thread twice
    // throws, hence the joinable() test. The update that follows runs whatever was queued after
    // the last one.
    for (auto& worker : workers)
        if (worker.joinable()) worker.join();
    scheduler->update(kSchedulerDt);
    EXPECT_EQ(ran, kWorkers * kPerWorker);
}

TEST_F(SchedulerTest, FunctionsQueuedByQueuedFunctionsWaitForTheNextFrame) {
    std::vector<std::string> log;
    scheduler->performOnMainThread([&] {
        log.push_back("first");
        // Running it in the same update would let a function that queues itself keep the main
        // thread in that update for good.
        scheduler->performOnMainThread([&] { log.push_back("later"); });
    });
    scheduler->performOnMainThread([&] { log.push_back("second"); });
    scheduler->update(kSchedulerDt);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    scheduler->update(kSchedulerDt);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "later"}));
}

TEST_F(SchedulerTest, QueueRunsEvenWhenTimersAndUpdatesDoNot) {
    int ran = 0;
    scheduler->performOnMainThread([&] { ++ran; });
    scheduler->update(0.0f);
    EXPECT_EQ(ran, 1);
}

// ---------------------------------------------------------------------------
// Odds and ends

TEST_F(SchedulerTest, OperationsOnUnknownOrNullTargetsDoNothing) {
    Probe* p = probe("p");
    scheduler->unschedule(kTick, p);
    scheduler->unschedule(kTick, nullptr);
    scheduler->unschedule(nullptr, p);
    scheduler->unscheduleUpdate(p);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(p);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->schedule(nullptr, p, 0.0f, false);
    scheduler->schedule(kTick, nullptr, 0.0f, false);
    scheduler->pauseTarget(p);
    scheduler->resumeTarget(p);
    // Pausing a target without registrations leaves no trace: it is not reported as paused, and
    // the timer scheduled below runs normally.
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    EXPECT_FALSE(scheduler->isScheduled(kTick, p));
    scheduler->schedule(kTick, p, 0.0f, false);
    scheduler->unschedule(kTock, p);  // another selector: nothing
    EXPECT_TRUE(scheduler->isScheduled(kTick, p));
    step(2);
    // One call in two steps, the first having started the timer. The null selector, the null
    // target and the earlier unscheduling have left nothing behind that would add or block a call.
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"p.tick"}));
}

TEST_F(SchedulerTest, DestroyingTheSchedulerWithRegistrationsLeaksNothing) {
    Scheduler* s = new Scheduler();
    Probe* a = probe("a");
    Probe* b = probe("b");
    s->schedule(kTick, a, 0.5f, false);
    s->schedule(kTock, a, 0.5f, 3, 1.0f, true);
    s->scheduleUpdate(a, -4, false);
    s->scheduleUpdate(b, 4, false);
    s->performOnMainThread([] {});
    ++recorder.frame;
    // One update lets the timers that are not paused start and runs the queued function, so the
    // scheduler is destroyed with timers in different states and with update entries on both sides
    // of zero.
    s->update(kSchedulerDt);
    s->release();                 // LeakSanitizer checks the timers, entries and tables
    // The fixture holds one reference to each probe, so a release by the scheduler without a
    // matching retain would destroy the probe here and put its name in the list.
    EXPECT_TRUE(deaths.empty());  // targets are not owned
}

}  // namespace

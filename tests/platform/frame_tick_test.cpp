#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Device.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "support/QueuedSurface.h"

using engine::GLView;
using engine::platform::AccelerometerFeed;
using engine::platform::FrameTick;
using engine::platform::GLSurface;
using engine::platform::SurfaceEvent;

namespace {

// Time that moves only when the tick sleeps or a step says it took a while.
class FakePacer : public FrameTick::Pacer {
public:
    double now() override { return time; }
    void sleepUntil(double until) override {
        if (until > time) time = until;
    }
    double time = 100.0;
};

using ScriptedSurface = testing_support::QueuedSurface;

class RecordingApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        ++launches;
        return launchSucceeds;
    }
    void applicationDidEnterBackground() override { hooks.push_back("background"); }
    void applicationWillEnterForeground() override { hooks.push_back("foreground"); }
    bool launchSucceeds = true;
    int launches = 0;
    std::vector<std::string> hooks;
};

class FrameTickTest : public ::testing::Test {
protected:
    // A director made by an earlier test of the program leaves the tick
    // behind with its frame counter, which makes the first step an opening
    // one that does not count: each test starts from a tick of its own.
    void SetUp() override {
        FrameTick::destroyInstance();
        tick = FrameTick::getInstance();
        tick->setPacer(&pacer);
    }
    void TearDown() override { FrameTick::destroyInstance(); }

    FrameTick* tick = nullptr;
    FakePacer pacer;
    std::vector<double> stepTimes;
    void recordSteps() {
        tick->setStep([this] { stepTimes.push_back(pacer.time - 100.0); });
    }
};

// How often this thread has given up the processor of its own accord, to
// sleep or to wait for something; being preempted on a busy machine does not
// count.
long voluntarySwitches() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return -1;
    return usage.ru_nvcsw;
}

void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "step " << i;
}

}  // namespace

TEST_F(FrameTickTest, StepsFollowTheIntervalAndDropFramesThatWereMissed) {
    tick->setAnimationInterval(0.025);
    tick->setStep([this] {
        stepTimes.push_back(pacer.time - 100.0);
        if (stepTimes.size() == 2) pacer.time += 0.06;  // a slow frame spans two more refreshes
        if (stepTimes.size() == 4) tick->setAnimationInterval(0.05);
    });
    tick->startMainLoop();
    EXPECT_EQ(tick->run(6), 6);
    expectTimes(stepTimes, {0.0, 0.025, 0.1, 0.125, 0.175, 0.225});
    EXPECT_TRUE(tick->isRunning());
}

// The director draws nothing on the step that starts its clock. A run counts
// frames drawn, and in real time the first frame does not wait a tick more;
// in game time the clock has to move for the director to see time pass.
TEST_F(FrameTickTest, AnOpeningStepThatDrawsNothingIsNotCounted) {
    tick->setAnimationInterval(0.025);
    unsigned drawn = 0;
    bool drawOnFirstStep = false;
    tick->setFrameCounter([&drawn] { return drawn; });
    tick->setStep([&] {
        if (drawOnFirstStep || !stepTimes.empty()) ++drawn;
        stepTimes.push_back(pacer.time - 100.0);
    });
    tick->startMainLoop();
    EXPECT_EQ(tick->run(3), 3);
    expectTimes(stepTimes, {0.0, 0.0, 0.025, 0.05});
    EXPECT_EQ(drawn, 3u);

    // A run whose first step draws keeps to the grid from the start.
    stepTimes.clear();
    drawn = 0;
    drawOnFirstStep = true;
    pacer.time = 100.0;
    EXPECT_EQ(tick->run(3), 3);
    expectTimes(stepTimes, {0.0, 0.025, 0.05});

    // Only the run's first step is let off: a director that stops drawing
    // later still has its steps counted.
    stepTimes.clear();
    drawOnFirstStep = false;
    tick->setStep([&] { stepTimes.push_back(0); });
    EXPECT_EQ(tick->run(2), 2);
    EXPECT_EQ(stepTimes.size(), 3u);

    tick->setFixedStep(true);
    std::vector<std::int64_t> micros;
    tick->setStep([&] {
        engine::TimeOfDay now;
        ASSERT_TRUE(engine::Clock::get()->now(now));
        if (!micros.empty()) ++drawn;
        micros.push_back(now.seconds * 1'000'000 + now.microseconds);
    });
    EXPECT_EQ(tick->run(2), 2);
    ASSERT_EQ(micros.size(), 3u);
    EXPECT_EQ(micros[1] - micros[0], 25'000);
    EXPECT_EQ(micros[2] - micros[1], 25'000);
    tick->setFixedStep(false);
}

TEST_F(FrameTickTest, RunEndsWhenStoppedAndNeverStartsUnstarted) {
    recordSteps();
    EXPECT_EQ(tick->run(3), 0);  // not started

    tick->setStep([this] {
        stepTimes.push_back(0);
        if (stepTimes.size() == 4) tick->stopMainLoop();
    });
    tick->startMainLoop();
    EXPECT_EQ(tick->run(0), 4);
    EXPECT_FALSE(tick->isRunning());
}

TEST_F(FrameTickTest, UnusableIntervalsAreIgnored) {
    tick->setAnimationInterval(0.5);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        tick->setAnimationInterval(bad);
        EXPECT_EQ(tick->getAnimationInterval(), 0.5);
    }
    auto* feed = AccelerometerFeed::getInstance();
    engine::Device::setAccelerometerInterval(0.1f);
    engine::Device::setAccelerometerInterval(0.0f);
    EXPECT_FLOAT_EQ(feed->getInterval(), 0.1f);
    engine::Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(feed->isEnabled());
    engine::Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(feed->isEnabled());
}

TEST_F(FrameTickTest, RealTimeRunIsThrottled) {
    tick->setPacer(nullptr);
    tick->setAnimationInterval(0.01);
    int steps = 0;
    tick->setStep([&steps] { ++steps; });
    tick->startMainLoop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tick->run(6), 6);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed.count(), 0.05 - 1e-3);
    EXPECT_EQ(steps, 6);
}

TEST_F(FrameTickTest, FixedStepRunsInGameTimeWithoutSleeping) {
    tick->setFixedStep(true);
    ASSERT_TRUE(tick->isFixedStep());
    std::vector<std::int64_t> micros;
    tick->setStep([&micros] {
        engine::TimeOfDay now;
        ASSERT_TRUE(engine::Clock::get()->now(now));
        micros.push_back(now.seconds * 1'000'000 + now.microseconds);
    });
    tick->startMainLoop();
    const long switchesBefore = voluntarySwitches();
    ASSERT_GE(switchesBefore, 0);
    // Ten seconds of frames at 60 a second.
    EXPECT_EQ(tick->run(601), 601);
    // A tick that slept until each frame would give up the processor 600
    // times; one that never sleeps may still wait now and then (for a page
    // from the disk, say), however slow or busy the machine.
    EXPECT_LT(voluntarySwitches() - switchesBefore, 60);
    ASSERT_EQ(micros.size(), 601u);
    // Every frame one sixtieth of a second after the last, to the
    // microsecond, with no drift over the run.
    for (std::size_t i = 1; i < micros.size(); ++i) EXPECT_NEAR(micros[i] - micros[i - 1], 16667, 1) << i;
    EXPECT_EQ(micros.back() - micros.front(), 10'000'000);

    tick->setFixedStep(false);
    EXPECT_FALSE(tick->isFixedStep());
    // The system clock is back: it reads today, not a second after zero.
    engine::TimeOfDay now;
    ASSERT_TRUE(engine::Clock::get()->now(now));
    EXPECT_GT(now.seconds, 1'000'000'000);
}

// Paced, game time moves exactly as unpaced, and on the wall clock frames
// keep to slots an interval apart; a frame that ran long delays the slots
// after it rather than being made up for with a burst.
TEST_F(FrameTickTest, PacedFixedStepKeepsGameTimeAndSpacesFramesOnTheWall) {
    tick->setAnimationInterval(0.01);
    tick->setFixedStep(true, true);
    ASSERT_TRUE(tick->isPaced());
    std::vector<std::int64_t> micros;
    std::vector<std::chrono::steady_clock::time_point> starts;
    tick->setStep([&] {
        starts.push_back(std::chrono::steady_clock::now());
        engine::TimeOfDay now;
        ASSERT_TRUE(engine::Clock::get()->now(now));
        micros.push_back(now.seconds * 1'000'000 + now.microseconds);
        // wall clock: a late frame, for the real-time pacer to catch up.
        if (starts.size() == 3) std::this_thread::sleep_for(std::chrono::milliseconds(35));
    });
    tick->startMainLoop();
    EXPECT_EQ(tick->run(8), 8);
    ASSERT_EQ(micros.size(), 8u);
    for (std::size_t i = 1; i < micros.size(); ++i) EXPECT_NEAR(micros[i] - micros[i - 1], 10000, 1) << i;
    const auto seconds = [&](std::size_t from, std::size_t to) {
        return std::chrono::duration<double>(starts[to] - starts[from]).count();
    };
    // A late wake-up can shorten the gap after it, never a run of slots. The
    // slots after the long frame count from just before the frame after it.
    EXPECT_GE(seconds(0, 2), 0.02);
    EXPECT_GE(seconds(2, 3), 0.035);
    EXPECT_GE(seconds(3, 7), 0.04 - 2e-3);

    // Unpaced again, frames come at once (paced, these would take 0.95 s).
    tick->setAnimationInterval(0.05);
    tick->setFixedStep(true);
    EXPECT_FALSE(tick->isPaced());
    // wall clock: a step that takes real time, which fixed steps must not see.
    tick->setStep([] { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tick->run(20), 20);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed.count(), 0.5);
    tick->setFixedStep(false);
    EXPECT_FALSE(tick->isPaced());
}

// The window's events reach the application through the view that the tick
// pumps, whether or not the step itself polls input.
TEST_F(FrameTickTest, WindowEventsBecomeLifecycleHooksAndQuitEndsTheRun) {
    RecordingApp app;
    auto* surface = new ScriptedSurface();
    surface->retain();  // keep a look at it after the view lets go
    GLView* view = GLView::createWithEAGLView(surface);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrameSize(), engine::Size(320, 480));
    EXPECT_EQ(tick->getAttachedView(), view);

    using Type = SurfaceEvent::Type;
    // The first focus a window gets is no return from the background.
    surface->queued = {{Type::FOCUS_GAINED}, {Type::FOCUS_LOST}, {Type::FOCUS_LOST}};
    tick->stepOnce();
    surface->queued = {{Type::FOCUS_GAINED}};
    tick->stepOnce();
    EXPECT_EQ(app.hooks, (std::vector<std::string>{"background", "foreground"}));

    recordSteps();
    tick->setStep([&] {
        stepTimes.push_back(0);
        if (stepTimes.size() == 2) surface->queued = {{Type::QUIT}};
    });
    tick->startMainLoop();
    EXPECT_EQ(tick->run(10), 2);
    EXPECT_TRUE(view->isQuitRequested());
    EXPECT_FALSE(tick->isRunning());

    view->setIMEKeyboardState(true);
    EXPECT_TRUE(surface->isTextInputActive());
    view->swapBuffers();
    EXPECT_EQ(surface->presented, 1);
    view->end();
    EXPECT_EQ(surface->getReferenceCount(), 1u);
    surface->release();
}

TEST_F(FrameTickTest, ApplicationRunStartsTheLoopOnlyAfterASuccessfulLaunch) {
    {
        RecordingApp app;
        EXPECT_EQ(engine::Application::getInstance(), &app);
        app.launchSucceeds = false;
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launches, 1);
        EXPECT_FALSE(tick->isRunning());

        app.launchSucceeds = true;
        EXPECT_EQ(app.run(), 0);
        EXPECT_TRUE(tick->isRunning());

        app.setAnimationInterval(1.0 / 30.0);
        EXPECT_DOUBLE_EQ(tick->getAnimationInterval(), 1.0 / 30.0);
    }
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

TEST_F(FrameTickTest, AFrameStartsBeforeItsInputIsPumped) {
    // Taps are handled while input is pumped; a frame timed from its step
    // alone would leave out whatever a tap set off.
    class SlowInputSurface : public ScriptedSurface {
    public:
        void pollEvents(std::vector<SurfaceEvent>& out) override {
            // wall clock: input slow to read, in real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ScriptedSurface::pollEvents(out);
        }
    };
    auto* surface = new SlowInputSurface();
    GLView* view = GLView::createWithEAGLView(surface);
    ASSERT_NE(view, nullptr);
    std::vector<std::chrono::steady_clock::duration> sinceStart;
    tick->setStep([&] { sinceStart.push_back(std::chrono::steady_clock::now() - tick->getFrameStart()); });
    tick->stepOnce();
    tick->startMainLoop();
    EXPECT_EQ(tick->run(2), 2);
    ASSERT_EQ(sinceStart.size(), 3u);
    for (const auto& took : sinceStart) EXPECT_GE(took, std::chrono::milliseconds(20));
    view->end();
}

// At rest in real time the tick steps no frame: it waits, and the slots it
// waits through count as frames run (a refresh that kept the picture). A
// wake steps at once, and the rest goes on after it; game time, the
// accelerometer and anyone called before each present keep every frame.
TEST_F(FrameTickTest, AtRestTheTickWaitsUntilAWakeAndCountsTheSlotsItKept) {
    tick->setAnimationInterval(0.025);
    int asked = 0;
    int wakeAtAsk = -1;
    bool atRest = true;
    tick->setRestTest([&] {
        ++asked;
        if (asked == wakeAtAsk) FrameTick::wake();
        return atRest ? std::numeric_limits<double>::infinity() : 0.0;
    });
    recordSteps();
    tick->startMainLoop();
    EXPECT_EQ(tick->run(10), 10);
    EXPECT_TRUE(stepTimes.empty());
    EXPECT_NEAR(pacer.time, 100.25, 1e-9);
    // Each wait is a tenth of a second at most, ending with input read and
    // the test asked again.
    EXPECT_EQ(asked, 3);

    // A wake that comes while the tick waits: the next slot steps, then it
    // rests again.
    pacer.time = 100.0;
    asked = 0;
    wakeAtAsk = 2;
    EXPECT_EQ(tick->run(10), 10);
    expectTimes(stepTimes, {0.1});

    // Not at rest: every slot steps.
    stepTimes.clear();
    pacer.time = 100.0;
    atRest = false;
    wakeAtAsk = -1;
    EXPECT_EQ(tick->run(3), 3);
    expectTimes(stepTimes, {0.0, 0.025, 0.05});

    // The accelerometer delivers a sample a slot: no rest while it is on.
    atRest = true;
    stepTimes.clear();
    pacer.time = 100.0;
    AccelerometerFeed::getInstance()->setEnabled(true);
    EXPECT_EQ(tick->run(2), 2);
    AccelerometerFeed::getInstance()->setEnabled(false);
    EXPECT_EQ(stepTimes.size(), 2u);

    // Game time: every frame is stepped, so a script sees the same frames
    // as ever; the test is not even asked.
    asked = 0;
    stepTimes.clear();
    tick->setFixedStep(true);
    EXPECT_EQ(tick->run(3), 3);
    tick->setFixedStep(false);
    tick->setPacer(&pacer);
    EXPECT_EQ(stepTimes.size(), 3u);
    EXPECT_EQ(asked, 0);
}

// At rest the wait ends when the input script's next action falls due, not
// at the end of a longer wait: a script in real time taps when it says. The
// frame after the key is stepped, though nothing runs: what the key set off
// may show, with no action to say so.
TEST_F(FrameTickTest, AtRestTheWaitEndsWhenTheScriptsNextActionFallsDue) {
    // The director's clock moves with the pacer, as the wall clock would.
    class ClockedPacer : public FakePacer {
    public:
        void sleepUntil(double until) override {
            if (until > time) clock.advance(until - time);
            FakePacer::sleepUntil(until);
        }
        engine::ManualClock clock;
    } clocked;
    engine::Clock::set(&clocked.clock);
    tick->setPacer(&clocked);
    tick->setAnimationInterval(0.025);
    GLView* view = GLView::createWithEAGLView(new ScriptedSurface());
    ASSERT_NE(view, nullptr);
    engine::platform::InputScript script;
    const std::string text = "0.26 key space\n";
    std::string error;
    ASSERT_TRUE(engine::platform::InputScript::parse(text.data(), text.size(), &script, &error)) << error;
    view->playInputScript(std::move(script));
    std::vector<double> asked;
    tick->setRestTest([&] {
        asked.push_back(clocked.time - 100.0);
        return std::numeric_limits<double>::infinity();
    });
    std::vector<double> steps;
    tick->setStep([&] { steps.push_back(clocked.time - 100.0); });
    tick->startMainLoop();
    EXPECT_EQ(tick->run(20), 20);
    expectTimes(steps, {0.26});
    // Waits of a tenth of a second, then one cut short by the key's time;
    // the key's frame is stepped without asking, and the rest resumes in
    // the slot after it.
    ASSERT_GE(asked.size(), 4u);
    expectTimes({asked.begin(), asked.begin() + 4}, {0.0, 0.1, 0.2, 0.275});
    EXPECT_TRUE(view->isInputScriptFinished());
    view->end();
    engine::Clock::set(nullptr);
}

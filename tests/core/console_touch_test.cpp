// Simulated touches from the console: taps and swipes become touch reports
// on the main thread; malformed and oversized requests are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"

using namespace engine;

namespace {

struct Report {
    // The letters stand for began, moved and ended.
    char phase;  // b, m, e
    Vec2 point;
};

class ConsoleTouchTest : public consoletest::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        runScene(Scene::create());
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto record = [this](char phase) {
            // The phase is copied into the callback, which outlives this call of record; a
            // reference to it would dangle.
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                for (Touch* touch : touches) reports.push_back({phase, touch->getLocationInView()});
            };
        };
        listener->onTouchesBegan = record('b');
        listener->onTouchesMoved = record('m');
        listener->onTouchesEnded = record('e');
        dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    std::vector<Report> reports;
};

}  // namespace

TEST_F(ConsoleTouchTest, TapBeginsAndEndsAtOnePoint) {
    run("touch", "tap 10 20");
    EXPECT_TRUE(reports.empty());  // queued for the main thread
    stepper->step();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].phase, 'b');
    EXPECT_EQ(reports[0].point, Vec2(10, 20));
    EXPECT_EQ(reports[1].phase, 'e');
    EXPECT_EQ(reports[1].point, Vec2(10, 20));
    EXPECT_EQ(reply(), "");

    // Two reports again, making four in all.
    run("touch", "tap 10 20 ");  // a trailing space adds no word
    stepper->step();
    EXPECT_EQ(reports.size(), 4u);
}

// The longer axis sets the number of steps. From (0, 0) to (10, 5) that is 10, so x grows by 1 and
// y by 0.5 each time: one began, nine moves and one ended make 11 reports.
TEST_F(ConsoleTouchTest, SwipeMovesOnePointAtATimeAlongTheLongerAxis) {
    run("touch", "swipe 0 0 10 5");
    stepper->step();
    ASSERT_EQ(reports.size(), 11u);
    EXPECT_EQ(reports.front().phase, 'b');
    EXPECT_EQ(reports.front().point, Vec2(0, 0));
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(reports[i].phase, 'm');
        EXPECT_EQ(reports[i].point, Vec2(static_cast<float>(i), i * 0.5f)) << i;
    }
    EXPECT_EQ(reports.back().phase, 'e');
    EXPECT_EQ(reports.back().point, Vec2(10, 5));

    reports.clear();
    run("touch", "swipe 20 40 18 30");  // downwards: y leads
    stepper->step();
    ASSERT_EQ(reports.size(), 11u);
    // The distances are -2 and -10, again 10 steps, so the first move lands at 20 - 0.2 and 40 -
    // 1.
    EXPECT_EQ(reports[1].point, Vec2(19.8f, 39));
    EXPECT_EQ(reports.back().point, Vec2(18, 30));
}

TEST_F(ConsoleTouchTest, MalformedOrOversizedRequestsAreRefused) {
    // Besides missing, extra and non-numeric words, a doubled space is refused, as are numbers out
    // of range, a swipe of 20000 points and a coordinate that is not a number.
    for (const char* bad :
         {"tap 10", "tap 10 x", "tap 10  20", "tap  10 20", "tap 10 20 30", "tap 1e99 2", "swipe 0 0 10",
          "swipe 0 0 10 y", "swipe 0 0 1e9 0", "swipe -20000 0 0 0", "swipe 0 0 nan 0"}) {
        run("touch", bad);
        EXPECT_EQ(reply(), "touch: invalid arguments.\n") << bad;
    }
    // The refusal must also leave nothing queued, which only a step can show.
    stepper->step();
    EXPECT_TRUE(reports.empty());

    // The longest swipe still allowed.
    run("touch", "swipe 0 0 10000 0");
    stepper->step();
    // 10000 steps give one began, 9999 moves and one ended.
    EXPECT_EQ(reports.size(), static_cast<std::size_t>(Console::MAX_SWIPE_STEPS) + 1);
}

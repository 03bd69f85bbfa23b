#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/event_test_stage.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/Touch.h"

using namespace engine;
using eventtest::Trace;

namespace {

// Feeds the GL view the way the window shell does, one finger per call
// unless told otherwise, and records what an all-at-once listener hears as
// "<phase>:<slot>@<x>,<y>".
class TouchEntryTest : public eventtest::Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& got, Event*) {
                for (Touch* t : got) {
                    const Vec2 p = t->getLocationInView();
                    trace.push_back(std::string(phase) + ":" + std::to_string(t->getID()) + "@" +
                                    std::to_string(static_cast<int>(p.x)) + "," +
                                    std::to_string(static_cast<int>(p.y)));
                    seen.push_back(t);
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithSceneGraphPriority(listener, scene);
    }
    void TearDown() override {
        view->cancelAllTouches();
        Stage::TearDown();
    }

    void begin(std::intptr_t id, float x, float y) { view->handleTouchesBegin(1, &id, &x, &y); }
    void move(std::intptr_t id, float x, float y) { view->handleTouchesMove(1, &id, &x, &y); }
    void end(std::intptr_t id, float x, float y) { view->handleTouchesEnd(1, &id, &x, &y); }

    std::vector<Touch*> seen;
};

TEST_F(TouchEntryTest, SixFingersFillFiveSlotsAndAFreedSlotIsTakenAgain) {
    std::intptr_t ids[6] = {101, 102, 103, 104, 105, 106};
    float xs[6] = {0, 1, 2, 3, 4, 5};
    float ys[6] = {0, 0, 0, 0, 0, 0};
    view->handleTouchesBegin(6, ids, xs, ys);
    EXPECT_EQ(takeTrace(), (Trace{"began:0@0,0", "began:1@1,0", "began:2@2,0", "began:3@3,0", "began:4@4,0"}));

    move(106, 9, 9);  // the sixth finger was never taken
    EXPECT_TRUE(takeTrace().empty());

    end(103, 7, 7);
    begin(106, 8, 8);
    begin(101, 8, 8);  // already down: ignored
    EXPECT_EQ(takeTrace(), (Trace{"ended:2@7,7", "began:2@8,8"}));
}

TEST_F(TouchEntryTest, UnknownIdentitiesAreIgnoredByMoveEndAndCancel) {
    move(7, 1, 1);
    end(7, 1, 1);
    std::intptr_t id = 7;
    float x = 1, y = 1;
    view->handleTouchesCancel(1, &id, &x, &y);
    view->handleTouchesBegin(0, &id, &x, &y);
    view->handleTouchesBegin(1, nullptr, &x, &y);
    EXPECT_TRUE(takeTrace().empty());
}

TEST_F(TouchEntryTest, TouchPointsFollowTheReportsInDesignPoints) {
    // Frame 320 x 480 showing a 160 x 160 canvas: scale 2, viewport raised by 80 pixels.
    view->setDesignResolutionSize(160, 160, ResolutionPolicy::SHOW_ALL);
    begin(1, 20, 120);
    ASSERT_EQ(seen.size(), 1u);
    Touch* touch = seen[0];
    EXPECT_EQ(touch->getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch->getPreviousLocationInView(), Vec2(0, 0));
    EXPECT_EQ(touch->getStartLocationInView(), Vec2(10, 20));

    move(1, 30, 130);
    EXPECT_EQ(touch->getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch->getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch->getLocationInView(), Vec2(15, 25));
    // GL coordinates put the origin at the bottom left of the canvas (the
    // perspective projection costs a little precision).
    EXPECT_NEAR(touch->getLocation().x, 15.0f, 0.25f);
    EXPECT_NEAR(touch->getLocation().y, 135.0f, 0.25f);

    end(1, 30, 130);
    EXPECT_EQ(takeTrace(), (Trace{"began:0@10,20", "moved:0@15,25", "ended:0@15,25"}));
}

TEST_F(TouchEntryTest, LosingTheWindowCancelsEveryTouchWhereItWas) {
    begin(1, 10, 10);
    begin(2, 20, 20);
    takeTrace();
    view->cancelAllTouches();
    EXPECT_EQ(takeTrace(), (Trace{"cancelled:0@10,10", "cancelled:1@20,20"}));
    begin(3, 5, 5);
    EXPECT_EQ(takeTrace(), (Trace{"began:0@5,5"}));
}

// A claimed touch is held by the listener (and its clones) until it ends,
// is cancelled or the listener goes, so its memory cannot be handed to a
// later touch that the listener would then take for its own.
TEST_F(TouchEntryTest, ClaimedTouchesAreHeldUntilTheyFinishOrTheListenerGoes) {
    Node* node = addNode();
    auto* claimer = oneByOne(node, "claimer", false);
    begin(1, 10, 10);
    ASSERT_EQ(claimer->getClaimedTouches().size(), 1u);
    Touch* touch = claimer->getClaimedTouches()[0];
    EXPECT_EQ(touch->getReferenceCount(), 2u);  // its slot and the claim

    auto* copy = claimer->clone();
    copy->retain();
    EXPECT_EQ(copy->getClaimedTouches(), claimer->getClaimedTouches());
    EXPECT_TRUE(copy->isSwallowTouches() == claimer->isSwallowTouches());
    EXPECT_EQ(touch->getReferenceCount(), 3u);
    copy->release();
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(touch->getReferenceCount(), 2u);

    // The listener is off stage when the touch ends, so it never hears the
    // end; it lets go of the touch all the same.
    touch->retain();
    node->retain();
    node->removeFromParentAndCleanup(false);
    end(1, 10, 10);
    EXPECT_TRUE(claimer->getClaimedTouches().empty());
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();

    // Back on stage, it hears nothing of touches it never claimed.
    scene->addChild(node);
    node->release();
    takeTrace();
    claimer->onTouchBegan = [](Touch*, Event*) { return false; };
    begin(2, 30, 30);
    move(2, 31, 31);
    end(2, 31, 31);
    for (const std::string& entry : takeTrace()) EXPECT_EQ(entry.rfind("claimer:", 0), std::string::npos) << entry;
}

TEST_F(TouchEntryTest, AListenerThatGoesReleasesTheTouchesItClaimed) {
    Node* node = addNode();
    oneByOne(node, "claimer", false);
    begin(1, 10, 10);
    Touch* touch = seen.at(0);
    EXPECT_EQ(touch->getReferenceCount(), 2u);
    node->removeFromParent();
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();  // the node and its listener die
    EXPECT_EQ(touch->getReferenceCount(), 1u);
}

}  // namespace

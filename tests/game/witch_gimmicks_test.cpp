// The witch's castle's lever close-up and the two pieces of its quiz: the
// levers solve in the order yellow, blue, red and drop back on any other;
// the quiz box hands its accepting button to the owner and closes on any
// button; the quiz header shows as many wrong-answer marks as it is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Views/CCBI/Location/CastleOfWitch/COWLeverGimmick.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizHeader.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizPlayConfPopup.h"
#include "LocationFixture.h"
#include "ScreenCapture.h"
#include "engine/widgets/MenuItem.h"

namespace {

using CastleOfWitch::COWLeverGimmick;
using CastleOfWitch::QuizHeader;
using CastleOfWitch::QuizPlayConfPopup;
using location_testing::LocationTest;
using location_testing::Owner;
using Names = std::vector<std::string>;

// The tags double as the levers' button tags: pull() taps by them and leverOf() looks the lever up
// by them, so one number serves both.
constexpr int kBlue = COWLeverGimmick::kBlueTag;
constexpr int kRed = COWLeverGimmick::kRedTag;
constexpr int kYellow = COWLeverGimmick::kYellowTag;
const std::vector<int> kRightOrder = {kYellow, kBlue, kRed};

// Fixture for the lever close-up. openLevers() puts a fresh close-up on a played stage, pull()
// taps its buttons through the driver, and the tests read the outcome from the owner's counters
// and from the timelines that ranOn() lists for each lever.
class LeverTest : public LocationTest {
protected:
    // The close-up as the stage-5 script opens it: at z 10 with tag 10,
    // either with its levers or, solved before, with its solved look.
    COWLeverGimmick* openLevers(bool solvedBefore = false, bool handler = true) {
        playStage(5);
        auto* levers = COWLeverGimmick::create(-130);
        if (levers == nullptr) return nullptr;
        // The owner notes the number each closing reports; the tests expect 10, the value given to
        // addChild() below.
        levers->setCallBackClose(owner, &Owner::closed);
        // Left unset on request, so that a test can see what a solved close-up does when nobody is
        // there to be told.
        if (handler) levers->setCallBackGimmick(owner, &Owner::solved);
        if (solvedBefore) {
            // One of the two looks is chosen before the close-up joins the scene. After
            // setSolved() leverOf() finds nothing for the three tags, so a test that opens it this
            // way must not use the levers.
            levers->setSolved();
        } else {
            levers->setLevers();
        }
        scene->addChild(levers, 10, 10);
        levers->show();
        driver->step();
        return levers;
    }
    // A frame runs after each tap, so the levers come down one after another. A failed ASSERT in
    // here leaves only this helper; the calling test carries on and is still marked as failed.
    void pull(const std::vector<int>& tags) {
        for (int tag : tags) {
            ASSERT_TRUE(driver->tapTag(tag)) << tag;
            driver->step();
        }
    }
};

TEST_F(LeverTest, YellowBlueRedSolvesTellsTheOwnerAfterAMomentAndCloses) {
    COWLeverGimmick* levers = openLevers();
    ASSERT_NE(levers, nullptr);
    // The close-up leaves its parent when it closes, which could free it. This extra reference
    // keeps it alive for the getParent() check at the end and is given back there.
    levers->retain();
    EXPECT_TRUE(driver->log().contains("COWLeverGimmick::initAsDetail"));
    for (int tag : {kBlue, kRed, kYellow}) {
        ASSERT_NE(levers->leverOf(tag), nullptr) << tag;
        // With y counted upwards on a canvas 1136 high, 1136 - 150 = 986 places the lever's origin
        // 150 points under the top.
        EXPECT_EQ(levers->leverOf(tag)->getPosition(), engine::Vec2(0, 1136 - 150));
    }

    pull(kRightOrder);
    // Each list holds exactly one entry, so no lever was moved twice and none dropped back.
    for (int tag : kRightOrder) EXPECT_EQ(ranOn(levers->leverOf(tag)), Names{"TopGimmick"}) << tag;
    // The solved state and the touch lock are there at once, while the owner's report is still
    // over a second away.
    EXPECT_TRUE(levers->isSolved());
    EXPECT_FALSE(levers->isTouchEnabled());
    EXPECT_TRUE(driver->log().contains("COWLeverGimmick::__callBackWitchGimmickL : default Tag flagCnt:3"));

    // Meanwhile the back button is gone: the report cannot be lost by
    // closing the close-up early.
    // The third lever comes down and is seen down before it closes.
    driver->tapAt(320, 1136 - 50);
    // The report is due between 1.0 and 1.3 seconds after the last pull. Nothing may have reached
    // the owner at the first point, and both the solving and the closing must have by the second.
    // An early closing through the tap above would show up in closes.
    driver->stepSeconds(1.0);
    EXPECT_EQ(owner->solves, 0);
    EXPECT_TRUE(owner->closes.empty());
    driver->stepSeconds(0.3);
    EXPECT_EQ(owner->solves, 1);
    EXPECT_EQ(owner->closes, std::vector<int>{10});
    EXPECT_EQ(levers->getParent(), nullptr);
    levers->release();
}

TEST_F(LeverTest, AnyOtherOrderDropsAllLeversAndTakesPullsAgainAfterHalfASecond) {
    // Every round plays the stage anew and opens another close-up, so no lever carries its state
    // into the next order.
    for (const std::vector<int>& wrong : std::vector<std::vector<int>>{
             {kRed, kBlue, kYellow}, {kBlue, kYellow, kRed}, {kYellow, kRed, kBlue}, {kBlue, kRed, kYellow}}) {
        SCOPED_TRACE(testing::Message() << wrong[0] << "," << wrong[1] << "," << wrong[2]);
        // The owner serves all rounds, and the last check expects exactly one solve, so the count
        // of the round before has to go.
        owner->solves = 0;
        driver->events().clear();
        COWLeverGimmick* levers = openLevers();
        ASSERT_NE(levers, nullptr);
        pull(wrong);
        EXPECT_FALSE(levers->isSolved());
        // The count rests at 1, not 0: one accepted pull takes it to 2, as the next test shows.
        // Being back at 1 means the sequence starts over.
        EXPECT_EQ(levers->getPullCount(), 1);
        EXPECT_TRUE(driver->log().contains("のっと　かいじょー"));
        for (int tag : {kBlue, kRed, kYellow}) {
            // Every lever went down before it dropped, even the ones pulled after a wrong first
            // lever, as in red, blue, yellow. The order is therefore judged at the third pull and
            // not at the first mistake.
            EXPECT_EQ(ranOn(levers->leverOf(tag)), (Names{"TopGimmick", "BottomGimmick"})) << tag;
        }
        // Taps in the half second after are ignored.
        ASSERT_TRUE(driver->tapTag(kYellow));
        // The tap did find its button, but the yellow lever's list has not grown, so the close-up
        // dropped the pull.
        EXPECT_EQ(ranOn(levers->leverOf(kYellow)), (Names{"TopGimmick", "BottomGimmick"}));
        driver->stepSeconds(0.5);
        EXPECT_TRUE(levers->isTouchEnabled());
        EXPECT_TRUE(driver->log().contains("たっちおっけー"));

        // The right order straight after a wrong one must solve, which shows that nothing of the
        // failed attempt is left in the count or the order.
        pull(kRightOrder);
        driver->stepSeconds(1.3);
        EXPECT_EQ(owner->solves, 1);
    }
}

TEST_F(LeverTest, ALeverPulledTwiceOrAnotherButtonDoesNotCount) {
    COWLeverGimmick* levers = openLevers();
    ASSERT_NE(levers, nullptr);
    // The second tap lands on a lever that is already down. The count goes from 1 to 2 for the
    // first tap and stays there.
    pull({kYellow, kYellow});
    EXPECT_EQ(levers->getPullCount(), 2);
    EXPECT_EQ(ranOn(levers->leverOf(kYellow)), Names{"TopGimmick"});

    // Only the lever buttons count.
    auto* other = engine::MenuItemImage::create();
    // Tag 24 belongs to none of the three levers. The item is not on the close-up, so its press is
    // handed straight to the handler instead of being tapped.
    other->setTag(24);
    levers->__itemEvents(other);
    EXPECT_EQ(levers->getPullCount(), 2);
    // The line is logged once per accepted pull; a count of 1 shows that neither the repeated
    // yellow nor the other button got that far.
    EXPECT_EQ(driver->log().count("ぎみっく ugoku"), 1);

    // Blue and red complete the sequence begun by the first yellow, so the ignored presses have
    // not disturbed the order.
    pull({kBlue, kRed});
    driver->stepSeconds(1.3);
    EXPECT_EQ(owner->solves, 1);
}

TEST_F(LeverTest, OpenedSolvedItShowsItsAfterLookHasNoLeversAndIgnoresTaps) {
    COWLeverGimmick* levers = openLevers(true);
    ASSERT_NE(levers, nullptr);
    // The solved look is a timeline of the details node, and it is the only one that ran there.
    EXPECT_EQ(ranOn(levers->getPopupDetails()), Names{"AfterTimeline"});
    for (int tag : {kBlue, kRed, kYellow}) EXPECT_EQ(levers->leverOf(tag), nullptr);
    // pull() still demands that each tap finds a button with that tag, although leverOf() has no
    // lever for it. What is tested is that these taps lead to nothing.
    pull(kRightOrder);
    driver->stepSeconds(1);
    // This is the shared beginning of the pull message checked above, so not even one pull may
    // have been logged.
    EXPECT_FALSE(driver->log().contains("ぎみっく"));
    EXPECT_EQ(owner->solves, 0);
    EXPECT_TRUE(owner->closes.empty());
}

TEST_F(LeverTest, WithoutAHandlerTheSolvedCloseUpSaysSoAndClosesAllTheSame) {
    COWLeverGimmick* levers = openLevers(false, false);
    ASSERT_NE(levers, nullptr);
    pull(kRightOrder);
    driver->stepSeconds(1.3);
    EXPECT_TRUE(driver->log().contains("__callBackGimmick:: non _handler"));
    // Closing does not depend on the solving handler: the owner's other callback is still told 10.
    EXPECT_EQ(owner->closes, std::vector<int>{10});
}

// What a player sees: the yellow lever pulled, the others at rest.
TEST_F(LeverTest, TheCloseUpShowsTheLeversMoving) {
    COWLeverGimmick* levers = openLevers();
    ASSERT_NE(levers, nullptr);
    pull({kYellow});
    // The handle needs this time to travel; a picture taken sooner could catch it on the way.
    driver->stepSeconds(0.4);
    const testing_support::ScreenCapture shot = testing_support::captureScreen(*driver, "CastleOfWitch-levers");
    // The handles start at 330 and are pulled to 640 of the close-up's
    // canvas, which hangs 150 points under the top; look under their labels.
    const float atRest = 330 + 150 + 35;
    // This makes 515 for a resting handle and 825 for a pulled one, both measured down from the
    // top of the picture.
    const float pulled = 640 + 150 + 35;
    // Yellow stands at x 320 and red at x 160. The yellow handle has left 515 and the red one has
    // not reached 825, so both points show a bare slot and must have the same colour.
    EXPECT_EQ(shot.rgbAt(320, atRest), shot.rgbAt(160, pulled)) << "two empty places in the slots";
    EXPECT_NE(shot.rgbAt(320, pulled), shot.rgbAt(320, atRest)) << "the yellow handle is pulled";
    EXPECT_NE(shot.rgbAt(160, atRest), shot.rgbAt(160, pulled)) << "the red handle is still at rest";
}

// --- The quiz box ----------------------------------------------------------

class QuizBoxTest : public LocationTest {
protected:
    // The box as the stage-6 script opens it, at z 12, after its opening.
    QuizPlayConfPopup* openBox(bool handler = true) {
        playStage(6);
        auto* box = QuizPlayConfPopup::create();
        if (box == nullptr) return nullptr;
        // Without this callback the accepting button has nobody to tell, which is the third case
        // of the test below.
        if (handler) box->setCallBackPlay(owner, &Owner::item);
        box->setCallBackClose(owner, &Owner::closed);
        scene->addChild(box, 12, 12);
        box->show();
        // The opening is given time to finish before a button is tapped. The sounds are cleared
        // after it, so that buttonSounds() counts only what the tap causes.
        driver->stepSeconds(0.4);
        driver->audio().clear();
        return box;
    }
    int buttonSounds() const {
        int count = 0;
        for (const auto& played : driver->audio().effects) {
            // Looks for the name anywhere in the path, so a folder in front of it does not matter.
            if (played.path.find("Sounds/SE/start.mp3") != std::string::npos) ++count;
        }
        return count;
    }
};

TEST_F(QuizBoxTest, OnlyTheAcceptingButtonReachesTheOwnerAndEveryButtonCloses) {
    struct Case {
        int tag;
        bool handler;
        std::vector<int> accepted;
    };
    // Tag 1 accepts and tag 2 only closes. The third case accepts with no handler set: the owner
    // hears nothing of it, yet the box must still close.
    for (const Case& c : {Case{1, true, {1}}, Case{2, true, {}}, Case{1, false, {}}}) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " handler " << c.handler);
        // The owner's lists would otherwise still hold the previous case's entries, and the checks
        // below compare them whole.
        owner->items.clear();
        owner->closes.clear();
        driver->events().clear();
        QuizPlayConfPopup* box = openBox(c.handler);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(driver->log().contains("QuizPlayConfPopup::show"));
        EXPECT_EQ(ranOn(box->getBox()), Names{"showBox"});
        // Held because the tap removes the box from the scene and the checks go on using it.
        box->retain();
        ASSERT_TRUE(driver->tapTag(c.tag));
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_EQ(owner->items, c.accepted);
        EXPECT_EQ(owner->closes, std::vector<int>{12});
        EXPECT_EQ(box->getParent(), nullptr);
        box->release();
    }
}

TEST_F(QuizBoxTest, TheBoxShowsItsQuestionAndButtons) {
    QuizPlayConfPopup* box = openBox();
    ASSERT_NE(box, nullptr);
    const testing_support::ScreenCapture shot = testing_support::captureScreen(*driver, "CastleOfWitch-quiz-box");
    for (int tag : {1, 2}) {
        engine::MenuItem* button = driver->findMenuItem(tag);
        ASSERT_NE(button, nullptr) << tag;
        const engine::Vec2 centre = driver->framePointOf(button);
        // The corner pixel stands for the background. The point 30 below the button's centre must
        // differ from it, so something is drawn there.
        EXPECT_NE(shot.rgbAt(centre.x, centre.y + 30), shot.rgbAt(2, 2)) << tag;
    }
}

// --- The quiz header -------------------------------------------------------

class QuizHeaderTest : public LocationTest {
protected:
    // The header as the stage-6 script adds it.
    QuizHeader* addHeader() {
        playStage(6);
        auto* header = QuizHeader::create();
        if (header == nullptr) return nullptr;
        scene->addChild(header, 26, 26);
        // The header's origin is at y 1136 - 220 = 916, which is 220 points under the top; the
        // picture test below counts from there.
        header->setPosition(engine::Vec2(0, 1136 - 220));
        driver->step();
        return header;
    }
};

TEST_F(QuizHeaderTest, EachCountUpToFiveShowsThatManyMarksAndMoreChangesNothing) {
    QuizHeader* header = addHeader();
    ASSERT_NE(header, nullptr);
    CastleOfWitch::CCBCOWLever* strip = header->getStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getLocalZOrder(), 26);
    // Grows with each count because ranOn() gives every timeline the strip has run so far, not
    // just the latest.
    Names expected;
    for (int count = 1; count <= 5; ++count) {
        header->setNg(count);
        expected.push_back("SetNg0" + std::to_string(count));
        EXPECT_TRUE(driver->log().contains("objectString.c_str() [" + expected.back() + "]"));
    }
    // Six is past the last mark: the strip's list must keep its five entries and no sixth name may
    // even be logged.
    header->setNg(6);
    EXPECT_EQ(ranOn(strip), expected);
    EXPECT_FALSE(driver->log().contains("SetNg06"));
}

TEST_F(QuizHeaderTest, ThreeMissesShowThreeMarks) {
    QuizHeader* header = addHeader();
    ASSERT_NE(header, nullptr);
    header->setNg(3);
    driver->stepSeconds(0.4);
    const testing_support::ScreenCapture shot = testing_support::captureScreen(*driver, "CastleOfWitch-quiz-header");
    // The marks stand 100 points apart from x 180, 45 points under the
    // strip's top, which hangs 220 points under the window's top.
    const float y = 220 + 45;
    // With 100 points between marks from 180 on, 380 is the third and 480 the fourth. Three misses
    // fill the first three, so 380 matches 180 and differs from 480.
    EXPECT_EQ(shot.rgbAt(180, y), shot.rgbAt(380, y)) << "marks 1 and 3 shown alike";
    EXPECT_NE(shot.rgbAt(380, y), shot.rgbAt(480, y)) << "mark 4 still empty";
}

TEST_F(QuizHeaderTest, WithoutItsStripTheHeaderSkipsTheMarks) {
    QuizHeader* header = addHeader();
    ASSERT_NE(header, nullptr);
    // The header looks its strip up by tag when marks are set, so taking the child away is enough
    // to reach the missing case.
    header->removeChildByTag(QuizHeader::kStripTag);
    // Clears the timelines recorded so far; the empty list checked at the end then speaks for
    // setNg() alone.
    driver->events().clear();
    header->setNg(2);
    EXPECT_TRUE(driver->log().contains("QuizHeader: no child with tag 26; skipped"));
    EXPECT_TRUE(driver->events().timelines.empty());
}

}  // namespace

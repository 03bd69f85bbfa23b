// The Barn's two puzzle boxes, through real taps: the box of stage 4 whose
// sixteen turned pieces open it once all stand upright, with a photo and a
// match inside; the padlock of stage 7 with its four dials and its key.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Views/CCBI/Location/Barn/BarnKeyBox.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopup03Layer.h"
#include "GameAnswers.h"
#include "PuzzleFixture.h"
#include "ScreenCapture.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace {

using Barn::BarnKeyBox;
using Barn::BarnSubPopup03Layer;
using puzzle_testing::Names;
using puzzle_testing::PuzzleTest;

// Quarter turns of pieces 1 to 16 as the box opens.
constexpr std::array<int, 16> kStartTurns{2, 1, 2, 3, 1, 1, 2, 3, 3, 1, 2, 3, 2, 1, 2, 3};
constexpr int kPhoto = 100, kMatch = 99;

std::vector<int> pieceTags() {
    std::vector<int> tags;
    for (int tag = 101; tag <= 116; ++tag) tags.push_back(tag);
    return tags;
}

class RotationPuzzleTest : public PuzzleTest {
protected:
    BarnSubPopup03Layer* openBox() {
        playStage(4);
        script->heard.clear();
        auto* box = show(BarnSubPopup03Layer::create(), 12);
        if (box == nullptr) return nullptr;
        box->setCallBackPhoto(script, &puzzle_testing::Script::photo);
        box->setCallBackMatch(script, &puzzle_testing::Script::match);
        box->setCallBackGimmick(script, &puzzle_testing::Script::gimmick);
        return box;
    }

    float rotationOf(BarnSubPopup03Layer* box, int piece) const { return box->piece(piece)->getRotation(); }

    // Turns every piece upright, a tap at a time round the box, checking
    // each piece's picture after each tap; returns the taps made.
    int solve(BarnSubPopup03Layer* box) {
        return tapRoundTo(
            kStartTurns, 0, [](int turns) { return (turns + 1) % 4; }, [&] { return !script->heard.empty(); },
            [&](int piece, int turns) {
                EXPECT_EQ(rotationOf(box, piece), static_cast<float>(turns * 90)) << "piece " << piece;
            });
    }
};

TEST_F(RotationPuzzleTest, TheBoxOpensAfterThirtyTwoQuarterTurnsAndStopsThePieces) {
    auto* box = openBox();
    ASSERT_NE(box, nullptr);
    for (int piece = 1; piece <= 16; ++piece) {
        EXPECT_EQ(rotationOf(box, piece), static_cast<float>(kStartTurns[static_cast<std::size_t>(piece - 1)] * 90))
            << piece;
    }
    EXPECT_EQ(reachable({kPhoto, kMatch}), std::vector<int>{});
    testing_support::captureScreen(*driver, "barn-puzzle-box");

    // A piece tapped four times is back where it began.
    driver->audio().clear();
    for (int tap = 0; tap < 4; ++tap) ASSERT_TRUE(driver->tapTag(BarnSubPopup03Layer::kFirstPieceTag + 4));
    EXPECT_EQ(rotationOf(box, 5), 90.0f);
    EXPECT_EQ(effectsPlayed("Sounds/SE/pazuru.mp3"), 4);

    driver->audio().clear();
    driver->events().clear();
    EXPECT_EQ(solve(box), 32);
    EXPECT_EQ(effectsPlayed("Sounds/SE/pazuru.mp3"), 32);
    EXPECT_EQ(script->heard, Names{"gimmick"});
    EXPECT_EQ(ranOn(box->getPuzzle()), Names{"OpenBox"});
    EXPECT_TRUE(box->isSolved());
    EXPECT_FALSE(box->isTouchEnabled());

    // The box's keyframe lets taps in again: the pieces are gone, the photo
    // and the match lie inside.
    ASSERT_TRUE(driver->stepUntil([&] { return box->isTouchEnabled(); }, 60));
    driver->step();
    EXPECT_EQ(reachable(pieceTags()), std::vector<int>{});
    EXPECT_EQ(reachable({kPhoto, kMatch}), (std::vector<int>{kPhoto, kMatch}));
    testing_support::captureScreen(*driver, "barn-puzzle-box-open");
}

TEST_F(RotationPuzzleTest, ThePhotoAndTheMatchAreTakenOnceEachInEitherOrder) {
    struct Case {
        int first, second;
        Names timelines;
        Names heard;
    };
    const Case cases[] = {
        {kPhoto, kMatch, {"GetPhoto", "AfterTimeline"}, {"photo", "match"}},
        {kMatch, kPhoto, {"GetMatch", "GetPhoto", "AfterTimeline"}, {"match", "photo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        solve(box);
        ASSERT_TRUE(driver->stepUntil([&] { return box->isTouchEnabled(); }, 60));
        script->heard.clear();
        driver->events().clear();
        ASSERT_TRUE(driver->tapTag(c.first));
        driver->stepSeconds(0.5);
        EXPECT_EQ(reachable({kPhoto, kMatch}), std::vector<int>{c.second});
        ASSERT_TRUE(driver->tapTag(c.second));
        driver->stepSeconds(0.5);
        EXPECT_EQ(ranOn(box->getPuzzle()), c.timelines);
        EXPECT_EQ(script->heard, c.heard);
        EXPECT_EQ(reachable({kPhoto, kMatch}), std::vector<int>{});
        box->hide();
        driver->step();
    }
}

// A box opened again is restored by the script from its own flags; what is
// left in it is still taken once, and ends with both things gone.
TEST_F(RotationPuzzleTest, ARestoredBoxGoesOnFromTheStateItShows) {
    struct Case {
        const char* name;
        void (BarnSubPopup03Layer::*restore)();
        std::vector<int> left;  // what the finger reaches once restored
        Names heard;            // after taking what is left
    };
    const Case cases[] = {
        {"match taken", &BarnSubPopup03Layer::__callGetMatchTimeline, {kPhoto}, {"photo"}},
        {"photo taken", &BarnSubPopup03Layer::__callGetPhotoTimeline, {kMatch}, {"match"}},
        {"opened", &BarnSubPopup03Layer::__callOpenBoxAfterTimeline, {kPhoto, kMatch}, {"photo", "match"}},
        {"both taken", &BarnSubPopup03Layer::__callAfterTimeline, {}, {}},
    };
    std::vector<int> tags = pieceTags();
    tags.insert(tags.end(), {kPhoto, kMatch});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        (box->*c.restore)();
        driver->stepSeconds(0.5);
        EXPECT_EQ(reachable(tags), c.left);
        for (int tag : c.left) {
            ASSERT_TRUE(driver->tapTag(tag));
            driver->stepSeconds(0.5);
        }
        EXPECT_EQ(script->heard, c.heard);
        EXPECT_EQ(reachable(tags), std::vector<int>{});
        box->hide();
        driver->step();
    }

    // Without the script's handlers the things are still taken, and the
    // log says who was not told.
    playStage(4);
    auto* box = show(BarnSubPopup03Layer::create(), 12);
    ASSERT_NE(box, nullptr);
    box->__callOpenBoxAfterTimeline();
    driver->step();
    ASSERT_TRUE(driver->tapTag(kPhoto));
    ASSERT_TRUE(driver->tapTag(kMatch));
    EXPECT_TRUE(driver->log().contains("__callBackPhoto:: non _handler"));
    EXPECT_TRUE(driver->log().contains("__callBackMatch:: non _handler"));
}

class PadlockTest : public PuzzleTest {
protected:
    static constexpr int kKey = 33, kLock = 32;

    BarnKeyBox* openPadlock() {
        playStage(7);
        script->heard.clear();
        auto* box = show(BarnKeyBox::create(-132), 11);
        if (box == nullptr) return nullptr;
        box->setCallBackGimmick(script, &puzzle_testing::Script::gimmick);
        box->setCallBackKey(script, &puzzle_testing::Script::key);
        return box;
    }

    static bool shows(BarnKeyBox* box, int dial, int digit) {
        const std::array<engine::Sprite*, 4> dials{box->getPopupDetails()->numItem01, box->getPopupDetails()->numItem02,
                                                   box->getPopupDetails()->numItem03,
                                                   box->getPopupDetails()->numItem04};
        auto* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("naya_nankinzyou_" +
                                                                                    std::to_string(digit) + ".png");
        return frame != nullptr && dials[static_cast<std::size_t>(dial - 1)]->isFrameDisplayed(frame);
    }

    // Sets the dials to the combination in the order given; the lock should
    // open on the very last tap.
    void dialIn(BarnKeyBox* box, const std::vector<int>& order) {
        for (int dial : order) {
            for (int tap = 0; tap < answers::barnPadlockCombination[static_cast<std::size_t>(dial - 1)]; ++tap) {
                EXPECT_FALSE(box->isOpened());
                EXPECT_TRUE(driver->tapTag(BarnKeyBox::kFirstDialTag + dial - 1));
            }
        }
    }
};

TEST_F(PadlockTest, EachDialCountsZeroToNineAndRoundAgain) {
    auto* box = openPadlock();
    ASSERT_NE(box, nullptr);
    driver->audio().clear();
    for (int dial = 1; dial <= 4; ++dial) {
        for (int tap = 1; tap <= 10; ++tap) {
            ASSERT_TRUE(driver->tapTag(BarnKeyBox::kFirstDialTag + dial - 1));
            EXPECT_EQ(box->digitOf(dial), tap % 10) << dial;
            EXPECT_TRUE(shows(box, dial, tap % 10)) << dial << " after " << tap;
        }
    }
    EXPECT_EQ(effectsPlayed("Sounds/SE/dial.mp3"), 40);
    EXPECT_TRUE(script->heard.empty());

    // The lock comes up close on every tap.
    driver->events().clear();
    ASSERT_TRUE(driver->tapTag(kLock));
    driver->stepSeconds(0.5);
    ASSERT_TRUE(driver->tapTag(kLock));
    EXPECT_EQ(ranOn(box->getPopupDetails()), (Names{"UpKeyLock", "UpKeyLock"}));
}

TEST_F(PadlockTest, TheLockOpensOnTheTapThatMatchesTheLastDialInAnyOrder) {
    const std::vector<std::vector<int>> orders = {{1, 2, 3, 4}, {4, 2, 1, 3}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front());
        auto* box = openPadlock();
        ASSERT_NE(box, nullptr);
        driver->events().clear();
        dialIn(box, order);
        EXPECT_TRUE(box->isOpened());
        EXPECT_EQ(script->heard, Names{"gimmick"});
        EXPECT_EQ(ranOn(box->getPopupDetails()), Names{"OpenKeyLock"});
        // The dials go with the lock; the key lies there.
        driver->stepSeconds(1);
        EXPECT_EQ(reachable({kLock, 41, 42, 43, 44, kKey}), std::vector<int>{kKey});
        box->hide();
        driver->step();
    }
}

TEST_F(PadlockTest, TheKeyGoesToTheScriptAndClosesTheBox) {
    auto* box = openPadlock();
    ASSERT_NE(box, nullptr);
    dialIn(box, {1, 2, 3});
    driver->step();
    testing_support::captureScreen(*driver, "barn-padlock");
    dialIn(box, {4});
    driver->stepSeconds(1);
    box->retain();
    ASSERT_TRUE(driver->tapTag(kKey));
    EXPECT_EQ(script->heard, (Names{"gimmick", "key", "closed"}));
    EXPECT_EQ(box->getParent(), nullptr);
    box->release();
}

// The script opens the box again from its own flags: open, or open with
// the key gone.
TEST_F(PadlockTest, TheStateTimelinesRestoreTheOpenLockAndTheTakenKey) {
    auto* box = openPadlock();
    ASSERT_NE(box, nullptr);
    box->__callOpenKeyLockAfterTimeline();
    driver->step();
    EXPECT_TRUE(box->isOpened());
    EXPECT_EQ(reachable({kLock, 41, 42, 43, 44, kKey}), std::vector<int>{kKey});
    box->hide();
    driver->step();

    box = openPadlock();
    ASSERT_NE(box, nullptr);
    box->__callOpenKeyLockAfterTimeline();
    box->__callAfterTimeline();
    driver->step();
    EXPECT_EQ(reachable({kLock, 41, 42, 43, 44, kKey}), std::vector<int>{});
    EXPECT_TRUE(script->heard.empty());
}

}  // namespace

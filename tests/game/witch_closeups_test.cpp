// Two close-ups of the witch's castle, through real taps: the picture
// matching of stage 5 (sixteen frames, four pictures each, solved when all
// show the moon) and the closet of stage 7 (a door, an outfit and shoes,
// each taken once, and a closet opened again that looks as it was left).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchPopup02Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/ClosetPopup.h"
#include "PuzzleFixture.h"
#include "ScreenCapture.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"

namespace {

using CastleOfWitch::CastleOfWitchPopup02Layer;
using CastleOfWitch::ClosetPopup;
using puzzle_testing::Names;
using puzzle_testing::PuzzleTest;

// The picture of frames 1 to 16 as the close-up opens: 1 "a" to 4 "d".
constexpr std::array<int, 16> kStartPictures{1, 3, 4, 2, 4, 3, 1, 3, 2, 2, 4, 1, 4, 1, 1, 4};
constexpr char kMoon = 'c';
constexpr const char* kTurnSound = "Sounds/SE/pazuru.mp3";

class PictureMatchingTest : public PuzzleTest {
protected:
    CastleOfWitchPopup02Layer* openPictures() {
        playStage(5);
        auto* pictures = show(CastleOfWitchPopup02Layer::create(), 10);
        if (pictures != nullptr) pictures->setCallBackGimmick(script, &puzzle_testing::Script::gimmick);
        return pictures;
    }

    static bool shows(CastleOfWitchPopup02Layer* pictures, int tile, char letter) {
        auto* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(
            "picturematching_" + std::string(1, letter) + "_" + std::to_string(tile) + ".png");
        return frame != nullptr && pictures->piece(tile)->isFrameDisplayed(frame);
    }

    static std::string lettersShown(CastleOfWitchPopup02Layer* pictures) {
        std::string letters;
        for (int tile = 1; tile <= 16; ++tile) {
            char shown = '?';
            for (char letter : {'a', 'b', 'c', 'd'}) {
                if (shows(pictures, tile, letter)) shown = letter;
            }
            letters += shown;
        }
        return letters;
    }
};

TEST_F(PictureMatchingTest, TwentyEightTapsShowTheMoonEverywhereAndReportHalfASecondLater) {
    auto* pictures = openPictures();
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(lettersShown(pictures), "acdbdcacbbdadaad");
    testing_support::captureScreen(*driver, "witch-picture-matching");

    driver->audio().clear();
    const int taps = tapRoundTo(
        kStartPictures, 3, [](int picture) { return picture < 4 ? picture + 1 : 1; },  // "d" turns back to "a"
        [&] { return pictures->isSolved(); },
        [&](int tile, int picture) {
            EXPECT_TRUE(shows(pictures, tile, static_cast<char>('a' + picture - 1))) << "tile " << tile;
        });
    EXPECT_EQ(taps, 28);
    EXPECT_EQ(effectsPlayed(kTurnSound), 28);
    EXPECT_TRUE(pictures->isSolved());
    EXPECT_FALSE(pictures->isTouchEnabled());
    EXPECT_TRUE(script->heard.empty());

    // Taps in the half second before the report change nothing, and the
    // back button is gone: closing early would lose the report.
    pictures->retain();
    ASSERT_TRUE(driver->tapTag(CastleOfWitch::CastleOfWitchPopup02Layer::kFirstTileTag));
    EXPECT_EQ(effectsPlayed(kTurnSound), 28);
    EXPECT_EQ(lettersShown(pictures), std::string(16, kMoon));
    driver->tapAt(320, 1136 - 50);
    EXPECT_TRUE(script->heard.empty());

    driver->stepSeconds(0.4);
    EXPECT_TRUE(script->heard.empty());
    driver->stepSeconds(0.2);
    EXPECT_EQ(script->heard, (Names{"gimmick", "closed"}));
    EXPECT_EQ(pictures->getParent(), nullptr);
    pictures->release();
}

// A file whose buttons carry a tag beside the frames' 101 to 116: such a tap
// is dropped before it sounds or turns anything.
TEST_F(PictureMatchingTest, ATapOnAnythingButAFrameIsIgnored) {
    auto* pictures = openPictures();
    ASSERT_NE(pictures, nullptr);
    engine::MenuItem* button = driver->findMenuItem(116);
    ASSERT_NE(button, nullptr);
    const std::string before = lettersShown(pictures);
    driver->audio().clear();
    // Just before the first frame and just after the last.
    for (int tag : {CastleOfWitchPopup02Layer::kFirstTileTag - 1, CastleOfWitchPopup02Layer::kFirstTileTag + 16}) {
        button->setTag(tag);
        ASSERT_TRUE(driver->tapTag(tag));
        EXPECT_TRUE(driver->log().contains("tag[" + std::to_string(tag) + "] is no frame; ignored"));
    }
    EXPECT_EQ(effectsPlayed(kTurnSound), 0);
    EXPECT_EQ(lettersShown(pictures), before);
    EXPECT_FALSE(driver->log().contains("default Tag flagCnt"));
}

TEST_F(PictureMatchingTest, OpenedSolvedItShowsTheMoonsAndTapsOnlyLog) {
    auto* pictures = openPictures();
    ASSERT_NE(pictures, nullptr);
    pictures->setSolved(true);
    pictures->setMatchedPictures();
    EXPECT_EQ(lettersShown(pictures), std::string(16, kMoon));
    driver->audio().clear();
    ASSERT_TRUE(driver->tapTag(CastleOfWitch::CastleOfWitchPopup02Layer::kFirstTileTag + 2));
    driver->stepSeconds(1);
    EXPECT_TRUE(driver->log().contains("CastleOfWitchPopup02Layer::__itemEvents tag[103]"));
    EXPECT_EQ(effectsPlayed(kTurnSound), 0);
    EXPECT_EQ(lettersShown(pictures), std::string(16, kMoon));
    EXPECT_TRUE(script->heard.empty());
    EXPECT_NE(pictures->getParent(), nullptr);
}

class ClosetTest : public PuzzleTest {
protected:
    static constexpr int kDoor = ClosetPopup::kDoorTag, kOutfit = ClosetPopup::kOutfitTag,
                         kShoes = ClosetPopup::kShoesTag;

    ClosetPopup* openCloset(bool handlers = true) {
        playStage(7);
        auto* closet = show(ClosetPopup::create(-133), 13);
        if (closet != nullptr && handlers) {
            closet->setCallBackShoes(script, &puzzle_testing::Script::shoes);
            closet->setCallBackOutfit(script, &puzzle_testing::Script::outfit);
        }
        return closet;
    }

    std::vector<int> closetShows() const { return reachable({kDoor, kOutfit, kShoes}); }

    void tapAndWait(int tag) {
        EXPECT_TRUE(driver->tapTag(tag)) << tag;
        driver->stepSeconds(0.5);
    }
};

TEST_F(ClosetTest, BehindTheDoorEachThingIsTakenOnceInEitherOrder) {
    struct Case {
        int first, second;
        Names timelines;
        Names heard;
    };
    const Case cases[] = {
        {kShoes, kOutfit, {"TapDoor", "TapDoorGetShoes", "AfterTimeline"}, {"shoes", "outfit"}},
        {kOutfit, kShoes, {"TapDoor", "TapDoorGetOutfit", "AfterTimeline"}, {"outfit", "shoes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        auto* closet = openCloset();
        ASSERT_NE(closet, nullptr);
        script->heard.clear();
        driver->events().clear();
        EXPECT_EQ(closetShows(), std::vector<int>{kDoor});
        tapAndWait(kDoor);
        EXPECT_EQ(closetShows(), (std::vector<int>{kOutfit, kShoes}));
        if (c.first == kShoes) testing_support::captureScreen(*driver, "witch-closet");
        tapAndWait(c.first);
        EXPECT_EQ(closetShows(), std::vector<int>{c.second});
        tapAndWait(c.second);
        EXPECT_EQ(closetShows(), std::vector<int>{});
        EXPECT_EQ(ranOn(closet->getPopupDetails()), c.timelines);
        EXPECT_EQ(script->heard, c.heard);
        closet->hide();
        driver->step();
    }
}

// The script keeps what was taken and restores it on every opening: the
// closet it restores looks as the player left it, and what is still in it
// is taken as before.
TEST_F(ClosetTest, ARestoredClosetLooksAsItWasLeft) {
    struct Case {
        const char* name;
        std::vector<int> taken;  // after the door
        void (ClosetPopup::*restore)();
        Names heardAfter;  // taking what is left in the restored closet
    };
    const Case cases[] = {
        {"nothing", {}, &ClosetPopup::__callTapDoorTimeline, {"outfit", "shoes"}},
        {"shoes", {kShoes}, &ClosetPopup::restoreGetShoes, {"outfit"}},
        {"outfit", {kOutfit}, &ClosetPopup::restoreGetOutfit, {"shoes"}},
        {"both", {kShoes, kOutfit}, &ClosetPopup::restoreGetBoth, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* closet = openCloset();
        ASSERT_NE(closet, nullptr);
        tapAndWait(kDoor);
        for (int tag : c.taken) tapAndWait(tag);
        const std::vector<int> left = closetShows();
        // Closed with its back button, as a player leaves it.
        script->heard.clear();
        driver->tapAt(320, 1136 - 50);
        driver->step();
        ASSERT_EQ(script->heard, Names{"closed"});

        closet = openCloset();
        ASSERT_NE(closet, nullptr);
        script->heard.clear();
        driver->events().clear();
        (closet->*c.restore)();
        driver->stepSeconds(0.5);
        EXPECT_EQ(closetShows(), left);
        for (int tag : left) tapAndWait(tag);
        EXPECT_EQ(script->heard, c.heardAfter);
        EXPECT_EQ(closetShows(), std::vector<int>{});
        if (!left.empty()) {
            EXPECT_EQ(ranOn(closet->getPopupDetails()).back(), "AfterTimeline");
        }
        closet->hide();
        driver->step();
    }
}

TEST_F(ClosetTest, WithoutHandlersAThingIsStillTakenAndTheLogSaysSo) {
    auto* closet = openCloset(false);
    ASSERT_NE(closet, nullptr);
    tapAndWait(kDoor);
    driver->events().clear();
    tapAndWait(kShoes);
    tapAndWait(kOutfit);
    EXPECT_EQ(ranOn(closet->getPopupDetails()), (Names{"TapDoorGetShoes", "AfterTimeline"}));
    EXPECT_TRUE(driver->log().contains("__callBackShoes:: non _handler"));
    EXPECT_TRUE(driver->log().contains("__callBackOutfit:: non _handler"));
    EXPECT_TRUE(closet->isShoesTaken() && closet->isOutfitTaken());
}

}  // namespace

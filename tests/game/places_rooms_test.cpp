// The sub-rooms and close-ups of the phantom forest, the king's castle, the
// frog village and the witch's castle: they open over their location, pass
// taps on, follow the notifications of their own stage and forget them when
// closed; the forest's four item close-ups move their item one spot on per
// tap and tell the owner where it stands.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/Location/FrogVillage/sFrogVillageLayer.h"
#include "LocationFixture.h"
#include "engine/core/StringFormat.h"
#include "engine/widgets/MenuItem.h"

namespace {

using location_testing::LocationTest;
using location_testing::Owner;
using Names = std::vector<std::string>;

// One row of the table that both loops over the rooms read. The stages tried come from the map
// keys, so a stage listed with an empty list is opened and must run nothing, while a stage left
// out is not tried at all.
struct SubRoom {
    const char* name;
    // Kept as a function so that each stage gets a new room, made only after playStage has set the
    // stage, and so that classes with different create() results fit one column.
    std::function<common::LocationSubRoom*()> create;
    int priority;                             // handed to the pop-up base, which logs it
    // The order counts: the timelines that ran are compared as a vector, so the lists in answered
    // follow the order of the names here. A name that should be ignored is listed here and simply
    // has no timeline in answered.
    Names names;                              // every name the room answers in some stage
    // These are timeline names, not the posted names. The two can differ by more than the prefix:
    // S07COWS03GetPerfume runs GetPerfumeTimeline.
    std::map<int, Names> answered;            // the timelines run on them, by stage
    std::map<int, std::vector<int>> tapTags;  // objects to tap, by stage
};

// Shared by the three rooms of the witch's castle, so each room is also tried with the names meant
// for its neighbours. Adding a name here without a matching entry in answered asserts that all
// three rooms ignore it in stages 6 and 7.
const Names kCastleRoomNames = {
    "S06COWS01DefaultTimelineNotNezumi",
    "S06COWS01TapQuizuNotNezumi",
    "S06COWS01TapQuizu",
    "S06COWS01AfterTimelineNotNezumi",
    "S06COWS01SetQuizuNotNezumi",
    "S06COWS01AfterTimeline",
    "S06COWS01SetQuizu",
    "S06COWS02SetQuizu01",
    "S06COWS02SetQuizu02",
    "S06COWS02TapQuizu01",
    "S06COWS02TapQuizu02",
    "S06COWS02TapQuizu03",
    "S06COWS02SetQuizu03",
    "S07COWS02AfterTimeline",
    "S07COWS02GetNezumiTimeline",
    "S07COWS02GetKeyTimeline",
    "S06COWS03DefaultTimelineNotNezumi",
    "S06COWS03TapQuizuNotNezumi",
    "S06COWS03TapQuizu",
    "S06COWS03SetQuizuNotNezumi",
    "S06COWS03SetQuizu",
    "S07COWS03AfterTimeline",
    "S07COWS03GetPerfume",
    "S07COWS03GetNezumi",
};

// Gives both tests the same rows, so a room added here is covered by the answer test and the tap
// test at once.
const std::vector<SubRoom>& subRooms() {
    // Built on the first call and kept for the rest of the run. The three castle rows copy
    // kCastleRoomNames, which is initialised before any test body starts.
    static const std::vector<SubRoom> table = {
        {"PhantomForestSub01Layer",
         [] { return PhantomForest::PhantomForestSub01Layer::create(); },
         -130,
         {"S05PFOpenGimic", "S05PFOpenKinokawaAfter"},
         {{2, {}}, {3, {}}, {4, {}}, {5, {"OpenGimic", "OpenKinokawaAfter"}}, {7, {}}},
         {{2, {20, 21, 22, 23, 24}}, {5, {20, 21, 22, 23, 24}}}},
        {"CastleOfKingSub01Layer",
         [] { return CastleOfKing::CastleOfKingSub01Layer::create(); },
         -130,
         {"S03COKAfterTimeline", "S03COKNonePawnAfterTimeline", "S02COKAfterTimeline"},
         {{2, {}}, {3, {"AfterTimeline", "NonePawnAfterTimeline"}}, {4, {}}, {5, {}}, {7, {}}},
         {{3, {21, 22, 23, 24}}, {4, {21, 22, 23}}}},
        {"FrogVillageSub01Layer",
         [] { return FrogVillage::FrogVillageSub01Layer::create(); },
         -130,
         {"S03FVCatAfterTimeline", "S04FVSubAfterTimeline"},
         {{3, {"AfterTimeline"}}, {4, {"AfterTimeline"}}, {5, {}}, {7, {}}},
         {{3, {20}}, {4, {20, 21}}}},
        // The witch's castle's three rooms each hear every name of the three,
        // and the left room's first two questions, which only its runners set.
        {"CastleOfWitchSub01Layer",
         [] { return CastleOfWitch::CastleOfWitchSub01Layer::create(); },
         -130,
         kCastleRoomNames,
         {{6,
           {"DefaultTimelineNotNezumi", "TapQuizuNotNezumi", "TapQuizu", "AfterTimelineNotNezumi", "SetQuizuNotNezumi",
            "AfterTimeline", "SetQuizu"}},
          {7, {}}},
         {{6, {20, 30, 21, 22, 23, 42}}, {7, {20, 30}}}},
        {"CastleOfWitchSub02Layer",
         [] { return CastleOfWitch::CastleOfWitchSub02Layer::create(); },
         -132,
         kCastleRoomNames,
         {{6, {"TapQuizu01", "TapQuizu02", "TapQuizu03", "SetQuizu03"}},
          {7, {"AfterTimeline", "GetNezumiTimeline", "GetKeyTimeline"}}},
         {{6, {31, 32, 33}}, {7, {31, 32}}}},
        {"CastleOfWitchSub03Layer",
         [] { return CastleOfWitch::CastleOfWitchSub03Layer::create(); },
         -134,
         kCastleRoomNames,
         {{6, {"DefaultTimelineNotNezumi", "TapQuizuNotNezumi", "TapQuizu", "SetQuizuNotNezumi", "SetQuizu"}},
          {7, {"AfterTimeline", "GetPerfumeTimeline", "GetNezumi"}}},
         {{6, {40, 41}}, {7, {40, 41, 42}}}},
    };
    return table;
}

class PlaceRoomsTest : public LocationTest {};

// For the forest room in stage 5 the two posted names must give OpenGimic and then
// OpenKinokawaAfter; in stage 2 the same two names must give an empty list.
TEST_F(PlaceRoomsTest, EachSubRoomReadsItsStagesFileAnswersOnlyItsNamesAndForgetsThemWhenClosed) {
    for (const SubRoom& room : subRooms()) {
        for (const auto& [stage, expected] : room.answered) {
            SCOPED_TRACE(testing::Message() << room.name << " stage " << stage);
            // The stage has to be set before create(), since the room is expected to take its file
            // and its names from the stage being played.
            playStage(stage);
            // One driver serves all rounds of the loop, so the events of the last room are dropped
            // before the next one is made.
            driver->events().clear();
            auto* opened = open(room.create(), 10);
            // A failed ASSERT leaves the whole test body, so the rooms and stages after it are not
            // tried; the EXPECT checks below let the loop go on.
            ASSERT_NE(opened, nullptr);
            EXPECT_TRUE(driver->log().contains(std::string(room.name) + "::initAsSubLayerBase"));
            EXPECT_TRUE(driver->log().contains(engine::formatString("PopupBase::init priority[%d]", room.priority)));
            // Compares whole vectors, so a missing, extra, repeated or reordered timeline fails.
            EXPECT_EQ(answeredUntilClosed(opened, 10, room.names), expected);
        }
    }
}

TEST_F(PlaceRoomsTest, EachSubRoomPassesTapsOnWithTheirTags) {
    for (const SubRoom& room : subRooms()) {
        for (const auto& [stage, tags] : room.tapTags) {
            SCOPED_TRACE(testing::Message() << room.name << " stage " << stage);
            playStage(stage);
            auto* opened = open(room.create(), 10);
            ASSERT_NE(opened, nullptr);
            // What comes back must equal what was tapped, tag for tag and in the same order: 20,
            // 30, 21, 22, 23, 42 for the left castle room in stage 6. A tap lost or reported twice
            // changes the list.
            EXPECT_EQ(tapAll(tags), tags);
            // The next round opens its room with the same 10, so this one is hidden and a step is
            // run before that.
            opened->hide();
            driver->step();
        }
    }
}

// Calls the runners directly instead of posting names, which covers timelines such as
// NonePawnTimeline that no name in the table leads to.
TEST_F(PlaceRoomsTest, TheRunnersRestoreAStateTheScriptsAskFor) {
    playStage(3);
    auto* throne = open(CastleOfKing::CastleOfKingSub01Layer::create(), 10);
    ASSERT_NE(throne, nullptr);
    throne->__callDefaultTimeline();
    throne->__callNonePawnTimeline();
    throne->__callNonePawnAfterTimeline();
    throne->__callAfterTimeline();
    // The list follows the order of the four calls above. The first timeline's name has a space in
    // it, unlike the other three, and must match exactly.
    EXPECT_EQ(ranOn(throne->getSubLayer()),
              (Names{"Default Timeline", "NonePawnTimeline", "NonePawnAfterTimeline", "AfterTimeline"}));
    // Closed before the stage changes, because the forest room below is opened with the same 10.
    throne->hide();

    playStage(5);
    driver->events().clear();
    auto* deepForest = open(PhantomForest::PhantomForestSub01Layer::create(), 10);
    ASSERT_NE(deepForest, nullptr);
    deepForest->__callAfterTimeline();
    deepForest->__callOpenKinokawaAfterTimeline();
    EXPECT_EQ(ranOn(deepForest->getSubLayer()), (Names{"AfterTimeline", "OpenKinokawaAfter"}));
}

// The forest's gimmick opens on the script's name and reports its end with
// the room, so the script hears which room ended.
TEST_F(PlaceRoomsTest, TheForestGimmickReportsItsEndWithTheRoom) {
    // Stage 5 is the one stage in the table where the forest room answers S05PFOpenGimic.
    playStage(5);
    auto* deepForest = open(PhantomForest::PhantomForestSub01Layer::create(), 10);
    ASSERT_NE(deepForest, nullptr);
    post({"S05PFOpenGimic"});
    // Polls until the owner has recorded an end, with 3 * 60 = 180 as the limit. The ASSERT also
    // guards the next line, as front() on an empty vector is undefined.
    ASSERT_TRUE(driver->stepUntil([&] { return !owner->animes.empty(); }, 3 * 60));
    // Compares pointers: the end must be reported with this very room, not merely with some room
    // of its class.
    EXPECT_EQ(owner->animes.front(), deepForest);
}

// One post of the cat's name reaches the village and the bakery open over
// it, each with its own timeline.
TEST_F(PlaceRoomsTest, TheCatsNameReachesTheVillageAndItsOpenRoom) {
    // The village goes in before its room, so both are listening when the single post is made.
    auto* village = addLocation<FrogVillage::sFrogVillageLayer>(3);
    ASSERT_NE(village, nullptr);
    auto* bakery = open(FrogVillage::FrogVillageSub01Layer::create(), 10);
    ASSERT_NE(bakery, nullptr);
    post({"S03FVCatAfterTimeline"});
    // The same name leads to different timelines: CatAfterTimeline on the village's root,
    // AfterTimeline on the room's sub layer.
    EXPECT_EQ(ranOn(village->findRoot()), (Names{"CatAfterTimeline"}));
    EXPECT_EQ(ranOn(bakery->getSubLayer()), (Names{"AfterTimeline"}));

    // In stage 4 only the open room answers.
    scene->removeChild(village, true);
    bakery->hide();
    // Drops what the stage 3 pair ran, so that the empty list expected of the new village speaks
    // for stage 4 alone.
    driver->events().clear();
    village = addLocation<FrogVillage::sFrogVillageLayer>(4);
    bakery = open(FrogVillage::FrogVillageSub01Layer::create(), 10);
    ASSERT_NE(bakery, nullptr);
    // Both names lead the room to a timeline called AfterTimeline, each in its own stage. Posting
    // the two together and expecting a single entry shows that the stage 3 name is ignored here.
    post({"S04FVSubAfterTimeline", "S03FVCatAfterTimeline"});
    EXPECT_TRUE(ranOn(village->findRoot()).empty());
    EXPECT_EQ(ranOn(bakery->getSubLayer()), (Names{"AfterTimeline"}));
}

TEST_F(PlaceRoomsTest, TheForestCloseUpsFollowTheirStagesNamesAndPassTapsOn) {
    // Each close-up comes twice, once in the stage whose names it answers and once in another. In
    // the other stage it must still pass its tap on, but run nothing for the posted names.
    struct Case {
        const char* name;
        std::function<common::LocationCloseUp*()> create;
        int stage;
        int tapTag;
        Names posted;
        Names answered;
    };
    // The rows for a close-up's own stage also post a name that belongs to the other close-up,
    // such as S05PFtapUro to the burrow in stage 2, which must leave no timeline behind.
    const std::vector<Case> cases = {
        {"PhantomForestPopup01Layer",
         [] { return PhantomForest::PhantomForestPopup01Layer::create(-130); },
         2,
         31,
         {"S02PFSetCarrot", "S02PFGetRabbit", "S05PFtapUro"},
         {"SetCarrot", "GetRabbit"}},
        {"PhantomForestPopup01Layer",
         [] { return PhantomForest::PhantomForestPopup01Layer::create(-130); },
         3,
         31,
         {"S02PFSetCarrot", "S02PFGetRabbit"},
         {}},
        {"PFSubPopup02Layer",
         [] { return PhantomForest::PFSubPopup02Layer::create(-132); },
         5,
         40,
         {"S02PFSetCarrot", "S05PFtapUro"},
         {"tapUro"}},
        {"PFSubPopup02Layer",
         [] { return PhantomForest::PFSubPopup02Layer::create(-132); },
         2,
         40,
         {"S05PFtapUro"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " stage " << c.stage);
        playStage(c.stage);
        driver->events().clear();
        auto* closeUp = open(c.create(), 11);
        ASSERT_NE(closeUp, nullptr);
        EXPECT_TRUE(driver->log().contains(std::string(c.name) + "::initAsDetail"));
        // Holds for all four rows, so passing taps on does not depend on the close-up answering
        // any name in that stage.
        EXPECT_EQ(tapAll({c.tapTag}), std::vector<int>{c.tapTag});
        post(c.posted);
        EXPECT_EQ(ranOn(closeUp->getPopupDetails()), c.answered);
        closeUp->hide();
        driver->step();
    }
}

// These runners are called directly; no name posted in the test above leads to DidNotGetRabbit or
// AfterTimeline.
TEST_F(PlaceRoomsTest, TheBurrowAndTheHollowTreeRestoreTheirStates) {
    playStage(2);
    auto* burrow = open(PhantomForest::PhantomForestPopup01Layer::create(-130), 10);
    ASSERT_NE(burrow, nullptr);
    burrow->__callDidNotGetRabbitTimeline();
    EXPECT_EQ(ranOn(burrow->getPopupDetails()), (Names{"DidNotGetRabbit"}));
    burrow->hide();

    playStage(3);
    auto* hollow = open(PhantomForest::PFSubPopup02Layer::create(-132), 11);
    ASSERT_NE(hollow, nullptr);
    hollow->__callAfterTimeline();
    // Gives the timeline 0.2 seconds to take effect before the menu item with tag 40 is looked up.
    driver->stepSeconds(0.2);
    EXPECT_EQ(ranOn(hollow->getPopupDetails()), (Names{"AfterTimeline"}));
    EXPECT_EQ(driver->findMenuItem(40), nullptr);  // the bark is gone
}

class FourSpotsTest : public LocationTest {
protected:
    // The thing the close-up moves between its spots.
    static constexpr int kSpotsItemTag = 1;

    // Opens close-up number with its item on spot position. Returns null when create() fails, so
    // callers must assert the result before using it. With counted false no count handler is set,
    // which the close-up must cope with.
    PhantomForest::PFSubPopup01Layer* openSpots(int number, int position, bool counted = true) {
        playStage(5);
        driver->events().clear();
        auto* closeUp = PhantomForest::PFSubPopup01Layer::create(number, position);
        if (closeUp == nullptr) return nullptr;
        // Both handlers are set before show(), so no tap can arrive ahead of them. The item's
        // position moves on only when this count handler is present.
        if (counted) closeUp->setCallBackItemCount(owner, &Owner::itemCount);
        closeUp->setCallBackClose(owner, &Owner::closed);
        // Added under 12, the number the owner's close record is checked for later.
        scene->addChild(closeUp, 12, 12);
        closeUp->show();
        driver->step();
        return closeUp;
    }
};

TEST_F(FourSpotsTest, EachTapMovesTheItemOnAndTellsTheOwnerWhereItStands) {
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        // The owner outlives the four rounds, so its counts would otherwise pile up from one
        // close-up to the next.
        owner->counts.clear();
        auto* spots = openSpots(number, 3);
        ASSERT_NE(spots, nullptr);
        EXPECT_TRUE(driver->log().contains("PFSubPopup01Layer::__setItemPos itemCnt[3]"));
        for (int tap = 0; tap < 3; ++tap) {
            ASSERT_TRUE(driver->tapTag(kSpotsItemTag));
            // Leaves 0.4 seconds for the move to play before the next tap.
            driver->stepSeconds(0.4);
        }
        // 3 -> 4 -> 1 -> 2, each move starting from the spot tapped.
        EXPECT_EQ(owner->counts, (std::vector<std::pair<int, int>>{{number, 4}, {number, 1}, {number, 2}}));
        // A tap timeline is named after the spot the item leaves, while the owner is told the spot
        // it reaches: leaving 3 runs tap03 and reports 4. The setItem timeline runs once, on
        // opening.
        EXPECT_EQ(ranOn(spots->getNode()), (Names{"setItem03", "tap03", "tap04", "tap01"}));
        EXPECT_EQ(spots->getItemPosition(), 2);
        EXPECT_TRUE(driver->log().contains("PFSubPopup01Layer::return _itemCnt[1]"));
        spots->hide();
        driver->step();
    }
}

// Spots run from 1 to 4, so 5 is out of range and must give 1 both in getItemPosition and in the
// timeline played.
TEST_F(FourSpotsTest, APositionBeyondFourStartsAtOneAndTheItemShowsThere) {
    auto* spots = openSpots(2, 5);
    ASSERT_NE(spots, nullptr);
    EXPECT_EQ(spots->getItemPosition(), 1);
    EXPECT_EQ(ranOn(spots->getNode()), (Names{"setItem01"}));
    driver->step();
    // Spot 1 of the file lies at (140, 260) of its canvas, 150 points down.
    engine::MenuItem* item = driver->findMenuItem(1);
    ASSERT_NE(item, nullptr);
    const engine::Vec2 at = driver->framePointOf(item);
    EXPECT_NEAR(at.x, 140, 2);
    EXPECT_NEAR(at.y, 260 + 150, 2);
}

// With no handler the position stays at 2, so the second tap runs tap02 again rather than tap03,
// and each tap leaves one log line.
TEST_F(FourSpotsTest, WithoutACountHandlerEveryTapReplaysTheSameMove) {
    auto* spots = openSpots(1, 2, false);
    ASSERT_NE(spots, nullptr);
    for (int tap = 0; tap < 2; ++tap) {
        ASSERT_TRUE(driver->tapTag(kSpotsItemTag));
        driver->stepSeconds(0.4);
    }
    EXPECT_EQ(ranOn(spots->getNode()), (Names{"setItem02", "tap02", "tap02"}));
    EXPECT_EQ(driver->log().count("__itemEvents:: non _handler"), 2);
    EXPECT_EQ(spots->getItemPosition(), 2);
}

TEST_F(FourSpotsTest, SwitchedOffItIgnoresTapsButStillShowsTheItem) {
    auto* spots = openSpots(4, 3);
    ASSERT_NE(spots, nullptr);
    spots->setEnabled(false);
    // The tap itself has to land, so that the empty counts below come from the switch and not from
    // an item that could not be found.
    ASSERT_TRUE(driver->tapTag(kSpotsItemTag));
    driver->stepSeconds(0.4);
    EXPECT_TRUE(owner->counts.empty());
    EXPECT_EQ(ranOn(spots->getNode()), (Names{"setItem03"}));
    // Closed through its back button.
    driver->tapAt(320, 1136 - 50);
    // Exactly one close is reported, so the back button still works while item taps are switched
    // off.
    EXPECT_EQ(owner->closes, std::vector<int>{12});
}

TEST_F(FourSpotsTest, ACloseUpWithoutItsFileIsNotMade) {
    playStage(5);
    // Calls create() directly, as there is nothing to add to the scene. The number is written with
    // two digits in the file name, so 9 looks for sub001Popup09.ccbi.
    EXPECT_EQ(PhantomForest::PFSubPopup01Layer::create(9, 1), nullptr);
    EXPECT_TRUE(driver->log().contains("sub001Popup09.ccbi could not be read"));
}

}  // namespace

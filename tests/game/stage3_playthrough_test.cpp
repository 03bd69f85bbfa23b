// Stage 3 played as a player would, through real taps: the throne room and
// the village's notice, the errands among the four places with both mice,
// and on to the stage-clear scene; a stage entered again part-way; and the
// script going on when a room it looks for is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage03Layer.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "GameTestNames.h"
#include "engine/core/UserDefault.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"

namespace {

using GamePlay::GamePlayStage03Layer;
using testing_support::findNode;

using testing_support::kBarn;
using testing_support::kCastle;
using testing_support::kForest;
using testing_support::kSubRoom;
using testing_support::kVillage;

class StageThree : public testing_support::StagePlaythrough<GamePlayStage03Layer> {
protected:
    // The stage's objects by the names the game gives their tags.
    using Tag = GamePlay::Stage03Tag;

    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(3);
    }

    int step() const { return stage->getStep(); }
    bool posted(const std::string& name) const { return driver->events().posted(name); }

    // The timelines run on a scene file's root since the events were last
    // cleared.
    std::vector<std::string> ranOn(const engine::Node* root) const {
        std::vector<std::string> names;
        for (const auto& timeline : driver->events().timelines) {
            if (timeline.ranOn(root) && timeline.found) names.push_back(timeline.name);
        }
        return names;
    }
    const engine::Node* placeRoot(int location) const {
        auto* place = dynamic_cast<common::LocationLayer*>(stage->getChildByTag(location));
        return place != nullptr ? place->findRoot() : nullptr;
    }
    template <class Room>
    Room* openRoom() const {
        return dynamic_cast<Room*>(stage->getChildByTag(kSubRoom));
    }

    // The stall's pictures of its box and cupboard.
    static std::string stallPicture(const char* name) {
        return std::string("Image/Generated/Games/Location/Barn/sub001Stage03/") + name + ".png";
    }

    // Waits out a fade to black and back.
    void passFades() { driver->stepSeconds(3.2); }

    // An object of a place, or (location 0) of the room or close-up on top.
    void tapObject(int location, Tag tag) {
        const int number = static_cast<int>(tag);
        ASSERT_TRUE(location == 0 ? driver->tapTag(number) : tapInPlace(location, number)) << number;
    }
    bool tapIn(int location, Tag tag) { return tapInPlace(location, static_cast<int>(tag)); }
    // Opens a room or close-up by its object and lets it settle.
    void open(int location, Tag tag) {
        tapObject(location, tag);
        driver->stepSeconds(0.8);
    }

    // A mouse: its line, then its profile with its own line, closed by its
    // back button.
    void takeMouse(int location, Tag tag) {
        tapObject(location, tag);
        EXPECT_GT(finishTalk(), 0);  // "GetNezumi01"
        EXPECT_GT(finishTalk(), 0);  // the profile's "GetNezumi02", at once
        EXPECT_NE(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
        tapBack();
        driver->stepSeconds(0.5);
        EXPECT_EQ(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
    }

    // From the start to the village's notice ending over the throne room.
    void startInTheThroneRoom() {
        ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds)) << "the stage title never ended";
        EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage3-first-talk"); }), 0);  // "t001"
        ASSERT_NE(stage->getChildByTag(GamePlay::kNewLocationTag), nullptr) << "no notice of the frog village";
        driver->stepSeconds(0.5);
        testing_support::captureScreen(*driver, "stage3-new-location");
        ASSERT_TRUE(driver->stepUntil([&] { return stage->getChildByTag(GamePlay::kNewLocationTag) == nullptr; },
                                      10 * kSeconds));
        driver->stepSeconds(0.3);
    }

    // Ziru in the forest, the baker, the pawn: up to step 9, the cat in the
    // village. The throne room is still open.
    void sentToTheCat() {
        tapBack();  // out of the throne room
        ASSERT_TRUE(moveTo(kForest));
        EXPECT_EQ(talk(), nullptr) << "the forest starts a talk only at step 20";
        // The tall tree waits for the bread and step 22.
        ASSERT_TRUE(selectItem(GamePlayStage03Layer::kBag));
        ASSERT_TRUE(tapIn(kForest, Tag::ForestTree));
        EXPECT_FALSE(posted("S03PFGetTori"));
        ASSERT_TRUE(tapIn(kForest, Tag::ForestZiru));
        EXPECT_GT(finishTalk(), 0);  // "t002"
        EXPECT_EQ(step(), 4);

        ASSERT_TRUE(moveTo(kVillage));
        open(kVillage, Tag::VillageBakery);
        tapObject(0, Tag::VillageBaker);
        EXPECT_GT(finishTalk(), 0);  // "t003"
        EXPECT_EQ(step(), 7);
        tapBack();

        ASSERT_TRUE(moveTo(kCastle));
        open(kCastle, Tag::CastleThroneRoom);
        tapObject(0, Tag::CastlePawn);
        EXPECT_GT(finishTalk(), 0);  // "t004"
        EXPECT_EQ(step(), 9);
        EXPECT_TRUE(posted("S03FVCatTimeline"));
        tapBack();
    }

    // The cat, the Barn's handle and toy, the cat with the toy: step 14 and
    // the helmet.
    void catTakesTheToy() {
        ASSERT_TRUE(moveTo(kVillage));
        ASSERT_TRUE(tapIn(kVillage, Tag::VillageCat));
        EXPECT_GT(finishTalk(), 0);  // "t005"
        EXPECT_EQ(step(), 11);

        ASSERT_TRUE(moveTo(kBarn));
        open(kBarn, Tag::BarnStall);
        testing_support::captureScreen(*driver, "stage3-barn-stall");
        open(0, Tag::BarnBoxCloseUp);
        ASSERT_TRUE(driver->tapTag(Tag::BarnBox));
        driver->stepSeconds(1.0);
        ASSERT_TRUE(driver->tapTag(Tag::BarnBox));
        closeItemCloseUp();          // the handle
        tapBack();                   // the box
        open(0, Tag::BarnCupboard);  // the cupboard
        // Its socket takes nothing until the handle is selected.
        ASSERT_TRUE(driver->tapTag(Tag::BarnSocket));
        EXPECT_FALSE(posted("S03BarnSetTotte"));
        EXPECT_FALSE(showsPicture(stallPicture("cupboardOpen")));
        ASSERT_TRUE(selectItem(GamePlayStage03Layer::kHandle));
        ASSERT_TRUE(driver->tapTag(Tag::BarnSocket));
        EXPECT_TRUE(posted("S03BarnSetTotte"));
        driver->stepSeconds(1.0);
        // The stall under the close-up has its cupboard open, the toy in it.
        EXPECT_TRUE(showsPicture(stallPicture("cupboardOpen")));
        EXPECT_TRUE(showsPicture(stallPicture("cupboardToy")));
        ASSERT_TRUE(driver->tapTag(Tag::BarnSocket));
        closeItemCloseUp();  // the toy
        EXPECT_FALSE(showsPicture(stallPicture("cupboardToy")));
        EXPECT_TRUE(showsPicture(stallPicture("boxOpen")));
        tapBack();  // the cupboard
        tapBack();  // the stall

        ASSERT_TRUE(moveTo(kVillage));
        ASSERT_TRUE(selectItem(GamePlayStage03Layer::kToy));
        ASSERT_TRUE(tapIn(kVillage, Tag::VillageCat));
        EXPECT_GT(finishTalk(), 0);  // "t006"
        EXPECT_EQ(step(), 14);
        closeItemCloseUp();  // the helmet
    }

    // The pawn gets his helmet: step 16 and the wheat.
    void pawnGetsTheHelmet() {
        ASSERT_TRUE(tapIn(kVillage, Tag::VillagePawn));
        EXPECT_GT(finishTalk(), 0);  // "t007"
        EXPECT_EQ(step(), 16);
        closeItemCloseUp();  // the wheat
    }

    // The baker bakes with the wheat: step 18, the bread, and the bakery
    // closed behind the black: step 20.
    void bakerBakesTheBread() {
        open(kVillage, Tag::VillageBakery);
        ASSERT_TRUE(selectItem(GamePlayStage03Layer::kWheat));
        tapObject(0, Tag::VillageBaker);
        EXPECT_GT(finishTalk(), 0);  // "t008"
        EXPECT_EQ(step(), 18);
        closeItemCloseUp();  // the bread
        passFades();
        EXPECT_GT(finishTalk(), 0);  // "t009"
        EXPECT_EQ(step(), 20);
    }
};

TEST_F(StageThree, PlayedThroughToTheNextStage) {
    startInTheThroneRoom();
    testing_support::captureScreen(*driver, "stage3-throne-room");
    takeMouse(0, Tag::CastleMouse);  // mouse 6, in the throne room at step 1
    EXPECT_TRUE(posted("S03COKBarePawnAfterTimeline")) << "the pawn's helmet back before the cat gave it";
    sentToTheCat();

    ASSERT_TRUE(moveTo(kVillage));
    testing_support::captureScreen(*driver, "stage3-village-cat");
    takeMouse(kVillage, Tag::VillageMouse);  // mouse 3, with the cat in the village
    EXPECT_TRUE(posted("S03FVCatAfterTimeline"));
    catTakesTheToy();
    pawnGetsTheHelmet();
    bakerBakesTheBread();
    EXPECT_EQ(stage->getChildByTag(kSubRoom), nullptr) << "the bakery stays open";

    // The forest by the arrows: the bird on the tall tree.
    ASSERT_TRUE(moveTo(kForest));
    EXPECT_GT(finishTalk(), 0);  // "t010"
    EXPECT_EQ(step(), 22);
    ASSERT_TRUE(selectItem(GamePlayStage03Layer::kBread));
    ASSERT_TRUE(tapIn(kForest, Tag::ForestTree));
    EXPECT_TRUE(posted("S03PFSetPan"));
    driver->stepSeconds(1.0);
    // The bag on the bird itself, come down to the bread at the foot of the
    // tree, which takes the bag.
    ASSERT_TRUE(selectItem(GamePlayStage03Layer::kBag));
    ASSERT_TRUE(tapPicture("Image/Generated/Games/Location/PhantomForest/mainStage03/bird.png"));
    EXPECT_TRUE(posted("S03PFGetTori"));
    closeItemCloseUp();          // the bird
    EXPECT_GT(finishTalk(), 0);  // "t011"
    EXPECT_EQ(step(), 24);

    // The princess takes the bird; home to the Barn.
    ASSERT_TRUE(moveTo(kCastle));
    open(kCastle, Tag::CastleThroneRoom);
    ASSERT_TRUE(selectItem(GamePlayStage03Layer::kBird));
    tapObject(0, Tag::CastlePrincess);
    EXPECT_GT(finishTalk(), 0);  // "t012"
    EXPECT_EQ(step(), 26);
    passFades();
    EXPECT_EQ(stage->getLocationTag(), kBarn);
    EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage3-home-again"); }), 0);  // "t013"
    EXPECT_TRUE(posted("S03BarnAfterTimeline"));
    // Home, the box and the cupboard stand as they were left.
    EXPECT_TRUE(showsPicture(stallPicture("boxOpen")));
    EXPECT_TRUE(showsPicture(stallPicture("cupboardOpen")));
    EXPECT_EQ(step(), 30);
    EXPECT_GT(finishTalk(), 0);  // "t014"

    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    testing_support::captureScreen(*driver, "stage3-stage-clear");
    EXPECT_TRUE(saved("GameCollection3OpenKey"));
    EXPECT_TRUE(saved("GameCollection6OpenKey"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1), 2);
    // Every item the stage gave went where it was needed.
    auto* data = common::DataManager::getInstance();
    for (int column = 1; column <= common::DataManager::kHeaderColumnCount; ++column) {
        EXPECT_EQ(data->getKeyTag(column), common::DataManager::kEmptyKeyTag) << column;
    }

    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage4OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(data->getGamePlayStage(), 4);
    expectNoErrorLogged();
}

// The pawn is bareheaded from the stage's start (the cat took his helmet
// before it began) until he has the helmet back, in the throne room and in
// his talks' picture; with it back he leaves the village, whatever the
// talk's picture did to his figure, and stays out of the throne room too.
TEST_F(StageThree, ThePawnIsBareheadedWhileTheCatHasHisHelmet) {
    const std::string bareAtHome = "Image/Generated/Games/Location/CastleOfKing/sub001Stage03/pawnBare.png";
    const std::string helmetedAtHome = "Image/Generated/Games/Location/CastleOfKing/sub001Stage03/pawn.png";
    const std::string bareInVillage = "Image/Generated/Games/Location/FrogVillage/mainStage03/pawn.png";
    startInTheThroneRoom();
    EXPECT_TRUE(showsPicture(bareAtHome)) << "the helmet he has lost on his head";
    EXPECT_FALSE(showsPicture(helmetedAtHome));
    sentToTheCat();
    EXPECT_TRUE(driver->log().contains("Character::setAnime[Anime002]")) << "t004's picture wears the helmet";

    open(kCastle, Tag::CastleThroneRoom);
    EXPECT_TRUE(showsPicture(bareAtHome));
    EXPECT_FALSE(showsPicture(helmetedAtHome));
    driver->log().clear();
    tapObject(0, Tag::CastlePawn);
    EXPECT_GT(finishTalk([&] { EXPECT_FALSE(showsPicture(bareAtHome)) << "two pawns at once"; }),
              0);  // "CastleOfKingPawn02"
    EXPECT_TRUE(driver->log().contains("Character::setAnime[Anime002]"));
    EXPECT_TRUE(showsPicture(bareAtHome));
    tapBack();

    catTakesTheToy();
    EXPECT_TRUE(showsPicture(bareInVillage));
    pawnGetsTheHelmet();
    driver->stepSeconds(0.5);
    EXPECT_FALSE(showsPicture(bareInVillage)) << "the pawn stays after the helmet is back";

    // Off with the wheat, he is not home until the bread is given away: the
    // throne room must not show a pawn who answers no tap.
    ASSERT_TRUE(moveTo(kCastle));
    open(kCastle, Tag::CastleThroneRoom);
    EXPECT_FALSE(showsPicture(helmetedAtHome)) << "the pawn home at step 16";
    EXPECT_FALSE(showsPicture(bareAtHome));
}

// Entered again with the save as it was left, the places show the mice
// already found as gone, and only stage 3's places replay.
TEST_F(StageThree, EnteredAgainPartWayTheMiceFoundStayGone) {
    // A first entry: the throne room as it first looks, the village too.
    EXPECT_EQ(ranOn(openRoom<CastleOfKing::CastleOfKingSub01Layer>()->getSubLayer()),
              std::vector<std::string>{"BarePawnTimeline"});
    EXPECT_TRUE(ranOn(placeRoot(kVillage)).empty());

    startInTheThroneRoom();
    takeMouse(0, Tag::CastleMouse);
    tapBack();
    ASSERT_TRUE(moveTo(kVillage));
    takeMouse(kVillage, Tag::VillageMouse);  // nobody else in the village yet
    EXPECT_TRUE(posted("S03FVAfterTimeline"));
    ASSERT_TRUE(moveTo(kForest));
    ASSERT_TRUE(tapIn(kForest, Tag::ForestZiru));
    EXPECT_GT(finishTalk(), 0);
    ASSERT_EQ(step(), 4);

    // Mice of other stages' places found too: only stage 3's own places
    // replay here.
    auto* data = common::DataManager::getInstance();
    for (int mouse : {2, 5, 7}) data->setCollectionFlag(mouse, true);
    driver->events().clear();
    enterStage();

    auto* throneRoom = openRoom<CastleOfKing::CastleOfKingSub01Layer>();
    ASSERT_NE(throneRoom, nullptr);
    struct Replay {
        const char* what;
        const engine::Node* root;
        std::vector<std::string> ran;
    };
    const Replay replays[] = {
        {"throne room", throneRoom->getSubLayer(), {"BarePawnAfterTimeline"}},
        {"frog village", placeRoot(kVillage), {"AfterTimeline"}},
        {"king's castle", placeRoot(kCastle), {}},
        {"phantom forest", placeRoot(kForest), {}},
        {"Barn", placeRoot(kBarn), {}},
    };
    for (const Replay& replay : replays) {
        SCOPED_TRACE(replay.what);
        ASSERT_NE(replay.root, nullptr);
        EXPECT_EQ(ranOn(replay.root), replay.ran);
    }

    // The script starts over; the mice found are not there to tap.
    ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds));
    EXPECT_GT(finishTalk(), 0);
    ASSERT_TRUE(
        driver->stepUntil([&] { return stage->getChildByTag(GamePlay::kNewLocationTag) == nullptr; }, 10 * kSeconds));
    EXPECT_EQ(driver->findMenuItem(Tag::CastleMouse), nullptr);
    tapBack();
    ASSERT_TRUE(moveTo(kVillage));
    EXPECT_FALSE(tapIn(kVillage, Tag::VillageMouse));
    EXPECT_TRUE(tapIn(kVillage, Tag::VillageBakery)) << "the village's other objects stay";
}

// The throne room closed before the notice ends: the castle's music still
// comes, and the missing room is logged instead of used.
TEST_F(StageThree, TheNoticeEndsWithoutTheThroneRoom) {
    ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds));
    auto* throneRoom = openRoom<CastleOfKing::CastleOfKingSub01Layer>();
    ASSERT_NE(throneRoom, nullptr);
    throneRoom->hide();
    EXPECT_GT(finishTalk(), 0);
    driver->audio().clear();
    ASSERT_TRUE(
        driver->stepUntil([&] { return stage->getChildByTag(GamePlay::kNewLocationTag) == nullptr; }, 10 * kSeconds));
    EXPECT_TRUE(driver->log().contains("GamePlayStage03Layer::callBackLayerAnime: no child with tag 10; skipped"));
    EXPECT_TRUE(driver->audio().playedMusic("CastleOfKing/ousama.mp3"));
}

// Between the helmet and the bread the pawn is out of the throne room, and
// the throne room's mouse leaves it in that state. Then the bakery is not
// where the script looks for it when the baker keeps the player in and
// when the bread has been handed over: the script logs it and goes on.
TEST_F(StageThree, TheBakeryOutOfPlaceDoesNotStopTheScript) {
    startInTheThroneRoom();
    sentToTheCat();
    catTakesTheToy();
    ASSERT_TRUE(moveTo(kCastle));
    open(kCastle, Tag::CastleThroneRoom);
    auto* throneRoom = openRoom<CastleOfKing::CastleOfKingSub01Layer>();
    ASSERT_NE(throneRoom, nullptr);
    EXPECT_EQ(ranOn(throneRoom->getSubLayer()).back(), "NonePawnTimeline");
    takeMouse(0, Tag::CastleMouse);
    EXPECT_TRUE(posted("S03COKNonePawnAfterTimeline"));
    tapBack();
    ASSERT_TRUE(moveTo(kVillage));
    takeMouse(kVillage, Tag::VillageMouse);  // with the pawn in the village
    EXPECT_TRUE(posted("S03FVPawnAfterTimeline"));
    pawnGetsTheHelmet();

    open(kVillage, Tag::VillageBakery);
    auto* bakery = openRoom<FrogVillage::FrogVillageSub01Layer>();
    ASSERT_NE(bakery, nullptr);
    bakery->setTag(GamePlay::kNoTag);
    ASSERT_TRUE(selectItem(GamePlayStage03Layer::kWheat));
    tapObject(0, Tag::VillageBaker);
    EXPECT_TRUE(driver->log().contains("GamePlayStage03Layer::tapBaker: no child with tag 10; skipped"));
    EXPECT_GT(finishTalk(), 0);  // "t008"
    EXPECT_EQ(step(), 18);
    closeItemCloseUp();
    passFades();
    EXPECT_TRUE(driver->log().contains("GamePlayStage03Layer::callBackFadeInLayer: no child with tag 10; skipped"));
    EXPECT_GT(finishTalk(), 0);  // "t009"
    EXPECT_EQ(step(), 20);
}

}  // namespace

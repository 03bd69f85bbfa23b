// Stage 4 played as a player would, through real taps: the mayor's letter,
// mouse 4 in the bakery, the Barn's puzzle box solved piece by piece, the
// photo for Edy, three papers burnt with the match, and the map back to the
// mayor; a stage entered again part-way; the puzzle box reopened in each of
// its states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopup03Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage04Layer.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "GameTestNames.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"

namespace {

using Barn::BarnSubPopup03Layer;
using GamePlay::GamePlayStage04Layer;
using testing_support::findNode;

using testing_support::kBarn;
using testing_support::kCastle;
using testing_support::kForest;
using testing_support::kSubRoom;
using testing_support::kVillage;
constexpr int kPuzzleTag = 12;

class StageFour : public testing_support::StagePlaythrough<GamePlayStage04Layer> {
protected:
    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(4);
    }

    int step() const { return stage->getStep(); }
    bool posted(const std::string& name) const { return driver->events().posted(name); }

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
    BarnSubPopup03Layer* puzzle() const { return dynamic_cast<BarnSubPopup03Layer*>(stage->getChildByTag(kPuzzleTag)); }

    void tapObject(int location, int tag) {
        ASSERT_TRUE(location == 0 ? driver->tapTag(tag) : tapInPlace(location, tag)) << tag;
    }
    void open(int location, int tag) {
        tapObject(location, tag);
        driver->stepSeconds(0.8);
    }
    // The stage's objects by the names the game gives their tags.
    using Tag = GamePlay::Stage04Tag;
    void tapObject(int location, Tag tag) { tapObject(location, static_cast<int>(tag)); }
    void open(int location, Tag tag) { open(location, static_cast<int>(tag)); }
    bool tapIn(int location, Tag tag) { return tapInPlace(location, static_cast<int>(tag)); }
    void firstTalk() {
        ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds)) << "the stage title never ended";
        EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage4-first-talk"); }), 0);  // "t001"
    }

    // Mouse 4 in the bakery: its line, its profile, out of the bakery.
    void takeMouseInBakery() {
        ASSERT_TRUE(moveTo(kVillage));
        open(kVillage, Tag::VillageBakery);
        testing_support::captureScreen(*driver, "stage4-bakery");
        tapObject(0, Tag::VillageMouse);
        EXPECT_TRUE(posted("S04FVSubAfterTimeline"));
        EXPECT_GT(finishTalk(), 0);  // "GetNezumi01"
        EXPECT_GT(finishTalk(), 0);  // the profile's line
        EXPECT_NE(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
        tapBack();
        driver->stepSeconds(0.5);
        tapBack();  // the bakery
    }

    // The mayor's letter for Edy: step 4.
    void mayorGivesTheLetter() {
        ASSERT_TRUE(moveTo(kVillage));
        ASSERT_TRUE(tapIn(kVillage, Tag::VillageMayor));
        EXPECT_GT(finishTalk(), 0);  // "t002"
        EXPECT_EQ(step(), 4);
        closeItemCloseUp();  // the letter
    }

    // The puzzle box from the stall's cupboard, opened.
    BarnSubPopup03Layer* openPuzzleBox() {
        open(0, Tag::BarnCupboard);
        open(0, Tag::BarnPuzzleBox);
        return puzzle();
    }

    // Every piece turned upright through its own taps; the box's taps back
    // on once it has opened. Returns the taps made.
    int solvePuzzle() {
        int taps = 0;
        for (int piece = 1; piece <= 16; ++piece) {
            const int turns = BarnSubPopup03Layer::kStartTurns[static_cast<std::size_t>(piece - 1)];
            for (int tap = turns; tap != 0 && tap < 4; ++tap) {
                EXPECT_TRUE(driver->tapTag(BarnSubPopup03Layer::kFirstPieceTag + piece - 1)) << piece;
                ++taps;
            }
        }
        driver->stepSeconds(1.5);
        return taps;
    }
};

TEST_F(StageFour, PlayedThroughToTheNextStage) {
    firstTalk();
    EXPECT_EQ(stage->getLocationTag(), kCastle);
    takeMouseInBakery();
    mayorGivesTheLetter();

    // Edy in the stall takes the letter.
    ASSERT_TRUE(moveTo(kBarn));
    open(kBarn, Tag::BarnStall);
    testing_support::captureScreen(*driver, "stage4-stall");
    tapObject(0, Tag::BarnEdy);
    EXPECT_GT(finishTalk(), 0);  // "t003"
    EXPECT_EQ(step(), 7);

    // The puzzle box: 32 taps open it; the photo and the match inside.
    BarnSubPopup03Layer* box = openPuzzleBox();
    ASSERT_NE(box, nullptr);
    testing_support::captureScreen(*driver, "stage4-puzzle-box");
    EXPECT_EQ(solvePuzzle(), 32);
    EXPECT_TRUE(box->isSolved());
    testing_support::captureScreen(*driver, "stage4-puzzle-box-open");
    tapObject(0, BarnSubPopup03Layer::kPhotoTag);
    closeItemCloseUp();
    tapObject(0, BarnSubPopup03Layer::kMatchTag);
    closeItemCloseUp();
    tapBack();  // the puzzle box
    tapBack();  // the cupboard

    // Edy without the photo selected shows the papers; the papers without
    // the match, or before step 9, only get his line.
    tapObject(0, Tag::BarnEdy);
    driver->stepSeconds(0.8);
    ASSERT_NE(dynamic_cast<Barn::BarnSubPopup04Layer*>(stage->getChildByTag(11)), nullptr);
    EXPECT_EQ(step(), 7);
    ASSERT_TRUE(selectItem(GamePlayStage04Layer::kMatch));
    tapObject(0, Tag::BarnPapers);
    EXPECT_GT(finishTalk(), 0);  // "BarnEdy01"
    EXPECT_EQ(stage->getPaperCount(), 0);
    tapBack();

    ASSERT_TRUE(selectItem(GamePlayStage04Layer::kPhoto));
    tapObject(0, Tag::BarnEdy);
    EXPECT_GT(finishTalk(), 0);  // "t004"
    EXPECT_EQ(step(), 9);

    // Three papers burnt with the match; the third burning moves on.
    open(0, Tag::BarnEdy);
    tapObject(0, Tag::BarnPapers);
    EXPECT_GT(finishTalk(), 0);  // "BarnEdy01": no match selected
    ASSERT_TRUE(selectItem(GamePlayStage04Layer::kMatch));
    for (const char* burn : {"S04BarnTapPaper01", "S04BarnTapPaper02", "S04BarnTapPaper03"}) {
        tapObject(0, Tag::BarnPapers);
        EXPECT_TRUE(posted(burn));
        if (stage->getPaperCount() < 3) {
            driver->stepSeconds(1.0);
            EXPECT_EQ(step(), 9) << "moved on before the third paper";
        }
    }
    testing_support::captureScreen(*driver, "stage4-papers");
    EXPECT_GT(finishTalk(), 0);  // "t005"
    EXPECT_EQ(step(), 11);
    closeItemCloseUp();  // the map
    tapBack();           // the stall

    // The map to the mayor.
    ASSERT_TRUE(moveTo(kVillage));
    ASSERT_TRUE(selectItem(GamePlayStage04Layer::kMap));
    ASSERT_TRUE(tapIn(kVillage, Tag::VillageMayor));
    EXPECT_GT(finishTalk(), 0);  // "t006"
    EXPECT_EQ(step(), 14);

    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    testing_support::captureScreen(*driver, "stage4-stage-clear");
    EXPECT_TRUE(saved("GameCollection4OpenKey"));
    auto* data = common::DataManager::getInstance();
    std::vector<int> kept;
    for (int column = 1; column <= common::DataManager::kHeaderColumnCount; ++column) {
        if (data->getKeyTag(column) != common::DataManager::kEmptyKeyTag) kept.push_back(data->getKeyTag(column));
    }
    EXPECT_EQ(kept, (std::vector<int>{1, GamePlayStage04Layer::kMatch}));
    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage5OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(data->getGamePlayStage(), 5);
    expectNoErrorLogged();
}

// Entered again with the save as left: no place's main file replays in this
// stage; the bakery opens without its mouse once it is found.
TEST_F(StageFour, EnteredAgainPartWayTheBakeryMouseStaysGone) {
    firstTalk();
    takeMouseInBakery();
    mayorGivesTheLetter();

    auto* data = common::DataManager::getInstance();
    for (int mouse = 1; mouse <= 7; ++mouse) data->setCollectionFlag(mouse, true);
    driver->events().clear();
    enterStage();
    for (int location : {kBarn, kForest, kCastle, kVillage}) {
        SCOPED_TRACE(location);
        ASSERT_NE(placeRoot(location), nullptr);
        EXPECT_TRUE(ranOn(placeRoot(location)).empty());
    }

    firstTalk();
    ASSERT_TRUE(moveTo(kVillage));
    open(kVillage, Tag::VillageBakery);
    auto* bakery = dynamic_cast<FrogVillage::FrogVillageSub01Layer*>(stage->getChildByTag(kSubRoom));
    ASSERT_NE(bakery, nullptr);
    EXPECT_EQ(ranOn(bakery->getSubLayer()), std::vector<std::string>{"AfterTimeline"});
    EXPECT_EQ(driver->findMenuItem(21), nullptr);
    EXPECT_NE(driver->findMenuItem(20), nullptr) << "the baker stays";
    tapBack();

    // Back at step 1, Edy is not yet in the stall.
    ASSERT_TRUE(moveTo(kBarn));
    open(kBarn, Tag::BarnStall);
    EXPECT_EQ(driver->findMenuItem(24), nullptr);
}

// The puzzle box keeps nothing when closed: opened again it shows what the
// script recorded, whatever was taken, and in every state after the puzzle
// the box itself stands open, its lid up, emptied or not.
TEST_F(StageFour, ThePuzzleBoxReopensAsTheScriptLeftIt) {
    const std::string folder = "Image/Generated/Games/Location/Barn/sub001Stage04Popup03/";
    const std::string shutBox = folder + "boxBody.png";
    const std::string openBox = folder + "boxOpen.png";
    firstTalk();
    ASSERT_TRUE(moveTo(kBarn));
    open(kBarn, Tag::BarnStall);
    ASSERT_NE(openPuzzleBox(), nullptr);
    EXPECT_TRUE(showsPicture(shutBox));
    EXPECT_FALSE(showsPicture(openBox));
    EXPECT_EQ(solvePuzzle(), 32);
    EXPECT_TRUE(showsPicture(openBox));
    EXPECT_FALSE(showsPicture(shutBox));

    struct Reopen {
        int take;  // 0: nothing more
        const char* state;
    };
    const Reopen reopens[] = {
        {0, "OpenBoxAfter"},
        {BarnSubPopup03Layer::kMatchTag, "GetMatch"},
        {BarnSubPopup03Layer::kPhotoTag, "AfterTimeline"},
    };
    for (const Reopen& reopen : reopens) {
        SCOPED_TRACE(reopen.state);
        if (reopen.take != 0) {
            tapObject(0, reopen.take);
            closeItemCloseUp();
        }
        tapBack();  // the puzzle box
        driver->stepSeconds(0.5);
        ASSERT_EQ(puzzle(), nullptr);
        driver->events().clear();
        open(0, Tag::BarnPuzzleBox);
        ASSERT_NE(puzzle(), nullptr);
        EXPECT_EQ(ranOn(puzzle()->getPuzzle()), std::vector<std::string>{reopen.state});
        EXPECT_TRUE(showsPicture(openBox));
        EXPECT_FALSE(showsPicture(shutBox));
    }
    EXPECT_EQ(driver->findMenuItem(BarnSubPopup03Layer::kMatchTag), nullptr);
    EXPECT_EQ(driver->findMenuItem(BarnSubPopup03Layer::kPhotoTag), nullptr);
}

// Solved, the puzzle box stands open on the cupboard's shelf: behind the
// puzzle at once, and each time the cupboard is opened again.
TEST_F(StageFour, TheSolvedPuzzleBoxStandsOpenInTheCupboard) {
    const std::string openBox = "Image/Generated/Games/Location/Barn/sub001Stage04Popup02/puzzleBoxOpen.png";
    firstTalk();
    ASSERT_TRUE(moveTo(kBarn));
    open(kBarn, Tag::BarnStall);
    ASSERT_NE(openPuzzleBox(), nullptr);
    EXPECT_FALSE(showsPicture(openBox));
    EXPECT_EQ(solvePuzzle(), 32);
    tapBack();  // the puzzle box
    driver->stepSeconds(0.5);
    EXPECT_TRUE(showsPicture(openBox));

    tapBack();  // the cupboard
    driver->stepSeconds(0.5);
    open(0, Tag::BarnCupboard);
    EXPECT_TRUE(showsPicture(openBox));
    // The box still answers taps under its open look.
    open(0, Tag::BarnPuzzleBox);
    EXPECT_NE(puzzle(), nullptr);
}

// The stall's box starts the stage shut, as the story has it each stage;
// once its lid is opened up close, the stall shows it open, on every visit.
TEST_F(StageFour, TheStallsBoxLooksOpenOnceItsLidIs) {
    const std::string openBox = "Image/Generated/Games/Location/Barn/sub001Stage04/boxOpen.png";
    firstTalk();
    ASSERT_TRUE(moveTo(kBarn));
    open(kBarn, Tag::BarnStall);
    EXPECT_FALSE(showsPicture(openBox));
    open(0, Tag::BarnBoxCloseUp);
    tapObject(0, Tag::BarnBox);
    EXPECT_TRUE(posted("S04BarnTapFuta"));
    tapBack();  // the box
    driver->stepSeconds(0.5);
    EXPECT_TRUE(showsPicture(openBox));
    tapBack();  // the stall
    driver->stepSeconds(0.5);
    open(kBarn, Tag::BarnStall);
    EXPECT_TRUE(showsPicture(openBox));
}

// Only the third burnt paper's report moves the stage on; reports before
// it, or from elsewhere, leave it at step 9. The papers missing when the
// third report comes are logged, and the talk still comes.
TEST_F(StageFour, TheThirdBurningMovesOnEvenWithoutThePapers) {
    firstTalk();
    mayorGivesTheLetter();
    ASSERT_TRUE(moveTo(kBarn));
    open(kBarn, Tag::BarnStall);
    tapObject(0, Tag::BarnEdy);
    EXPECT_GT(finishTalk(), 0);
    ASSERT_NE(openPuzzleBox(), nullptr);
    solvePuzzle();
    tapObject(0, BarnSubPopup03Layer::kPhotoTag);
    closeItemCloseUp();
    tapObject(0, BarnSubPopup03Layer::kMatchTag);
    closeItemCloseUp();
    tapBack();
    tapBack();
    ASSERT_TRUE(selectItem(GamePlayStage04Layer::kPhoto));
    tapObject(0, Tag::BarnEdy);
    EXPECT_GT(finishTalk(), 0);
    ASSERT_EQ(step(), 9);

    open(0, Tag::BarnEdy);
    ASSERT_TRUE(selectItem(GamePlayStage04Layer::kMatch));
    tapObject(0, Tag::BarnPapers);
    tapObject(0, Tag::BarnPapers);
    driver->stepSeconds(1.5);
    stage->callBackLayerAnime(kBarn, 11);
    EXPECT_EQ(step(), 9);
    tapObject(0, Tag::BarnPapers);
    stage->getChildByTag(11)->setTag(GamePlay::kNoTag);
    driver->stepSeconds(1.5);
    EXPECT_TRUE(driver->log().contains("GamePlayStage04Layer::callBackLayerAnime: no child with tag 11; skipped"));
    EXPECT_GT(finishTalk(), 0);  // "t005"
    EXPECT_EQ(step(), 11);
}

}  // namespace

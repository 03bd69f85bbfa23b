// Stage 5 played as a player would, through real taps: the mouse, the
// hollow tree and the four stumps of the deep forest, the notice of the
// witch's castle, the ladder and the candles, the levers and the picture
// matching, on to the stage-clear scene; the end reached with a player's
// stray taps (Back, the arrows, Home) as the last snake comes out; the
// stumps left untouched while the deep forest is not open; and a stage
// entered again once its mouse is found.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/COWLeverGimmick.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchPopup02Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayStage05Layer.h"
#include "GameAnswers.h"
#include "GameTestNames.h"
#include "engine/core/UserDefault.h"
#include "engine/text/Label.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"

namespace {

using CastleOfWitch::CastleOfWitchPopup02Layer;
using CastleOfWitch::COWLeverGimmick;
using GamePlay::GamePlayStage05Layer;
using testing_support::findNode;

using testing_support::kBarn;
using testing_support::kForest;
using testing_support::kSubRoom;
using testing_support::kWitch;
constexpr int kStumpCloseUp = 12;
constexpr int kStumpThing = 1;

class StageFive : public testing_support::StagePlaythrough<GamePlayStage05Layer> {
protected:
    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(5);
    }

    int step() const { return stage->getStep(); }
    bool posted(const std::string& name) const { return driver->events().posted(name); }

    void tapObject(int location, int tag) {
        ASSERT_TRUE(location == 0 ? driver->tapTag(tag) : tapInPlace(location, tag)) << tag;
    }
    void open(int location, int tag) {
        tapObject(location, tag);
        driver->stepSeconds(0.8);
    }
    // The stage's objects by the names the game gives their tags.
    using Tag = GamePlay::Stage05Tag;
    void tapObject(int location, Tag tag) { tapObject(location, static_cast<int>(tag)); }
    void open(int location, Tag tag) { open(location, static_cast<int>(tag)); }
    void firstTalk() {
        ASSERT_TRUE(driver->stepUntil([&] { return step() == 1; }, 5 * kSeconds)) << "the stage title never ended";
        EXPECT_GT(finishTalk(), 0);  // "t001"
    }

    // A stump's close-up opened from the deep forest; its thing tapped that
    // many times, then left open.
    PhantomForest::PFSubPopup01Layer* openStump(int stump, int taps) {
        open(0, 19 + stump);
        auto* closeUp = dynamic_cast<PhantomForest::PFSubPopup01Layer*>(stage->getChildByTag(kStumpCloseUp));
        if (closeUp == nullptr) return nullptr;
        for (int tap = 0; tap < taps; ++tap) {
            EXPECT_TRUE(tapUnder(closeUp, kStumpThing));
            driver->stepSeconds(0.5);
        }
        return closeUp;
    }
    static int tapsToTarget(int stump) { return answers::forestTargets.at(stump - 1) - 1; }
    // The caption under a stump: it asks for a tap only while a tap moves
    // the thing on it.
    static std::string captionOf(PhantomForest::PFSubPopup01Layer* closeUp) {
        auto* caption = dynamic_cast<engine::Label*>(
            closeUp->getNode()->getChildByTag(PhantomForest::PFSubPopup01Layer::kCaptionTag));
        return caption != nullptr ? caption->getString() : "(no caption)";
    }
    static bool asksForATap(PhantomForest::PFSubPopup01Layer* closeUp) {
        return captionOf(closeUp).starts_with("Tap the ");
    }

    // From the start to step 9: a stump looked at ("t002"), the hollow tree
    // opened by Ziru ("t003", "t004"). The deep forest stays open.
    void openTheHollow() {
        firstTalk();
        open(kForest, Tag::ForestDeep);
        auto* stump = openStump(1, 0);
        ASSERT_NE(stump, nullptr);
        EXPECT_GT(finishTalk(), 0);  // "t002"
        EXPECT_EQ(step(), 4);
        EXPECT_TRUE(tapUnder(stump, kStumpThing));
        EXPECT_EQ(stage->getStumpPosition(1), 1) << "the stumps turn only once the hollow is open";
        EXPECT_FALSE(asksForATap(stump)) << captionOf(stump);
        EXPECT_NE(captionOf(stump), "(no caption)");
        tapBack();
        open(0, Tag::ForestHollowTree);
        tapObject(0, Tag::ForestZiru);
        EXPECT_GT(finishTalk(), 0);  // "t003"
        EXPECT_TRUE(posted("S05PFtapUro"));
        EXPECT_GT(finishTalk(), 0);  // "t004"
        EXPECT_EQ(step(), 9);
        testing_support::captureScreen(*driver, "stage5-hollow-carving");
        tapBack();
    }

    // Every stump turned to the carving's spot; the last close-up is left
    // open.
    void turnStumps() {
        for (int stump = 1; stump <= GamePlayStage05Layer::kStumps; ++stump) {
            auto* closeUp = openStump(stump, tapsToTarget(stump));
            ASSERT_NE(closeUp, nullptr);
            EXPECT_TRUE(asksForATap(closeUp)) << captionOf(closeUp);
            EXPECT_EQ(stage->getStumpPosition(stump), answers::forestTargets.at(stump - 1));
            if (stump < GamePlayStage05Layer::kStumps) tapBack();
        }
    }

    // The last stump's close-up closed: the gate opens ("t005"), the notice
    // of the witch's castle, and the hall behind the black ("t006").
    void openTheGate() {
        tapBack();
        EXPECT_TRUE(posted("S05PFOpenGimic"));
        EXPECT_FALSE(stage->getTouchFlag());
        EXPECT_GT(finishTalk(), 0);  // "t005", once the gate has opened
        EXPECT_EQ(step(), 11);
        ASSERT_TRUE(driver->stepUntil([&] { return step() == 14; }, 15 * kSeconds));
        EXPECT_EQ(stage->getLocationTag(), kWitch);
        EXPECT_EQ(stage->getChildByTag(kSubRoom), nullptr) << "the deep forest stays open";
        EXPECT_GT(finishTalk(), 0);  // "t006"
    }

    // The ladder fetched from the Barn, back in the witch's hall.
    void fetchTheLadder() {
        ASSERT_TRUE(moveTo(kBarn));
        tapObject(kBarn, Tag::BarnLadder);
        closeItemCloseUp();
        EXPECT_TRUE(posted("S05BarnAfterTimeline"));
        ASSERT_TRUE(moveTo(kWitch));
    }

    // An item chosen in the header, then used on a place of the hall.
    void use(int item, int place) {
        ASSERT_TRUE(selectItem(item));
        tapObject(kWitch, place);
        driver->stepSeconds(0.5);
    }

    // The levers pulled in their order: the first snake.
    void pullTheLevers() {
        open(kWitch, Tag::WitchLevers);
        for (int lever : COWLeverGimmick::kRightOrder) {
            ASSERT_TRUE(driver->tapTag(lever)) << lever;
            driver->stepSeconds(0.4);
        }
        driver->stepSeconds(1.5);
        EXPECT_TRUE(posted("S05COWTopSnakeVisible01"));
        EXPECT_EQ(stage->getChildByTag(kSubRoom), nullptr);
    }

    // Every picture turned to the moon; the close-up reports half a second
    // after the last tap.
    void matchThePictures() {
        open(kWitch, Tag::WitchPictures);
        testing_support::captureScreen(*driver, "stage5-pictures");
        for (int tile = 1; tile <= 16; ++tile) {
            const int start = CastleOfWitchPopup02Layer::kStartPictures.at(tile - 1);
            const int taps = (CastleOfWitchPopup02Layer::kMatchedPicture - start + 4) % 4;
            for (int tap = 0; tap < taps; ++tap) {
                ASSERT_TRUE(driver->tapTag(CastleOfWitchPopup02Layer::kFirstTileTag + tile - 1)) << tile;
                driver->step(6);
            }
        }
    }
};

TEST_F(StageFive, PlayedThroughToTheNextStage) {
    openTheHollow();
    // Out of the deep forest for the mouse, and back.
    tapBack();
    tapObject(kForest, Tag::ForestMouse);
    EXPECT_GT(finishTalk(), 0);  // "GetNezumi01"
    EXPECT_GT(finishTalk(), 0);  // the profile's line
    EXPECT_NE(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
    tapBack();
    EXPECT_TRUE(posted("S05PFAfterTimeline"));
    open(kForest, Tag::ForestDeep);

    turnStumps();
    testing_support::captureScreen(*driver, "stage5-stump");
    EXPECT_FALSE(posted("S05PFOpenGimic")) << "noticed while the close-up is still open";
    openTheGate();
    testing_support::captureScreen(*driver, "stage5-witch-hall");

    // The ladder from the Barn, under the left candle, lit, taken down lit,
    // then under the right one.
    fetchTheLadder();
    use(GamePlayStage05Layer::kLadder, 2);
    EXPECT_TRUE(posted("S05COWSetHashigoL"));
    use(GamePlayStage05Layer::kMatch, 2);
    EXPECT_TRUE(posted("S05COWCandleIgnitionL"));
    tapObject(kWitch, Tag::WitchLeftLadder);
    EXPECT_TRUE(posted("S05COWIgnitionHashigoGetL"));
    driver->stepSeconds(0.5);
    ASSERT_TRUE(selectItem(GamePlayStage05Layer::kLadder));
    tapObject(kWitch, Tag::WitchUnderLeftCandle);
    EXPECT_TRUE(posted("S05COWSetHashigoIgnitionL")) << "the candle stays lit";
    tapObject(kWitch, Tag::WitchLeftLadder);
    driver->stepSeconds(0.5);
    use(GamePlayStage05Layer::kLadder, 3);
    EXPECT_TRUE(posted("S05COWSetHashigoR"));
    use(GamePlayStage05Layer::kMatch, 3);
    EXPECT_TRUE(posted("S05COWCandleIgnitionR"));

    // The levers in their order, then the pictures all turned to the moon.
    pullTheLevers();
    matchThePictures();
    driver->stepSeconds(1.0);
    EXPECT_TRUE(posted("S05COWBottomSnakeVisible02"));
    EXPECT_FALSE(stage->getTouchFlag());
    EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage5-snakes"); }), 0);  // "t007"
    EXPECT_EQ(step(), 16);

    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    testing_support::captureScreen(*driver, "stage5-stage-clear");
    EXPECT_TRUE(saved("GameCollection7OpenKey"));
    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage6OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(common::DataManager::getInstance()->getGamePlayStage(), 6);
    expectNoErrorLogged();
}

// The last snake out, a player keeps tapping: Back while the matched
// pictures wait to report, then, once they have closed themselves, where the
// footer's left arrow was and Home. The stage keeps the player in the witch's
// hall, where its ending comes: the last talk, then the stage clear.
TEST_F(StageFive, TheLastSnakeKeepsThePlayerInTheHallForTheEnding) {
    ASSERT_NO_FATAL_FAILURE(openTheHollow());
    ASSERT_NO_FATAL_FAILURE(turnStumps());
    ASSERT_NO_FATAL_FAILURE(openTheGate());
    ASSERT_NO_FATAL_FAILURE(fetchTheLadder());
    use(GamePlayStage05Layer::kLadder, 2);
    use(GamePlayStage05Layer::kMatch, 2);
    tapObject(kWitch, Tag::WitchLeftLadder);
    driver->stepSeconds(0.5);
    use(GamePlayStage05Layer::kLadder, 3);
    use(GamePlayStage05Layer::kMatch, 3);
    ASSERT_NO_FATAL_FAILURE(pullTheLevers());
    ASSERT_NO_FATAL_FAILURE(matchThePictures());

    tapBack();
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getChildByTag(kSubRoom) == nullptr; }, kSeconds));
    EXPECT_TRUE(posted("S05COWBottomSnakeVisible02")) << "the matched pictures were thrown away";
    EXPECT_FALSE(stage->getFooter()->isVisible());
    ASSERT_EQ(talk(), nullptr) << "the snakes are still coming out";
    testing_support::captureScreen(*driver, "stage5-last-snake");
    common::CCBGameFooter* footer = stage->getFooter()->getRoot();
    ASSERT_NE(footer, nullptr);
    const engine::Vec2 left = driver->framePointOf(footer->item001);
    driver->noteNextInput("where the footer's left arrow would be");
    driver->tapAt(left.x, left.y);
    driver->step(2);
    EXPECT_EQ(stage->getLocationTag(), kWitch);
    ASSERT_TRUE(tapUnder(stage->getHeader(), common::GameHeader::kHomeTag));
    EXPECT_EQ(findNode<GamePlay::BackTopBox>(driver->runningScene()), nullptr);

    EXPECT_GT(finishTalk(), 0);  // "t007"
    EXPECT_EQ(step(), 16);
    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    EXPECT_TRUE(driver->stepUntil([&] { return saved("GameStage6OpenKey"); }, 10 * kSeconds));
}

// Each stump's thing sits on its top in the deep forest, at the corner it
// was turned to up close: the back left at first, then going round as the
// close-up turns it, and where it was left when the forest is entered again.
TEST_F(StageFive, TheDeepForestShowsEachStumpsThingWhereItWasTurned) {
    constexpr int kFirstThing = 61;
    const auto thingAt = [&](int stump) {
        const engine::Node* found = nullptr;
        std::function<void(const engine::Node*)> look = [&](const engine::Node* node) {
            for (const engine::Node* child : node->getChildren()) {
                if (found == nullptr && child->getTag() == kFirstThing + stump - 1) found = child;
                look(child);
            }
        };
        if (const engine::Node* forest = stage->getChildByTag(kSubRoom)) look(forest);
        return found != nullptr ? found->getPosition() : engine::Vec2(-1, -1);
    };
    openTheHollow();
    const engine::Vec2 backLeft = thingAt(2);
    ASSERT_NE(backLeft, engine::Vec2(-1, -1));
    const engine::Vec2 firstBackLeft = thingAt(1);

    // One turn: to the back right, level with where it was.
    openStump(2, 1);
    tapBack();
    driver->stepSeconds(0.5);
    const engine::Vec2 backRight = thingAt(2);
    EXPECT_GT(backRight.x, backLeft.x);
    EXPECT_EQ(backRight.y, backLeft.y);
    EXPECT_EQ(thingAt(1), firstBackLeft) << "the other stumps keep theirs";
    // Two more: the front left, nearer the viewer, under where it started.
    openStump(2, 2);
    tapBack();
    driver->stepSeconds(0.5);
    const engine::Vec2 frontLeft = thingAt(2);
    EXPECT_EQ(frontLeft.x, backLeft.x);
    EXPECT_LT(frontLeft.y, backLeft.y);

    tapBack();  // out of the deep forest
    driver->stepSeconds(0.5);
    open(kForest, Tag::ForestDeep);
    EXPECT_EQ(thingAt(2), frontLeft);
}

// The stumps are set right, but the deep forest is gone as the last
// close-up closes: nothing would hear the gate open, so nothing happens and
// the player keeps the touches; set right again with the forest open, the
// gate opens.
TEST_F(StageFive, StumpsAreOnlyCheckedWhileTheDeepForestIsOpen) {
    openTheHollow();
    turnStumps();
    auto* forest = dynamic_cast<PhantomForest::PhantomForestSub01Layer*>(stage->getChildByTag(kSubRoom));
    ASSERT_NE(forest, nullptr);
    forest->hide();
    tapBack();
    EXPECT_FALSE(posted("S05PFOpenGimic"));
    EXPECT_TRUE(stage->getTouchFlag());
    EXPECT_TRUE(driver->log().contains("the deep forest is not open"));

    open(kForest, Tag::ForestDeep);
    open(0, Tag::ForestStump1);
    tapBack();
    EXPECT_TRUE(posted("S05PFOpenGimic"));
    EXPECT_GT(finishTalk(), 0);  // "t005"
    EXPECT_EQ(step(), 11);
}

// Entered again once the mouse is found: the forest shows it gone as the
// script starts, and tapping where it was finds nothing.
TEST_F(StageFive, EnteredAgainTheMouseFoundStaysGone) {
    firstTalk();
    EXPECT_FALSE(posted("S05PFAfterTimeline"));
    common::DataManager::getInstance()->setCollectionFlag(GamePlayStage05Layer::kForestMouse, true);
    driver->events().clear();
    enterStage();
    firstTalk();
    EXPECT_TRUE(posted("S05PFAfterTimeline"));
    driver->events().clear();
    tapInPlace(kForest, static_cast<int>(Tag::ForestMouse));
    driver->stepSeconds(0.5);
    EXPECT_EQ(talk(), nullptr);
    EXPECT_FALSE(posted("S05PFAfterTimeline"));
}

}  // namespace

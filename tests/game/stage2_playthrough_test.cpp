// Stage 2 played as a player would, through real taps and tilts: the
// opening with its flashback, the cart tilted aside for the carrot, the
// rabbit caught at its burrow, both mice, the king's castle, and on to the
// stage-clear scene. Then the stage entered again part-way, from the save
// as it was left, and the chatter drawn from the seeded generator.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameRandom.h"
#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage02Layer.h"
#include "Classes/Views/Layer/Games/Location/FrogVillage/sFrogVillageLayer.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "GameTestNames.h"
#include "game/PlaythroughFixture.h"
#include "game/ScreenCapture.h"
#include "support/game/FindNode.h"

namespace {

using testing_support::captureScreen;
using testing_support::findNode;
using testing_support::kSeconds;
using Names = std::vector<std::string>;

using GamePlay::Stage02Tag;
using testing_support::kBarn;
using testing_support::kCastle;
using testing_support::kEmpty;
using testing_support::kForest;
using testing_support::tagOf;
// The deep forest's second stump, between the first and the fourth.
constexpr int kForestStump2 = tagOf(Stage02Tag::ForestStump1) + 1;

class StageTwo : public testing_support::StagePlaythrough<GamePlay::GamePlayStage02Layer> {
protected:
    void SetUp() override {
        StagePlaythrough::SetUp();
        startStage(2);
    }

    common::LocationLayer* location(int tag) const {
        return dynamic_cast<common::LocationLayer*>(stage->getChildByTag(tag));
    }
    // Location objects share their tags with the header's columns and the
    // footer's arrows: they are tapped where they are drawn.
    bool tapInLocation(int locationTag, int itemTag) { return tapUnder(location(locationTag), itemTag); }
    bool tapColumn(int column) { return tapUnder(stage->getHeader(), column); }
    bool tapRightArrow() { return tapUnder(stage->getFooter(), common::GameFooter::kRightTag); }
    int column(int number) const { return stage->getHeader()->getKeyItemTag(number); }

    // The three talks of the opening, each tapped through; during(n) is
    // called on the first line of talk n (1 to 3). Ends in the Barn's room
    // with touches on.
    void playOpening(const std::function<void(int)>& during = [](int) {}) {
        for (int talk = 1; talk <= 3; ++talk) {
            SCOPED_TRACE(talk);
            ASSERT_TRUE(stepUntilStep(talk, 10)) << "still at step " << stage->getStep();
            ASSERT_GT(finishTalk([&] { during(talk); }), 0);
        }
    }

    // A mouse tapped where it hides: the common talk, then at once its
    // profile typing the second text (one line each, each talk tapped
    // through on its own), closed by its back button.
    void findMouse(int locationTag, int itemTag) {
        ASSERT_TRUE(tapInLocation(locationTag, itemTag));
        EXPECT_EQ(finishTalk(), 1);  // "GetNezumi01"
        EXPECT_EQ(finishTalk(), 1);  // "GetNezumi02"
        EXPECT_EQ(lastTalkKey(), "GetNezumi02");
        ASSERT_NE(findNode<Thumbnail::nezumiLayer>(stage), nullptr);
        tapBack();
        EXPECT_EQ(findNode<Thumbnail::nezumiLayer>(stage), nullptr);
    }

    // The talk key of the last talk started.
    std::string lastTalkKey() const {
        std::string key;
        for (const std::string& line : driver->log().lines()) {
            const auto at = line.find("objectForKeyName[");
            if (at != std::string::npos) key = line.substr(at + 17, line.find(']', at) - at - 17);
        }
        return key;
    }

    // The timelines run on a location's main file since the last clear.
    Names ranOnLocation(int tag) const {
        Names names;
        const engine::Node* root = location(tag) != nullptr ? location(tag)->findRoot() : nullptr;
        for (const auto& timeline : driver->events().timelines) {
            if (timeline.ranOn(root) && timeline.found) names.push_back(timeline.name);
        }
        return names;
    }
};

TEST_F(StageTwo, PlayedThroughToTheStageClear) {
    playOpening([&](int talk) {
        if (talk == 1) captureScreen(*driver, "stage2-opening");
        if (talk == 2) {
            EXPECT_NE(findNode<FrogVillage::sFrogVillageLayer>(stage), nullptr);
            captureScreen(*driver, "stage2-flashback");
        }
    });
    EXPECT_EQ(stage->getChildByTag(GamePlay::kLocationFrogVillage), nullptr);
    EXPECT_TRUE(stage->getTouchFlag());
    EXPECT_TRUE(driver->audio().currentMusic().ends_with("Barn/naya.mp3"));

    // The cart's close-up: the carrot lies under the cart until a left tilt
    // held past the close-up's once-a-second check moves it.
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnCart));
    driver->stepSeconds(0.5);
    EXPECT_FALSE(driver->tapTag(Stage02Tag::BarnCarrot));
    driver->holdTilt(-0.8, 0, 0, 1.2);
    driver->stepSeconds(2.0);
    captureScreen(*driver, "stage2-cart-moved");
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnCarrot));
    EXPECT_GT(finishTalk(), 0);  // "BarnGetItem01"
    tapBack();                   // the carrot's close-up
    EXPECT_EQ(column(2), 3);
    tapBack();  // the cart's close-up
    tapBack();  // the room
    EXPECT_EQ(stage->getChildByTag(GamePlay::kSubRoomTag), nullptr);

    // The Barn: Edy's chatter, and mouse 2 in the hay.
    ASSERT_TRUE(tapInLocation(kBarn, tagOf(Stage02Tag::BarnEdy)));
    EXPECT_EQ(finishTalk(), 1);
    findMouse(kBarn, tagOf(Stage02Tag::BarnMouse));
    EXPECT_TRUE(saved("GameCollection2OpenKey"));

    // The room and the cart opened again come back as they were left: the
    // cart aside, the carrot gone, no tilt moves it again.
    driver->events().clear();
    ASSERT_TRUE(tapInLocation(kBarn, tagOf(Stage02Tag::BarnRoom)));
    EXPECT_TRUE(driver->events().ran("AfterTimeline"));
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnCart));
    EXPECT_TRUE(driver->events().ran("GetNinzinAfter"));
    driver->holdTilt(-0.8, 0, 0, 1.2);
    EXPECT_FALSE(driver->events().posted("S02BarnAfterTimelineNezumi"));
    EXPECT_EQ(driver->findMenuItem(Stage02Tag::BarnCarrot), nullptr);
    tapBack();
    tapBack();

    // The forest: the bush first starts a talk.
    ASSERT_TRUE(tapRightArrow());
    EXPECT_EQ(stage->getLocationTag(), kForest);
    ASSERT_TRUE(tapInLocation(kForest, tagOf(Stage02Tag::ForestBush)));
    EXPECT_EQ(stage->getStep(), 4);
    EXPECT_GT(finishTalk(), 0);  // "t002-1"

    // The deep forest plays the flashback's music; one of its stumps shows
    // its thing, which does not move in this stage; out again, the forest's
    // music is back.
    ASSERT_TRUE(tapInLocation(kForest, tagOf(Stage02Tag::ForestDeep)));
    EXPECT_TRUE(driver->audio().currentMusic().ends_with("FrogVillage/flashback.mp3"));
    ASSERT_TRUE(driver->tapTag(kForestStump2));
    auto* stump = findNode<PhantomForest::PFSubPopup01Layer>(stage);
    ASSERT_NE(stump, nullptr);
    EXPECT_EQ(stump->getCloseUpNumber(), 2);
    driver->events().clear();
    ASSERT_TRUE(tapUnder(stump, 1));
    EXPECT_FALSE(driver->events().ran("tap01"));
    tapBack();
    tapBack();
    EXPECT_TRUE(driver->audio().currentMusic().ends_with("PhantomForest/mori01.mp3"));

    // The burrow: the bag before the carrot does nothing; the carrot goes
    // down and leaves the header.
    ASSERT_TRUE(tapInLocation(kForest, tagOf(Stage02Tag::ForestBush)));
    driver->stepSeconds(0.5);
    ASSERT_TRUE(tapColumn(1));
    ASSERT_TRUE(driver->tapTag(Stage02Tag::ForestBurrow));
    EXPECT_EQ(column(1), 1);
    ASSERT_TRUE(tapColumn(2));
    ASSERT_TRUE(driver->tapTag(Stage02Tag::ForestBurrow));
    driver->stepSeconds(1.5);
    EXPECT_EQ(column(2), kEmpty);
    captureScreen(*driver, "stage2-carrot-set");
    tapBack();

    // Opened again before the rabbit is caught, it shows the carrot set;
    // then the bag, tapped on the rabbit itself, catches it: the rabbit
    // hops into the bag, which stays in the bar through the talk that says
    // so and comes back with the rabbit in it.
    driver->events().clear();
    ASSERT_TRUE(tapInLocation(kForest, tagOf(Stage02Tag::ForestBush)));
    EXPECT_TRUE(driver->events().ran("DidNotGetRabbit"));
    driver->stepSeconds(0.5);
    const std::string pathInForest = "Image/Generated/Games/Location/PhantomForest/mainStage02/wayOpen.png";
    EXPECT_FALSE(showsPicture(pathInForest));
    ASSERT_TRUE(tapColumn(1));
    ASSERT_TRUE(tapPicture("Image/Generated/Games/Location/PhantomForest/mainPopup01/rabbit.png"));
    EXPECT_EQ(stage->getStep(), 5);
    EXPECT_EQ(column(1), 1);
    // "t002-2", three lines, and at its end the rabbit's close-up typing
    // its one line.
    EXPECT_EQ(finishTalk(), 3);
    EXPECT_EQ(finishTalk(), 1);
    EXPECT_EQ(lastTalkKey(), "PhantomForestGetItem01");
    EXPECT_EQ(column(1), 4);
    tapBack();

    // Its close-up closed, the castle's notice comes, once: the rabbit's
    // close-up opened from the header brings no second one.
    auto notices = [&] { return findNode<common::NewLocationLayer>(stage); };
    ASSERT_NE(notices(), nullptr);
    captureScreen(*driver, "stage2-castle-notice");
    ASSERT_TRUE(driver->stepUntil([&] { return notices() == nullptr; }, 5 * kSeconds));
    ASSERT_TRUE(tapColumn(1));
    ASSERT_TRUE(tapColumn(1));
    ASSERT_TRUE(driver->stepUntil([&] { return findNode<Thumbnail::ThumbnailLayer>(stage) != nullptr; }, kSeconds));
    tapBack();
    driver->stepSeconds(0.5);
    EXPECT_EQ(notices(), nullptr);
    tapBack();  // the burrow
    // The path the talk says is opening is there in the forest, the
    // burrow's close-up closed.
    EXPECT_TRUE(showsPicture(pathInForest));

    // The king's castle: mouse 5, then the gate.
    ASSERT_TRUE(tapRightArrow());
    EXPECT_EQ(stage->getLocationTag(), kCastle);
    findMouse(kCastle, tagOf(Stage02Tag::CastleMouse));
    EXPECT_TRUE(saved("GameCollection5OpenKey"));
    ASSERT_TRUE(tapInLocation(kCastle, tagOf(Stage02Tag::CastleGate)));
    EXPECT_EQ(stage->getStep(), 7);
    EXPECT_GT(finishTalk(), 0);  // "t003"
    ASSERT_TRUE(stepUntilStep(9, 5));
    EXPECT_NE(findNode<CastleOfKing::CastleOfKingSub01Layer>(stage), nullptr);
    EXPECT_GT(finishTalk([&] { captureScreen(*driver, "stage2-king"); }), 0);  // "t004"

    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; }, 6 * kSeconds));
    EXPECT_EQ(savedNumber("GameStatusKey"), 2);
    std::vector<int> header;
    for (int column = 1; column <= 5; ++column) header.push_back(common::DataManager::getInstance()->getKeyTag(column));
    EXPECT_EQ(header, (std::vector<int>{4, kEmpty, kEmpty, kEmpty, kEmpty}));
    EXPECT_TRUE(saved("GameCollection2OpenKey"));
    EXPECT_TRUE(saved("GameCollection5OpenKey"));
    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage3OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(common::DataManager::getInstance()->getGamePlayStage(), 3);
    expectNoErrorLogged();
}

// Left part-way and entered again from the save as it was left: the header
// keeps what was taken, and each location whose mouse was found starts in
// its "AfterTimeline" state without a notification, its mouse gone.
TEST_F(StageTwo, EnteredAgainPartWayTheFoundMiceStayGone) {
    playOpening();
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnCart));
    driver->stepSeconds(0.5);
    driver->holdTilt(-0.8, 0, 0, 1.2);
    driver->stepSeconds(2.0);
    ASSERT_TRUE(driver->tapTag(Stage02Tag::BarnCarrot));
    EXPECT_GT(finishTalk(), 0);
    tapBack();
    tapBack();
    tapBack();
    findMouse(kBarn, tagOf(Stage02Tag::BarnMouse));

    struct Case {
        const char* what;
        bool castleMouseEarlier;  // mouse 5 found in an earlier play
        Names barn, castle;       // run at load on each main file
    };
    const Case cases[] = {
        {"mouse 2 found in this play", false, {"AfterTimeline"}, {}},
        {"mouse 5 found before too", true, {"AfterTimeline"}, {"AfterTimeline"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.castleMouseEarlier) common::DataManager::getInstance()->setCollectionFlag(5, true);
        driver->events().clear();
        enterStage();
        EXPECT_EQ(ranOnLocation(kBarn), c.barn);
        EXPECT_EQ(ranOnLocation(kCastle), c.castle);
        EXPECT_TRUE(driver->events().notifications.empty());
        EXPECT_EQ(column(1), 1);
        EXPECT_EQ(column(2), 3);  // the carrot, as taken

        driver->stepSeconds(1.0);
        EXPECT_FALSE(itemUnder(location(kBarn), tagOf(Stage02Tag::BarnMouse))->isVisible());
        EXPECT_EQ(itemUnder(location(kCastle), tagOf(Stage02Tag::CastleMouse))->isVisible(), !c.castleMouseEarlier);
    }
}

// Edy's two lines are an even draw from the game's generator: the same
// seed gives the same lines, and both come up.
TEST_F(StageTwo, EdysChatterFollowsTheSeededGenerator) {
    playOpening();
    tapBack();
    auto chatter = [&](unsigned seed) {
        common::seedGameRandom(seed);
        Names keys;
        for (int tap = 0; tap < 6; ++tap) {
            EXPECT_TRUE(tapInLocation(kBarn, tagOf(Stage02Tag::BarnEdy)));
            keys.push_back(lastTalkKey());
            EXPECT_EQ(finishTalk(), 1);
        }
        return keys;
    };
    const Names first = chatter(7);
    EXPECT_EQ(chatter(7), first);
    const Names other = chatter(8);
    std::set<std::string> heard(first.begin(), first.end());
    heard.insert(other.begin(), other.end());
    EXPECT_EQ(heard, (std::set<std::string>{"BarnEdy01", "BarnEdy02"}));
    EXPECT_EQ(stage->getStep(), 3);
}

// The opening looks up what it made earlier; a layer gone by then is
// skipped with a log line and the opening goes on.
TEST_F(StageTwo, TheOpeningSkipsALayerThatIsGone) {
    struct Case {
        const char* what;
        int talk;  // removed during this talk
        int tag;
        const char* log;
    };
    const Case cases[] = {
        {"the backdrop room", 1, 10, "GamePlayStage02Layer::callBackFadeInLayer: no child with tag 10; skipped"},
        {"the flashback", 2, 4, "GamePlayStage02Layer::callBackFadeInLayer: no child with tag 4; skipped"},
        {"the Barn's room", 3, 10, "GamePlayStage02Layer::textAllLoadEnd: no child with tag 10; skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startStage(2);
        driver->log().clear();
        playOpening([&](int talk) {
            if (talk == c.talk) stage->removeChildByTag(c.tag, true);
        });
        EXPECT_EQ(driver->log().count(c.log), 1);
        EXPECT_EQ(stage->getStep(), 3);
        EXPECT_TRUE(stage->getTouchFlag());
    }
}

}  // namespace

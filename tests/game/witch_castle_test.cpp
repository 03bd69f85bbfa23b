// The witch's castle: its location layer reads the main file of the stage
// in play, and in stage 5 the two sides of the hall over it; it passes
// object taps and timeline reports to its owner and answers only the
// stage-5 names, each on its own side or on the snakes. Its three sub-rooms
// restore their looks through the runners the scripts call (the names they
// answer and the taps they pass on are pinned with every location's
// sub-rooms).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/Location/CastleOfWitch/sCastleOfWitchLayer.h"
#include "LocationFixture.h"
#include "ScreenCapture.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBSequence.h"
#include "engine/scenefile/CCBSequenceProperty.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "game/ReplacedFiles.h"
#include "support/game/RecordingStage.h"

namespace {

using CastleOfWitch::CCBCOWDoorGimmick;
using CastleOfWitch::sCastleOfWitchLayer;
using location_testing::LocationTest;
using location_testing::Owner;
using Names = std::vector<std::string>;

const Names kLeftNames = {"S05COWSetHashigoL", "S05COWCandleIgnitionL", "S05COWHashigoGetL",
                          "S05COWSetHashigoIgnitionL", "S05COWIgnitionHashigoGetL"};
const Names kRightNames = {"S05COWSetHashigoR", "S05COWCandleIgnitionR", "S05COWHashigoGetR",
                           "S05COWSetHashigoIgnitionR", "S05COWIgnitionHashigoGetR"};
const Names kSnakeNames = {"S05COWTopSnakeVisible01", "S05COWTopSnakeVisible02", "S05COWBottomSnakeVisible01",
                           "S05COWBottomSnakeVisible02"};
// What each side runs on the five names of its side, in their order.
const Names kSideTimelines = {"SetHashigo", "CandleIgnition", "HashigoGet", "SetHashigoIgnition", "IgnitionHashigoGet"};

Names allStageFiveNames() {
    Names names = kLeftNames;
    names.insert(names.end(), kRightNames.begin(), kRightNames.end());
    names.insert(names.end(), kSnakeNames.begin(), kSnakeNames.end());
    return names;
}

// The menu item with that tag under a node (the header and footer above the
// castle use low tags too).
engine::MenuItem* itemUnder(engine::Node* node, int tag) {
    if (auto* item = dynamic_cast<engine::MenuItem*>(node); item != nullptr && item->getTag() == tag) return item;
    for (engine::Node* child : node->getChildren()) {
        if (engine::MenuItem* found = itemUnder(child, tag)) return found;
    }
    return nullptr;
}

class WitchCastleTest : public LocationTest {
protected:
    sCastleOfWitchLayer* addCastle(int stage) { return addLocation<sCastleOfWitchLayer>(stage); }

    // Whether a sprite drawn from that picture of the pack shows under the
    // node: visible with its parents and not made clear.
    static bool showsPicture(const engine::Node* node, const std::string& image) {
        const engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->getTextureForKey(image);
        if (texture == nullptr || node == nullptr || !node->isVisible()) return false;
        for (engine::Node* child : node->getChildren()) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite != nullptr && sprite->isVisible() &&
                                                                     sprite->getOpacity() > 0 &&
                                                                     sprite->getTexture() == texture) {
                return true;
            }
            if (showsPicture(child, image)) return true;
        }
        return false;
    }
};

TEST_F(WitchCastleTest, EachStageReadsItsMainFileAndOnlyStageFiveHasTheTwoSides) {
    for (int stage : {5, 6, 7}) {
        SCOPED_TRACE(stage);
        playStage(stage);
        sCastleOfWitchLayer* castle = sCastleOfWitchLayer::create();
        ASSERT_NE(castle, nullptr);
        EXPECT_EQ(castle->getStageTag(), stage);
        EXPECT_TRUE(driver->log().contains(engine::formatString(
            "sCastleOfWitchLayer::readNodeGraphFromFile[CCB/Games/Location/CastleOfWitch/mainStage%02d.ccbi]", stage)));
        common::CCBLocationRoot* root = castle->findRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTag(), 5);
        EXPECT_EQ(root->getPosition(), engine::Vec2(0, 1136));
        EXPECT_NE(root->getAnimationManager(), nullptr);
        for (int tag : {sCastleOfWitchLayer::kLeftSideTag, sCastleOfWitchLayer::kRightSideTag}) {
            engine::Node* child = castle->getChildByTag(tag);
            if (stage != 5) {
                EXPECT_EQ(child, nullptr) << tag;
                continue;
            }
            auto* side = dynamic_cast<CCBCOWDoorGimmick*>(child);
            ASSERT_NE(side, nullptr) << tag;
            EXPECT_EQ(side->getPosition(), engine::Vec2(0, 1136));
            EXPECT_NE(side->getAnimationManager(), nullptr);
        }
    }
    // A stage without the castle has no file for it: no layer.
    playStage(1);
    EXPECT_EQ(sCastleOfWitchLayer::create(), nullptr);
}

TEST_F(WitchCastleTest, ObjectTapsReachTheOwnerWithTheirTagsOnlyWhileItemsAreEnabled) {
    struct Case {
        int stage;
        std::vector<int> tags;  // ladders and candles, levers, pictures; the hall's door
    };
    for (const Case& c : {Case{5, {2, 3, 4, 5, 6, 7}}, Case{7, {1}}}) {
        SCOPED_TRACE(c.stage);
        sCastleOfWitchLayer* castle = addCastle(c.stage);
        ASSERT_NE(castle, nullptr);
        EXPECT_EQ(tapAll(c.tags), c.tags);
        EXPECT_TRUE(
            driver->log().contains(engine::formatString("sCastleOfWitchLayer::__itemEvents tag[%d]", c.tags.back())));
        castle->setItemsEnabled(false);
        EXPECT_TRUE(tapAll(c.tags).empty());
        scene->removeChild(castle, true);
    }
}

// Both sides run timelines of the same names; each name moves only its own
// side, and the snakes belong to the main file.
TEST_F(WitchCastleTest, StageFiveNamesRunOnTheirOwnSideOrOnTheSnakes) {
    sCastleOfWitchLayer* castle = addCastle(5);
    ASSERT_NE(castle, nullptr);
    engine::Node* root = castle->findRoot();
    engine::Node* left = castle->findSide(sCastleOfWitchLayer::kLeftSideTag);
    engine::Node* right = castle->findSide(sCastleOfWitchLayer::kRightSideTag);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);

    struct Case {
        const Names& posted;
        Names onLeft, onRight, onRoot;
    };
    for (const Case& c :
         {Case{kLeftNames, kSideTimelines, {}, {}}, Case{kRightNames, {}, kSideTimelines, {}},
          Case{kSnakeNames,
               {},
               {},
               {"TopSnakeVisible01", "TopSnakeVisible02", "BottomSnakeVisible01", "BottomSnakeVisible02"}}}) {
        SCOPED_TRACE(c.posted.front());
        driver->events().clear();
        post(c.posted);
        EXPECT_EQ(ranOn(left), c.onLeft);
        EXPECT_EQ(ranOn(right), c.onRight);
        EXPECT_EQ(ranOn(root), c.onRoot);
    }

    castle->retain();
    scene->removeChild(castle, true);
    for (const std::string& name : allStageFiveNames()) {
        EXPECT_FALSE(engine::__NotificationCenter::getInstance()->hasObserver(castle, name, nullptr)) << name;
    }
    castle->release();
}

TEST_F(WitchCastleTest, InStagesSixAndSevenTheStageFiveNamesReachNobody) {
    for (int stage : {6, 7}) {
        SCOPED_TRACE(stage);
        sCastleOfWitchLayer* castle = addCastle(stage);
        ASSERT_NE(castle, nullptr);
        for (const std::string& name : allStageFiveNames()) {
            EXPECT_FALSE(engine::__NotificationCenter::getInstance()->hasObserver(castle, name, nullptr)) << name;
        }
        driver->events().clear();
        post(allStageFiveNames());
        EXPECT_TRUE(driver->events().timelines.empty());
        scene->removeChild(castle, true);
    }
}

// Unlike the Barn or the forest, no mouse already found changes the
// castle's look when it is built.
TEST_F(WitchCastleTest, NoMouseAlreadyFoundChangesTheCastleAtLoad) {
    for (int mouse = 1; mouse <= 12; ++mouse) common::DataManager::getInstance()->setCollectionFlag(mouse, true);
    for (int stage : {5, 6, 7}) {
        SCOPED_TRACE(stage);
        driver->events().clear();
        sCastleOfWitchLayer* castle = addCastle(stage);
        ASSERT_NE(castle, nullptr);
        EXPECT_TRUE(driver->events().timelines.empty());
        scene->removeChild(castle, true);
    }
}

// The timelines of a file with a "callBackAnime" keyframe, by name.
Names timelinesCallingBack(const common::CCBSubLayer* root) {
    Names names;
    for (engine::scenefile::CCBSequence* timeline : root->getAnimationManager()->getSequences()) {
        const engine::scenefile::CCBSequenceProperty* channel = timeline->getCallbackChannel();
        if (channel == nullptr) continue;
        for (const engine::scenefile::CCBKeyframe* keyframe : channel->getKeyframes()) {
            const engine::ValueVector& callback = keyframe->getValue().asValueVector();
            if (!callback.empty() && callback[0].asString() == "callBackAnime") {
                names.push_back(timeline->getName());
                break;
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The stage-5 script ends the stage on the report of the second snake and
// opens the castle on the report of the forest's gimmick; a report from any
// other timeline of those files would move it on at the wrong time (the
// snakes' "01" timelines run while the other gimmick is still unsolved,
// "OpenKinokawaAfter" at the step before the gimmick). So only those
// timelines call back, and the sides, which have no handler, never do.
TEST_F(WitchCastleTest, OnlyTheSecondSnakesAndTheForestGimmickCallBack) {
    sCastleOfWitchLayer* castle = addCastle(5);
    ASSERT_NE(castle, nullptr);
    auto* forest = open(PhantomForest::PhantomForestSub01Layer::create(), 10);
    ASSERT_NE(forest, nullptr);
    struct File {
        const char* name;
        const common::CCBSubLayer* root;
        Names callingBack;
    };
    for (const File& file : {File{"castle", castle->findRoot(), {"BottomSnakeVisible02", "TopSnakeVisible02"}},
                             File{"left side", castle->findSide(sCastleOfWitchLayer::kLeftSideTag), {}},
                             File{"right side", castle->findSide(sCastleOfWitchLayer::kRightSideTag), {}},
                             File{"forest sub-room", forest->getSubLayer(), {"OpenGimic"}}}) {
        SCOPED_TRACE(file.name);
        ASSERT_NE(file.root, nullptr);
        ASSERT_NE(file.root->getAnimationManager(), nullptr);
        EXPECT_EQ(timelinesCallingBack(file.root), file.callingBack);
    }

    // The castle's report reaches the owner with the node that ran the
    // keyframe: the root, whose tag is the location's.
    post({"S05COWBottomSnakeVisible02"});
    ASSERT_TRUE(driver->stepUntil([&] { return !owner->animes.empty(); }, 3 * 60));
    EXPECT_EQ(owner->animes.front(), castle->findRoot());
}

TEST_F(WitchCastleTest, ASideWhoseFileCannotBeReadIsLeftOutAndItsNamesAreSkipped) {
    testing_support::replaceFile(*driver, "CCB/Games/Location/CastleOfWitch/LeftGimmickStage05.ccbi",
                                 {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e'});
    sCastleOfWitchLayer* castle = addCastle(5);
    ASSERT_NE(castle, nullptr);
    EXPECT_TRUE(driver->log().contains("sCastleOfWitchLayer::addSide"));
    EXPECT_EQ(castle->getChildByTag(sCastleOfWitchLayer::kLeftSideTag), nullptr);
    CCBCOWDoorGimmick* right = castle->findSide(sCastleOfWitchLayer::kRightSideTag);
    ASSERT_NE(right, nullptr);

    driver->events().clear();
    post(kLeftNames);
    post(kRightNames);
    EXPECT_EQ(driver->log().count("sCastleOfWitchLayer::findSide: no child with tag 123; skipped"), 5);
    EXPECT_EQ(ranOn(right), kSideTimelines);
}

// The stage layer of stage 5 gives the castle its own handlers: a tap on a
// castle object reaches the script with location 5, and the second snake's
// report reaches it with tag 5, on which the script ends the stage.
TEST_F(WitchCastleTest, TheStageLayerHearsTheCastlesTapsAndItsSecondSnake) {
    playStage(5);
    common::DataManager::getInstance()->resetStageData(5);
    auto* stage = testing_support::RecordingStage::create(5);
    ASSERT_NE(stage, nullptr);
    auto* castle = dynamic_cast<sCastleOfWitchLayer*>(stage->getChildByTag(GamePlay::kLocationCastleOfWitch));
    ASSERT_NE(castle, nullptr);
    auto* playScene = engine::Scene::create();
    playScene->addChild(stage);
    driver->runScene(playScene);
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    stage->setTouchFlag(true);
    stage->setLocationLayer(GamePlay::kLocationCastleOfWitch, 0, true);
    driver->step();
    ASSERT_TRUE(castle->isVisible());

    engine::MenuItem* levers = itemUnder(castle->findRoot(), 6);
    ASSERT_NE(levers, nullptr);
    stage->clear();
    const engine::Vec2 at = driver->framePointOf(levers);
    driver->tapAt(at.x, at.y);
    EXPECT_TRUE(stage->heard("items:5:6"));

    engine::__NotificationCenter::getInstance()->postNotification("S05COWTopSnakeVisible02");
    EXPECT_TRUE(driver->stepUntil([&] { return stage->heard("anime:5:5"); }, 3 * 60));
}

// What a player sees of the castle in stage 5; the frame is written into
// the build tree.
TEST_F(WitchCastleTest, TheCastleShowsItsObjectsAndBothSides) {
    sCastleOfWitchLayer* castle = addCastle(5);
    ASSERT_NE(castle, nullptr);
    driver->step(2);
    const testing_support::ScreenCapture before = testing_support::captureScreen(*driver, "CastleOfWitch-stage05");
    for (int tag : {2, 3, 4, 5, 6, 7}) {
        engine::MenuItem* item = driver->findMenuItem(tag);
        ASSERT_NE(item, nullptr) << tag;
        const engine::Vec2 centre = driver->framePointOf(item);
        EXPECT_NE(before.rgbAt(centre.x, centre.y + 20), before.rgbAt(2, 2)) << tag;
    }
    // A ladder set on each side and the left candle lit.
    post({"S05COWSetHashigoL", "S05COWSetHashigoR", "S05COWCandleIgnitionL"});
    driver->stepSeconds(0.6);
    const testing_support::ScreenCapture after =
        testing_support::captureScreen(*driver, "CastleOfWitch-stage05-ladders");
    EXPECT_NE(after.frame.rgba, before.frame.rgba);
}

// The levers and the paintings beside the gate look solved from the moment
// their snake comes out, whichever of the two is solved first: the second
// snake's door takes its time, their pictures do not wait for it.
TEST_F(WitchCastleTest, TheLeversAndPaintingsLookSolvedAsTheirSnakeComesOut) {
    const std::string folder = "Image/Generated/Games/Location/CastleOfWitch/mainStage05/";
    const std::string pulled = folder + "leversPulled.png";
    const std::string moons = folder + "paintingsMoons.png";
    const std::string door = folder + "door.png";
    struct Case {
        const char* first;
        const char* second;
    };
    for (const Case& c : {Case{"S05COWTopSnakeVisible01", "S05COWBottomSnakeVisible02"},
                          Case{"S05COWBottomSnakeVisible01", "S05COWTopSnakeVisible02"}}) {
        SCOPED_TRACE(c.first);
        sCastleOfWitchLayer* castle = addCastle(5);
        ASSERT_NE(castle, nullptr);
        driver->step(2);
        EXPECT_FALSE(showsPicture(castle, pulled));
        EXPECT_FALSE(showsPicture(castle, moons));
        post({c.first});
        driver->stepSeconds(0.6);
        EXPECT_NE(showsPicture(castle, pulled), showsPicture(castle, moons)) << "one gimmick solved";
        post({c.second});
        driver->step(2);
        EXPECT_TRUE(showsPicture(castle, pulled));
        EXPECT_TRUE(showsPicture(castle, moons)) << "a sun among the sixteen moons";
        EXPECT_TRUE(showsPicture(castle, door)) << "the door opens only once both snakes are out";
        driver->stepSeconds(1.6);
        EXPECT_TRUE(showsPicture(castle, pulled));
        EXPECT_TRUE(showsPicture(castle, moons));
        EXPECT_FALSE(showsPicture(castle, door));
        scene->removeChild(castle, true);
    }
}

// --- The sub-rooms (their names and taps are in the table of every
// location's sub-rooms) ------------------------------------------------------

TEST_F(WitchCastleTest, TheRunnersRestoreTheLooksTheScriptsAskFor) {
    using namespace CastleOfWitch;
    playStage(6);
    auto* hall = open(CastleOfWitchSub01Layer::create(), 10);
    auto* left = open(CastleOfWitchSub02Layer::create(), 11);
    auto* right = open(CastleOfWitchSub03Layer::create(), 12);
    ASSERT_TRUE(hall != nullptr && left != nullptr && right != nullptr);
    hall->__callDefaultTimelineNotNezumiTimeline();
    left->__callSetQuizu01Timeline();
    left->__callSetQuizu02Timeline();
    left->__callSetQuizu03Timeline();
    right->__callDefaultTimelineNotNezumiTimeline();
    right->__callSetQuizuNotNezumiTimeline();
    right->__callSetQuizuTimeline();
    EXPECT_EQ(ranOn(hall->getSubLayer()), Names{"DefaultTimelineNotNezumi"});
    EXPECT_EQ(ranOn(left->getSubLayer()), (Names{"SetQuizu01", "SetQuizu02", "SetQuizu03"}));
    EXPECT_EQ(ranOn(right->getSubLayer()), (Names{"DefaultTimelineNotNezumi", "SetQuizuNotNezumi", "SetQuizu"}));
    for (common::LocationSubRoom* room : std::vector<common::LocationSubRoom*>{right, left, hall}) room->hide();

    playStage(7);
    driver->events().clear();
    left = open(CastleOfWitchSub02Layer::create(), 11);
    right = open(CastleOfWitchSub03Layer::create(), 12);
    ASSERT_TRUE(left != nullptr && right != nullptr);
    left->__callAfterTimeline();
    left->__callGetKeyTimeline();
    left->__callGetNezumiTimeline();
    right->__callAfterTimeline();
    right->__callGetPerfumeTimeline();
    right->__callGetNezumiTimeline();
    EXPECT_EQ(ranOn(left->getSubLayer()), (Names{"AfterTimeline", "GetKeyTimeline", "GetNezumiTimeline"}));
    EXPECT_EQ(ranOn(right->getSubLayer()), (Names{"AfterTimeline", "GetPerfumeTimeline", "GetNezumi"}));
    // The right room's mouse is logged whether a script calls or posts.
    EXPECT_EQ(driver->log().count("CastleOfWitchSub03Layer::__callGetNezumiTimeline"), 1);
    post({"S07COWS03GetNezumi"});
    EXPECT_EQ(driver->log().count("CastleOfWitchSub03Layer::__callGetNezumiTimeline"), 2);
}

// What a player sees of the three rooms of the quiz; the frames are written
// into the build tree.
TEST_F(WitchCastleTest, TheQuizRoomsShowTheirObjects) {
    struct Room {
        const char* name;
        std::function<common::LocationSubRoom*()> create;
        int tag;  // an object of the room: the servant, the mirror, the cauldron
    };
    playStage(6);
    const std::vector<Room> rooms = {
        {"CastleOfWitchSub01Layer", [] { return CastleOfWitch::CastleOfWitchSub01Layer::create(); }, 21},
        {"CastleOfWitchSub02Layer", [] { return CastleOfWitch::CastleOfWitchSub02Layer::create(); }, 32},
        {"CastleOfWitchSub03Layer", [] { return CastleOfWitch::CastleOfWitchSub03Layer::create(); }, 40},
    };
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.name);
        auto* opened = open(room.create(), 10);
        ASSERT_NE(opened, nullptr);
        driver->step(2);
        const testing_support::ScreenCapture shot =
            testing_support::captureScreen(*driver, std::string("CastleOfWitch-") + room.name + "-stage06");
        engine::MenuItem* item = itemUnder(opened->getSubLayer(), room.tag);
        ASSERT_NE(item, nullptr);
        const engine::Vec2 centre = driver->framePointOf(item);
        EXPECT_NE(shot.rgbAt(centre.x, centre.y), shot.rgbAt(2, 2));
        opened->hide();
        driver->step();
    }
}

}  // namespace

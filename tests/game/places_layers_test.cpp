// The phantom forest, the king's castle and the frog village: each location
// layer reads the main file of the stage in play under its location tag,
// passes object taps and timeline reports to its owner, answers only the
// notifications of that stage and starts in its "AfterTimeline" state when
// the stage's mouse was already found. The stage layer builds them for the
// stages that have them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CCBCastleOfWitch.h"
#include "Classes/Views/Layer/Games/Location/Barn/sBarnLayer.h"
#include "Classes/Views/Layer/Games/Location/CastleOfKing/sCastleOfKingLayer.h"
#include "Classes/Views/Layer/Games/Location/FrogVillage/sFrogVillageLayer.h"
#include "Classes/Views/Layer/Games/Location/PhantomForest/sPhantomForestLayer.h"
#include "LocationFixture.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/MenuItem.h"
#include "support/PngWriter.h"
#include "support/game/RecordingStage.h"

namespace {

using location_testing::LocationTest;
using Answers = std::map<int, std::vector<std::string>>;

template <class Layer>
common::LocationLayer* make() {
    return Layer::create();
}

struct Place {
    const char* layerName;
    const char* folder;
    int tag;
    common::LocationLayer* (*create)();
    std::vector<int> stages;  // the stages with a main file
    int tapStage;             // a stage whose file has objects to tap
    std::vector<int> tapTags;
    std::vector<std::string> names;  // every name the layer answers in some stage
    Answers answered;                // the timelines run on those names, by stage
    int replayStage;
    int replayCollection;
    bool reportsKeyframeNode;
};

const std::vector<Place>& places() {
    static const std::vector<Place> table = {
        {"sPhantomForestLayer",
         "PhantomForest",
         2,
         &make<PhantomForest::sPhantomForestLayer>,
         {2, 3, 4, 5, 7},
         3,
         {1, 2, 3},
         {"S02PFAfterTimeline", "S03PFSetPan", "S03PFGetTori", "S05PFAfterTimeline"},
         {{2, {"AfterTimeline"}}, {3, {"SetPan", "GetTori"}}, {4, {}}, {5, {"AfterTimeline"}}, {7, {}}},
         5,
         7,
         true},
        {"sCastleOfKingLayer",
         "CastleOfKing",
         3,
         &make<CastleOfKing::sCastleOfKingLayer>,
         {2, 3, 4, 5, 7},
         2,
         {1, 2},
         {"S02COKAfterTimeline", "S03COKAfterTimeline", "S03COKNonePawnAfterTimeline"},
         {{2, {"AfterTimeline"}}, {3, {}}, {4, {}}, {5, {}}, {7, {}}},
         2,
         5,
         false},
        {"sFrogVillageLayer",
         "FrogVillage",
         4,
         &make<FrogVillage::sFrogVillageLayer>,
         {2, 3, 4, 5, 7},
         3,
         {1, 4},  // the pawn and the cat come only with their timelines
         {"S03FVCatTimeline", "S03FVPawnTimeline", "S03FVAfterTimeline", "S03FVCatAfterTimeline",
          "S03FVPawnAfterTimeline", "S03FVDefaultTimeline", "S04FVSubAfterTimeline"},
         {{2, {}},
          {3,
           {"CatTimeline", "PawnTimeline", "AfterTimeline", "CatAfterTimeline", "PawnAfterTimeline",
            "Default Timeline"}},
          {4, {}},
          {5, {}},
          {7, {}}},
         3,
         3,
         false},
    };
    return table;
}

class PlacesTest : public LocationTest {};

TEST_F(PlacesTest, EachStageReadsItsOwnMainFileUnderTheLocationTag) {
    for (const Place& place : places()) {
        for (int stage : place.stages) {
            SCOPED_TRACE(testing::Message() << place.layerName << " stage " << stage);
            playStage(stage);
            common::LocationLayer* layer = place.create();
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->getStageTag(), stage);
            EXPECT_TRUE(driver->log().contains(
                engine::formatString("%s::readNodeGraphFromFile[CCB/Games/Location/%s/mainStage%02d.ccbi]",
                                     place.layerName, place.folder, stage)));
            common::CCBLocationRoot* root = layer->findRoot();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getTag(), place.tag);
            EXPECT_EQ(root->getPosition(), engine::Vec2(0, 1136));
            EXPECT_NE(root->getAnimationManager(), nullptr);
        }
        // Stages without the location have no file: no layer.
        playStage(1);
        EXPECT_EQ(place.create(), nullptr);
    }
}

TEST_F(PlacesTest, ObjectTapsReachTheOwnerWithTheirTagsOnlyWhileItemsAreEnabled) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.layerName);
        common::LocationLayer* layer = addLocation(place.tapStage, place.create);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(tapAll(place.tapTags), place.tapTags);
        EXPECT_TRUE(driver->log().contains(
            engine::formatString("%s::__itemEvents tag[%d]", place.layerName, place.tapTags.back())));
        layer->setItemsEnabled(false);
        EXPECT_TRUE(tapAll(place.tapTags).empty());
        scene->removeChild(layer, true);
    }
}

TEST_F(PlacesTest, EachStageAnswersOnlyItsOwnNamesAndForgetsThemOnExit) {
    for (const Place& place : places()) {
        for (const auto& [stage, expected] : place.answered) {
            SCOPED_TRACE(testing::Message() << place.layerName << " stage " << stage);
            common::DataManager::getInstance()->setCollectionFlag(place.replayCollection, false);
            driver->events().clear();
            common::LocationLayer* layer = addLocation(stage, place.create);
            ASSERT_NE(layer, nullptr);
            engine::Node* root = layer->findRoot();
            post(place.names);
            EXPECT_EQ(ranOn(root), expected);

            layer->retain();
            scene->removeChild(layer, true);
            for (const std::string& name : place.names) {
                EXPECT_FALSE(engine::__NotificationCenter::getInstance()->hasObserver(layer, name, nullptr));
            }
            layer->release();
        }
    }
}

TEST_F(PlacesTest, TheStagesMouseAlreadyFoundStartsTheFileInItsAfterState) {
    struct Case {
        int stage;
        bool found;
        bool replayed;
    };
    for (const Place& place : places()) {
        const int otherStage = place.replayStage == 5 ? 2 : 5;
        for (const Case& c : {Case{place.replayStage, true, true}, Case{place.replayStage, false, false},
                              Case{otherStage, true, false}}) {
            SCOPED_TRACE(testing::Message() << place.layerName << " stage " << c.stage << " found " << c.found);
            common::DataManager::getInstance()->setCollectionFlag(place.replayCollection, c.found);
            driver->events().clear();
            common::LocationLayer* layer = addLocation(c.stage, place.create);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(ranOn(layer->findRoot()),
                      c.replayed ? std::vector<std::string>{"AfterTimeline"} : std::vector<std::string>{});
            scene->removeChild(layer, true);
        }
    }
}

// The forest hands over the node that ran the keyframe; the castle and the
// village hand over themselves, so the stage layer reads their tag.
TEST_F(PlacesTest, ATimelineReportCarriesTheLayerOrTheKeyframeNodeAsTheLocationSays) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.layerName);
        owner->animes.clear();
        common::LocationLayer* layer = addLocation(place.tapStage, place.create);
        ASSERT_NE(layer, nullptr);
        auto* keyframeNode = engine::Node::create();
        layer->findRoot()->addChild(keyframeNode);
        layer->findRoot()->__AnimeEndCallBack(keyframeNode);
        ASSERT_EQ(owner->animes.size(), 1u);
        EXPECT_EQ(owner->animes.front(), place.reportsKeyframeNode ? keyframeNode : static_cast<engine::Node*>(layer));
        scene->removeChild(layer, true);
    }
}

TEST_F(PlacesTest, WithoutHandlersTapsReportsAndTheRootsOwnCallsAreLoggedAndDropped) {
    // The village as the stage-2 script shows it: a picture without handlers.
    common::LocationLayer* village = addLocation(2, &make<FrogVillage::sFrogVillageLayer>, false);
    ASSERT_NE(village, nullptr);
    village->__callBackItems(village);
    village->findRoot()->__AnimeEndCallBack(village->findRoot());
    EXPECT_TRUE(driver->log().contains("__callBackItems:: non _handler"));
    EXPECT_TRUE(driver->log().contains("__callBackAnime:: non _handler"));

    struct Root {
        common::CCBLocationRoot* root;
        const char* menuMissing;
        const char* animeMissing;
    };
    for (const Root& r : {Root{PhantomForest::CCBPhantomForest::create(), "__menuSelector:: non _handler",
                               "__AnimeEndCallBack:: non _handler"},
                          Root{CastleOfKing::CCBCastleOfKing::create(), "__animeCallBack:: non _handler",
                               "__animeCallBack:: non _handler"},
                          Root{FrogVillage::CCBFrogVillage::create(), "__menuCallback:: non _handler",
                               "__AnimeEndCallBack:: non _handler"},
                          Root{CastleOfWitch::CCBCastleOfWitch::create(), "__menuCallback:: non _handler",
                               "__AnimeEndCallBack:: non _handler"},
                          // The castle's side and lever files are never given handlers.
                          Root{CastleOfWitch::CCBCOWDoorGimmick::create(), "__menuSelector:: non _handler",
                               "__AnimeEndCallBack:: non _handler"},
                          Root{CastleOfWitch::CCBCOWLever::create(), "__menuSelector:: non _handler",
                               "__AnimeEndCallBack:: non _handler"}}) {
        SCOPED_TRACE(r.root->className());
        driver->log().clear();
        r.root->__menuSelector(r.root);
        EXPECT_TRUE(driver->log().contains(r.menuMissing));
        driver->log().clear();
        r.root->__AnimeEndCallBack(r.root);
        EXPECT_TRUE(driver->log().contains(r.animeMissing));
    }
}

// The stage layer of stages 2 to 7 builds the locations of its stage with
// its own handlers; a tap on an object of the location shown reaches the
// stage script with the location and the object's tag.
TEST_F(PlacesTest, TheStageLayerBuildsTheLocationsOfEachStageAndForwardsTheirTaps) {
    const std::map<int, std::vector<int>> built = {{2, {1, 2, 3}},       {3, {1, 2, 3, 4}}, {4, {1, 2, 3, 4}},
                                                   {5, {1, 2, 3, 4, 5}}, {6, {1, 5}},       {7, {1, 2, 3, 4, 5}}};
    for (const auto& [stageNumber, locations] : built) {
        SCOPED_TRACE(stageNumber);
        playStage(stageNumber);
        common::DataManager::getInstance()->resetStageData(stageNumber);
        auto* stage = testing_support::RecordingStage::create(stageNumber);
        ASSERT_NE(stage, nullptr);
        for (int location : locations) {
            auto* layer = dynamic_cast<common::LocationLayer*>(stage->getChildByTag(location));
            ASSERT_NE(layer, nullptr) << location;
            EXPECT_EQ(layer->description().locationTag, location);
        }
        auto* playScene = engine::Scene::create();
        playScene->addChild(stage);
        driver->runScene(playScene);
        ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
        if (stageNumber == 6) continue;  // no forest to tap
        stage->setTouchFlag(true);
        stage->setLocationLayer(GamePlay::kLocationPhantomForest, 0, true);
        driver->step();
        // The forest's deep-forest arrow (tag 2), found under the forest
        // itself: the header and footer use the same tag.
        auto* forest = dynamic_cast<common::LocationLayer*>(stage->getChildByTag(GamePlay::kLocationPhantomForest));
        ASSERT_NE(forest, nullptr);
        engine::MenuItem* arrow = nullptr;
        for (engine::Node* node : forest->findRoot()->getChildren()) {
            for (engine::Node* child : node->getChildren()) {
                if (auto* item = dynamic_cast<engine::MenuItem*>(child); item != nullptr && item->getTag() == 2) {
                    arrow = item;
                }
            }
        }
        ASSERT_NE(arrow, nullptr);
        stage->clear();
        const engine::Vec2 at = driver->framePointOf(arrow);
        driver->tapAt(at.x, at.y);
        EXPECT_TRUE(stage->heard("items:2:2"));
    }
}

// What a player sees of each new location; the frames are written into the
// build tree.
TEST_F(PlacesTest, EachLocationShowsItsObjects) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.layerName);
        common::LocationLayer* layer = addLocation(place.tapStage, place.create);
        ASSERT_NE(layer, nullptr);
        driver->step(2);
        const testing_support::Pixels frame = driver->readScreen();
        testing_support::writePng(
            engine::formatString("%s/%s-stage%02d.png", GAME_SCREENSHOT_DIR, place.folder, place.tapStage), frame);
        // Each object to tap stands out from the backdrop at the corner.
        for (int tag : place.tapTags) {
            engine::MenuItem* item = driver->findMenuItem(tag);
            ASSERT_NE(item, nullptr) << tag;
            const engine::Vec2 centre = driver->framePointOf(item);
            EXPECT_NE(frame.at(static_cast<int>(centre.x), static_cast<int>(centre.y) + 20), frame.at(2, 2)) << tag;
        }
        scene->removeChild(layer, true);
    }
}

}  // namespace

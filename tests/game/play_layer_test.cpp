// The common stage layer: how a stage starts, the footer arrows, fades and
// the taps they gate, the header's items, sub-rooms and the arrows' lock,
// talks and item close-ups, and the play scene's guard on the stage number.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Names.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "GameTestNames.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/GameDriver.h"
#include "support/game/RecordingStage.h"

namespace {

using testing_support::RecordingStage;
using testing_support::tapHeaderColumn;

class PlayLayer : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        auto* data = common::DataManager::getInstance();
        data->setGamePlayStage(1);
        data->resetStageData(1);
        stage = RecordingStage::create(1);
        ASSERT_NE(stage, nullptr);
        auto* scene = engine::Scene::create();
        scene->addChild(stage);
        driver->runScene(scene);
    }

    void startStage() {
        ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
        stage->clear();
    }

    bool footerShown() const { return stage->getFooter() != nullptr && stage->getFooter()->isVisible(); }

    // Taps where the footer's arrow is drawn (the header's columns share
    // the arrows' tags), whether it shows or not.
    void tapArrow(bool right) {
        common::CCBGameFooter* footer = stage->getFooter()->getRoot();
        ASSERT_NE(footer, nullptr);
        const engine::Node* arrow = right ? static_cast<engine::Node*>(footer->item002) : footer->item001;
        const engine::Vec2 at = driver->framePointOf(arrow);
        driver->tapAt(at.x, at.y);
        driver->step();
    }

    RecordingStage* stage = nullptr;
};

TEST_F(PlayLayer, AStageStartsSilentAndTheScriptStartsWhenTheTitleEnds) {
    EXPECT_EQ(Sounds::getBgmId(), Sounds::kNoBgm);
    EXPECT_FALSE(stage->heard("callBackOnEnterFinish"));
    // The title swallows taps while it shows.
    driver->tapAt(320, 568);
    EXPECT_FALSE(stage->heard("items:1:20"));
    startStage();
    EXPECT_EQ(stage->getLocationTag(), GamePlay::kLocationBarn);
    EXPECT_EQ(GamePlay::GamePlayLayerCommon::getLocationCount(), 1);
}

TEST_F(PlayLayer, InStageOneEitherArrowShowsTheBarnAgainAndRestartsItsMusic) {
    startStage();
    common::CCBGameFooter* footer = stage->getFooter()->getRoot();
    ASSERT_NE(footer, nullptr);
    // The header's columns share the arrows' tags: tap the arrows where
    // they are.
    for (engine::Node* arrow :
         {static_cast<engine::Node*>(footer->item001), static_cast<engine::Node*>(footer->item002)}) {
        driver->audio().clear();
        const engine::Vec2 at = driver->framePointOf(arrow);
        driver->tapAt(at.x, at.y);
        EXPECT_EQ(stage->calls().back(), "location:1");
        EXPECT_EQ(stage->getLocationTag(), 1);
        EXPECT_FALSE(driver->audio().music.empty());
    }
}

// Taps off are off for the arrows too: a player who moved while the
// script waits in one place would miss what comes there.
TEST_F(PlayLayer, TheArrowsTakeNoTapWhileTapsAreOff) {
    startStage();
    ASSERT_TRUE(footerShown());
    stage->setTouchFlag(false);
    driver->audio().clear();
    for (bool right : {false, true}) tapArrow(right);
    EXPECT_FALSE(stage->heard("location:1"));
    EXPECT_FALSE(driver->audio().playedEffect(common::GameFooter::kFootstepsSound));

    // A fade takes the taps and gives them back as it ends.
    stage->fadeInLayerWithTime(0.2f);
    driver->stepSeconds(0.3);
    stage->fadeOutLayerWithTime(0.2f);
    driver->stepSeconds(0.3);
    ASSERT_TRUE(stage->getTouchFlag());
    tapArrow(true);
    EXPECT_TRUE(stage->heard("location:1"));
    EXPECT_TRUE(driver->audio().playedEffect(common::GameFooter::kFootstepsSound));
}

// Kept in place, the player sees no arrows again, whatever would have
// brought them back: a talk's end, an item close-up or a sub-room closing,
// a fade back, the script's own reset of the sub-rooms.
TEST_F(PlayLayer, APlayerKeptInPlaceGetsNoArrowsBack) {
    startStage();
    auto* room = stage->addScriptLayer(Barn::BarnSubPopup01Layer::create(-132), 11);
    ASSERT_NE(room, nullptr);
    room->show();
    stage->keepPlayerInPlace();
    EXPECT_TRUE(stage->isPlayerKeptInPlace());
    room->hide();
    EXPECT_FALSE(footerShown()) << "a sub-room closed";

    stage->loadStageText("BarnZiru01");
    ASSERT_TRUE(driver->tapThroughTalk([&] { return stage->heard("textAllLoadEnd"); }));
    EXPECT_FALSE(footerShown()) << "a talk ended";

    stage->addKeyItem(2);
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));  // the selected item again: its close-up
    driver->stepSeconds(1.0);
    driver->tapAt(320, 1136 - 50);  // its back button
    driver->step();
    ASSERT_TRUE(stage->heard("itemsClose:31"));
    EXPECT_FALSE(footerShown()) << "an item close-up closed";

    stage->fadeInLayerWithTime(0.2f);
    driver->stepSeconds(0.3);
    stage->fadeOutLayerWithTime(0.2f);
    driver->stepSeconds(0.3);
    ASSERT_TRUE(stage->heard("callBackFadeOutLayer"));
    EXPECT_TRUE(stage->getTouchFlag());
    EXPECT_FALSE(footerShown()) << "a fade back";

    stage->resetLayerOpen(1);
    stage->setArrowVisible(true);
    EXPECT_FALSE(footerShown()) << "the script's own calls";
}

TEST_F(PlayLayer, AMoveToALocationTheStageDoesNotHaveChangesNothing) {
    startStage();
    driver->audio().clear();
    stage->setLocationLayer(GamePlay::kLocationFrogVillage, 0, false);
    EXPECT_EQ(stage->getLocationTag(), GamePlay::kLocationBarn);
    EXPECT_TRUE(stage->getChildByTag(GamePlay::kLocationBarn)->isVisible());
    EXPECT_TRUE(driver->audio().music.empty());
}

TEST_F(PlayLayer, FadesTurnTapsAndArrowsOffAndAFadeBackTurnsThemOn) {
    startStage();
    stage->fadeInLayer();
    EXPECT_FALSE(stage->getTouchFlag());
    EXPECT_FALSE(footerShown());
    driver->stepSeconds(1.6);
    EXPECT_TRUE(stage->heard("callBackFadeInLayer"));
    EXPECT_FALSE(stage->getTouchFlag());

    stage->fadeOutLayerWithTime(0.5f);
    driver->stepSeconds(0.4);
    EXPECT_FALSE(stage->heard("callBackFadeOutLayer"));
    driver->stepSeconds(0.2);
    EXPECT_TRUE(stage->heard("callBackFadeOutLayer"));
    EXPECT_TRUE(stage->getTouchFlag());
    EXPECT_TRUE(footerShown());
}

TEST_F(PlayLayer, TheHeaderHoldsTheItemsTheScriptGivesAndTakes) {
    startStage();
    for (int item : {3, 4, 5}) stage->addKeyItem(item);
    common::GameHeader* header = stage->getHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getKeyItemTag(1), 3);
    EXPECT_EQ(header->getKeyItemTag(3), 5);
    EXPECT_FALSE(stage->isKeyItemToggled(4));
    ASSERT_TRUE(tapHeaderColumn(*driver, 2));  // item 4
    EXPECT_TRUE(stage->isKeyItemToggled(4));
    EXPECT_FALSE(stage->isKeyItemToggled(3));
    EXPECT_FALSE(stage->isKeyItemToggled(9));

    stage->removeKeyItem(4);
    EXPECT_EQ(header->getKeyItemTag(2), 99);
    EXPECT_FALSE(stage->isKeyItemToggled(4));

    for (int item : {6, 7, 8}) stage->addKeyItem(item);  // fills 2, 4 and 5
    stage->addKeyItem(9);                                // no room: dropped
    for (int column = 1; column <= 5; ++column) EXPECT_NE(header->getKeyItemTag(column), 9);
}

TEST_F(PlayLayer, AnItemCloseUpFromTheHeaderHidesTheArrowsAndClearsTheSelectionWhenItCloses) {
    startStage();
    stage->addKeyItem(2);
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));
    ASSERT_TRUE(tapHeaderColumn(*driver, 1));  // the selected item again: its close-up
    driver->stepSeconds(1.0);
    EXPECT_TRUE(stage->heard("itemsOpen:31"));
    EXPECT_TRUE(stage->isKeyItemPopupOpen());
    EXPECT_FALSE(footerShown());

    driver->tapAt(320, 1136 - 50);  // its back button
    driver->step();
    EXPECT_TRUE(stage->heard("itemsClose:31"));
    EXPECT_FALSE(stage->isKeyItemPopupOpen());
    EXPECT_TRUE(footerShown());
    EXPECT_FALSE(common::DataManager::getInstance()->getToggleKeyFlag(1));
}

TEST_F(PlayLayer, TwoOpenSubRoomsKeepTheArrowsHiddenUntilBothHaveClosed) {
    startStage();
    auto* first = stage->addScriptLayer(Barn::BarnSubPopup01Layer::create(-132), 11);
    auto* second = stage->addScriptLayer(Barn::BarnSubPopup01Layer::create(-132), 12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->show();
    second->show();
    EXPECT_EQ(stage->getOpenLayerCount(), 2);
    EXPECT_FALSE(footerShown());
    // A talk's end would show the arrows: the lock keeps them hidden.
    stage->setArrowVisible(true);
    EXPECT_FALSE(footerShown());

    second->hide();
    EXPECT_FALSE(footerShown());
    first->hide();
    EXPECT_TRUE(footerShown());
    EXPECT_EQ(stage->calls().back(), "close:1:11");
}

TEST_F(PlayLayer, ATalkHidesTheArrowsUntilItsEnd) {
    startStage();
    stage->loadStageText("BarnZiru01");
    EXPECT_NE(stage->getChildByTag(GamePlay::kTalkTag), nullptr);
    EXPECT_FALSE(footerShown());
    ASSERT_TRUE(driver->tapThroughTalk([&] { return stage->heard("textAllLoadEnd"); }));
    EXPECT_TRUE(footerShown());
    EXPECT_GE(stage->count("textLoadStart"), 1);
    EXPECT_EQ(stage->count("textLoadStart"), stage->count("textLoadEnd"));
}

TEST_F(PlayLayer, ItemTapsAreDroppedWhileTapsAreOff) {
    startStage();
    auto* room = stage->addScriptLayer(Barn::BarnSub01Layer::create(), GamePlay::kSubRoomTag);
    ASSERT_NE(room, nullptr);
    room->show();
    stage->setTouchFlag(false);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Ziru));
    EXPECT_FALSE(stage->heard("items:1:20"));
    stage->setTouchFlag(true);
    ASSERT_TRUE(driver->tapTag(GamePlay::Stage01Tag::Ziru));
    EXPECT_TRUE(stage->heard("items:1:20"));
}

TEST(PlaySceneGuard, AStageOutsideOneToSevenGoesToTheTitle) {
    testing_support::GameDriver driver;
    ASSERT_TRUE(driver.ok());
    for (int stage : {0, 8}) {
        common::DataManager::getInstance()->setGamePlayStage(stage);
        engine::Scene* scene = GamePlay::GamePlayScene::createScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_FALSE(scene->getChildren().empty());
        auto* loading = dynamic_cast<Loading::LoadingScene*>(scene->getChildren().at(0));
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->getDestinationTag(), Loading::backTitleTag);
        EXPECT_TRUE(driver.log().contains("there is no stage " + std::to_string(stage)));
        // Run, as the router would: a loading scene that never runs keeps
        // its picture's timeline, and with it itself, alive.
        driver.runScene(scene);
        driver.step(2);
    }
}

}  // namespace

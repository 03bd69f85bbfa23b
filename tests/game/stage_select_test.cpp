// The stage select through real taps: the pictures of opened and closed
// stages, and where each button leads (or that it leads nowhere).
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/GameStart/CCBGameSelect.h"
#include "Classes/Views/Scene/Games/StageSelectScene.h"
#include "GameTestNames.h"
#include "engine/core/UserDefault.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"
#include "game/RouterWatch.h"
#include "game/ScreenCapture.h"
#include "support/game/GameDriver.h"

using StageSelect::StageSelectScene;
using testing_support::buttonSounds;
using testing_support::destinationLeftFor;
using testing_support::GameDriver;

namespace {

using testing_support::data;

using testing_support::shows;

// Plays the stage select in a running game and checks its pictures, its exits and the saved state
// it resets. show() opens the wanted stages, makes and runs the scene, and hands back its content
// layer. The tests then tap a button by its tag or press a key, and read the result from the
// layer, the saved data, the log or the destination left for. The open flags are shared state:
// show() sets them but clears none, so within one test a later call adds to the stages already
// open.
class StageSelectTest : public testing_support::GameTest {
protected:
    StageSelectScene* show(std::initializer_list<int> opened) {
        for (int stage : opened) data()->setOpenStageFlag(stage, true);
        engine::Scene* scene = StageSelectScene::createScene();
        driver->runScene(scene);
        // Each show() starts the sound record afresh, so a count of one button sound afterwards
        // belongs to the one tap or key press that follows.
        driver->audio().clear();
        auto* layer = testing_support::contentOf<StageSelectScene>(scene);
        EXPECT_NE(layer, nullptr);
        return layer;
    }
};

TEST_F(StageSelectTest, OpenedStagesShowTheirOwnPicturesClosedOnesKeepTheFiles) {
    StageSelect::CCBGameSelect* select = show({1, 2})->getSelect();
    ASSERT_NE(select, nullptr);
    // The bound is included because 0 is the prologue's button: there is one button more than
    // kStageCount.
    for (int stage = 0; stage <= common::DataManager::kStageCount; ++stage) {
        SCOPED_TRACE(stage);
        engine::MenuItemSprite* button = select->stageButton(stage);
        ASSERT_NE(button, nullptr);
        const std::string n = std::to_string(stage);
        const bool opened = stage <= 2;  // the prologue opens with stage 1
        // Comparing with opened checks both directions. Stage 2 must show stage2_off.png and not
        // stage2_lock.png; stage 5 must show stage5_lock.png and not stage5_off.png.
        EXPECT_EQ(shows(button->getNormalImage(), "stage" + n + "_off.png"), opened);
        EXPECT_EQ(shows(button->getSelectedImage(), "stage" + n + "_on.png"), opened);
        EXPECT_EQ(shows(button->getDisabledImage(), "stage" + n + "_off.png"), opened);
        EXPECT_EQ(shows(button->getNormalImage(), "stage" + n + "_lock.png"), !opened);
    }
    testing_support::captureScreen(*driver, "stage-select-two-open");
}

TEST_F(StageSelectTest, OnlyAChosenDestinationChangesTheScene) {
    struct Case {
        const char* what;
        int tag;
        int destination;  // -1: the scene stays
    };
    // Only stage 3 is open here, so the prologue stays closed although a later stage is open. A
    // stage's tag is item00Tag plus its number, so + 3 is stage 3.
    const Case cases[] = {
        {"a closed stage", StageSelectScene::item00Tag + 5, -1},
        {"the prologue while stage 1 is closed", StageSelectScene::item00Tag, -1},
        {"an opened stage", StageSelectScene::item00Tag + 3, Loading::gamePlayTag},
        {"home", StageSelectScene::homeTag, Loading::backTitleTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageSelectScene* layer = show({3});
        // A known value that no tapped button stands for, so that a refused tap can be seen to
        // leave the stage in play alone.
        data()->setGamePlayStage(1);
        ASSERT_TRUE(driver->tapTag(c.tag));
        // The button sounds even when the tap is refused; silence is no sign of a closed stage.
        EXPECT_EQ(buttonSounds(*driver), 1);
        EXPECT_TRUE(driver->log().contains("StageSelectScene::menuCallback[" + std::to_string(c.tag) + "]"));
        if (c.destination < 0) {
            // A second of frames gives a wrongly started scene change time to show; the same layer
            // must still be running after it.
            driver->step(GameDriver::kFramesPerSecond);
            EXPECT_EQ(testing_support::contentOf<StageSelectScene>(driver->runningScene()), layer);
            EXPECT_EQ(data()->getGamePlayStage(), 1);
        } else {
            EXPECT_EQ(destinationLeftFor(*driver), c.destination);
        }
    }
    // With stage 1 open the prologue can be seen again.
    show({1});
    // The same tag was refused in the table above; opening stage 1 is what makes the difference.
    ASSERT_TRUE(driver->tapTag(StageSelectScene::item00Tag));
    EXPECT_EQ(destinationLeftFor(*driver), Loading::prologueTag);
}

TEST_F(StageSelectTest, StartingAStageResetsItsSavedStateFirst) {
    // Leftovers of an earlier game, each different from what a fresh start leaves, so that the
    // checks after the tap can tell a reset from no change.
    data()->setGameStage(5);
    data()->setGameStatus(2);
    data()->setKeyTag(1, 42);
    data()->setToggleKeyFlag(1, true);
    show({1, 2, 3});
    ASSERT_TRUE(driver->tapTag(StageSelectScene::item00Tag + 3));
    // These checks come straight after the tap, before the test waits for the destination: the
    // reset must not be left to the play scene.
    EXPECT_EQ(data()->getGamePlayStage(), 3);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1), 0);
    EXPECT_NE(data()->getKeyTag(1), 42);
    EXPECT_FALSE(data()->getToggleKeyFlag(1));
    EXPECT_EQ(destinationLeftFor(*driver), Loading::gamePlayTag);
}

// The platform's back key and escape do what the home button does.
TEST_F(StageSelectTest, TheBackKeyLeadsBackToTheTitleAsHomeDoes) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "back");
        show({3});
        escape ? driver->pressEscape() : driver->pressBack();
        EXPECT_EQ(buttonSounds(*driver), 1);
        EXPECT_EQ(destinationLeftFor(*driver), Loading::backTitleTag);
    }
}

}  // namespace

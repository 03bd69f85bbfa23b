// The ways out of a stage: the endings by branch and mice, the stage clear,
// the game over, and home through the back-to-title box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "engine/core/Scene.h"
#include "engine/core/UserDefault.h"
#include "support/game/GameDriver.h"
#include "support/game/RecordingStage.h"

namespace {

class StageEnds : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        common::DataManager::getInstance()->setGamePlayStage(1);
        stage = testing_support::RecordingStage::create(1);
        ASSERT_NE(stage, nullptr);
        auto* scene = engine::Scene::create();
        scene->addChild(stage);
        driver->runScene(scene);
    }

    std::string destination() const { return driver->destination(); }

    int gameStatus() const { return engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1); }

    testing_support::RecordingStage* stage = nullptr;
};

TEST_F(StageEnds, TheEndingFollowsTheBranchAndTheMice) {
    const struct {
        int branch;
        int mice;
        const char* ending;  // "" when the scene stays
    } cases[] = {
        {0, 0, "EndingScene1"}, {1, 0, "EndingScene0"},  {2, 12, "EndingScene0"},
        {3, 11, "EndingScene2"}, {3, 12, "EndingScene3"}, {5, 12, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("branch " + std::to_string(c.branch) + " mice " + std::to_string(c.mice));
        // A fresh game for each case.
        driver.reset();
        SetUp();
        auto* data = common::DataManager::getInstance();
        for (int mouse = 1; mouse <= 12; ++mouse) data->setCollectionFlag(mouse, mouse <= c.mice);
        Sounds::playBgmLocation(1);
        const std::string before = destination();

        stage->callEnding(c.branch);
        EXPECT_EQ(Sounds::getBgmId(), Sounds::kNoBgm);
        EXPECT_EQ(gameStatus(), 2);
        driver->stepSeconds(2.0);
        EXPECT_EQ(destination(), *c.ending ? std::string(c.ending) : before);
        EXPECT_TRUE(driver->log().contains("trackEvent category[Stage] action[End7] label[iOS]"));
    }
}

TEST_F(StageEnds, AClearedStageFadesToTheStageClearSceneInTwoSeconds) {
    Sounds::playBgmLocation(1);
    GamePlay::GamePlayLayerCommon::__endStage();
    EXPECT_EQ(gameStatus(), 2);
    EXPECT_EQ(Sounds::getBgmId(), Sounds::kNoBgm);
    EXPECT_TRUE(driver->log().contains("trackEvent category[Stage] action[End1] label[iOS]"));
    driver->stepSeconds(1.8);
    EXPECT_NE(destination(), "NextStage::NextStageScene");
    driver->stepSeconds(0.4);
    EXPECT_EQ(destination(), "NextStage::NextStageScene");
}

TEST_F(StageEnds, AGameOverFadesInHalfASecondAndLeavesTheMusicAlone) {
    Sounds::playBgmLocation(1);
    const int music = Sounds::getBgmId();
    GamePlay::GamePlayLayerCommon::callStageGameOver();
    EXPECT_EQ(Sounds::getBgmId(), music);
    driver->stepSeconds(0.7);
    EXPECT_EQ(destination(), "NextStage::GameOverScene");
}

TEST_F(StageEnds, TheHomeButtonAsksFirstAndYesGoesToTheTitle) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    ASSERT_TRUE(driver->tapTag(9));  // the header's home button
    driver->stepSeconds(1.0);
    ASSERT_NE(stage->getChildByTag(GamePlay::kCoverTag), nullptr);

    // No closes the box and the stage goes on.
    ASSERT_TRUE(driver->tapTag(2));
    driver->stepSeconds(1.0);
    EXPECT_EQ(destination(), "testing_support::RecordingStage");

    ASSERT_TRUE(driver->tapTag(9));
    driver->stepSeconds(1.0);
    ASSERT_TRUE(driver->tapTag(1));  // yes
    ASSERT_TRUE(driver->stepUntil([&] { return destination() == "GameStart::GameStartScene"; }, 5 * 60));
}

TEST_F(StageEnds, TheHomeButtonDoesNothingWhileTapsAreOff) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    stage->setTouchFlag(false);
    ASSERT_TRUE(driver->tapTag(9));
    driver->stepSeconds(1.0);
    EXPECT_FALSE(driver->log().contains("GamePlayLayerCommon::__itemTouchHome"));
}

}  // namespace

// Stage 1 played as a player would, through real taps: the title, every
// talk line, the bag, the box and its quorvane, the character, the mouse,
// and on to the stage-clear scene and the next stage.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Layer.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "engine/core/Scene.h"
#include "engine/core/UserDefault.h"
#include "game/ScreenCapture.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

namespace {

constexpr int kSeconds = testing_support::GameDriver::kFramesPerSecond;

using testing_support::findNode;

class StageOne : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        auto* data = common::DataManager::getInstance();
        data->setGamePlayStage(1);
        data->resetStageData(1);
        driver->runScene(GamePlay::GamePlayScene::createScene());
        stage = findNode<GamePlay::GamePlayStage01Layer>(driver->runningScene());
        ASSERT_NE(stage, nullptr);
    }

    int lineEnds() const {
        int count = 0;
        for (const std::string& line : driver->log().lines()) {
            if (line.find("_textLoadEnd::") == 0) ++count;
        }
        return count;
    }

    Typewriter::TypewriterLayer* talk() const {
        return findNode<Typewriter::TypewriterLayer>(driver->runningScene());
    }

    // Waits for a talk, then taps it through: each tap once the line shown
    // has ended, one tap a line (the last one closes the box). Returns the
    // taps made, or -1 when no talk came or it did not close.
    int finishTalk(const std::function<void()>& onFirstLine = {}) {
        if (!driver->stepUntil([&] { return talk() != nullptr; }, 3 * kSeconds)) return -1;
        int taps = 0;
        int ended = lineEnds();
        while (talk() != nullptr && taps < 20) {
            if (!driver->stepUntil([&] { return lineEnds() > ended || talk() == nullptr; }, 3 * kSeconds)) return -1;
            if (talk() == nullptr) break;
            ended = lineEnds();
            driver->stepSeconds(0.1);
            if (taps == 0 && onFirstLine) onFirstLine();
            driver->tapAt(320, 1000);
            ++taps;
            driver->step(2);
        }
        return talk() == nullptr ? taps : -1;
    }

    // The back button of the pop-up on top, once it shows.
    void tapBack() {
        driver->stepSeconds(0.3);
        driver->tapAt(320, 1136 - 50);
        driver->step(2);
    }

    bool saved(const std::string& key) const { return engine::UserDefault::getInstance()->getBoolForKey(key.c_str()); }

    GamePlay::GamePlayStage01Layer* stage = nullptr;
};

TEST_F(StageOne, PlayedThroughToTheNextStage) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getStep() == 1; }, 5 * kSeconds)) << "the stage title never ended";
    // The first talk over the room, under the header (the footer's arrows
    // are hidden while a talk runs), pictured for a person to look at.
    EXPECT_GT(finishTalk([&] { testing_support::captureScreen(*driver, "stage1-first-talk"); }), 0);  // "t001"

    // The bag: its close-up types its text, then its back button closes it.
    ASSERT_TRUE(driver->tapTag(21));
    EXPECT_GT(finishTalk(), 0);
    tapBack();
    EXPECT_EQ(findNode<Thumbnail::ThumbnailLayer>(driver->runningScene()), nullptr);

    // The character wants both things first.
    ASSERT_TRUE(driver->tapTag(20));
    EXPECT_GT(finishTalk(), 0);  // "BarnZiru01"
    EXPECT_EQ(stage->getStep(), 1);

    // The box close-up: the lid, then the quorvane.
    ASSERT_TRUE(driver->tapTag(22));
    driver->stepSeconds(1.0);
    ASSERT_TRUE(driver->tapTag(31));
    driver->stepSeconds(2.0);
    ASSERT_TRUE(driver->tapTag(31));
    EXPECT_GT(finishTalk(), 0);
    tapBack();  // the item close-up
    tapBack();  // the box close-up
    EXPECT_EQ(stage->getChildByTag(11), nullptr);

    ASSERT_TRUE(driver->tapTag(20));
    EXPECT_GT(finishTalk(), 0);  // "t002"
    EXPECT_EQ(stage->getStep(), 4);
    driver->stepSeconds(2.0);

    ASSERT_TRUE(driver->tapTag(23));  // the mouse
    EXPECT_GT(finishTalk(), 0);       // its profile's text
    tapBack();
    EXPECT_EQ(stage->getStep(), 7);
    EXPECT_GT(finishTalk(), 0);  // "t003"

    EXPECT_TRUE(saved("GameCollection1OpenKey"));
    ASSERT_TRUE(driver->stepUntil([&] { return driver->currentSceneContent() == "NextStage::NextStageScene"; },
                                  6 * kSeconds));
    EXPECT_TRUE(saved("GameStage1OpenKey"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1), 2);

    // The stage-clear scene opens the next stage when its timeline ends.
    ASSERT_TRUE(driver->stepUntil([&] { return saved("GameStage2OpenKey"); }, 10 * kSeconds));
    EXPECT_EQ(common::DataManager::getInstance()->getGamePlayStage(), 2);
}

TEST_F(StageOne, TheMouseWaitsForBothThingsToBeHandedOver) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->getStep() == 1; }, 5 * kSeconds));
    finishTalk();
    driver->tapTag(23);
    driver->stepSeconds(1.0);
    EXPECT_EQ(findNode<Thumbnail::nezumiLayer>(driver->runningScene()), nullptr);
    EXPECT_FALSE(saved("GameCollection1OpenKey"));
}

}  // namespace

// Every menu, every pair of its scene-changing inputs in one frame (two
// fingers on two buttons, a button and the back key): the first change is
// the only one. One loading trip is made, for the first one's destination,
// and the save is set up for that trip alone (the stage to play, its
// progress reset), whatever the second one would have set up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/Scene/Games/GameClearScene.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/Games/NextStageScene.h"
#include "Classes/Views/Scene/Games/ResultScene.h"
#include "Classes/Views/Scene/Games/StageSelectScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "Classes/Views/Scene/Options/HintScene.h"
#include "RouterWatch.h"
#include "engine/scene/Director.h"
#include "support/game/GameDriver.h"

namespace {

using testing_support::data;
using testing_support::GameDriver;

// The back key, among a menu's buttons.
constexpr int kOneChangeBackKey = -1;
// The stage the save plays when the menu shows, and a mark in the header's
// columns that only a stage's reset takes away.
constexpr int kOneChangeStageInPlay = 4;
constexpr int kOneChangeMark = 42;

struct OneChangeInput {
    int tag;  // a button's tag, or kOneChangeBackKey
    int destination;
    int stage;  // the stage it starts from its beginning; 0 for none
};

struct OneChangeMenu {
    const char* name;
    std::function<engine::Scene*()> make;
    std::vector<OneChangeInput> inputs;
    // Frames the menu runs before the taps (the result animation's end
    // moves the stage in play on).
    int framesFirst = 0;
};

std::vector<OneChangeMenu> oneChangeMenus() {
    using GameStart::GameStartScene;
    using StageSelect::StageSelectScene;
    const auto result = [](const char* name, std::function<engine::Scene*()> make, bool withNext) {
        OneChangeMenu menu{name,
                           std::move(make),
                           {{NextStage::GameStartTag, Loading::backTitleTag, 0},
                            {NextStage::stageSelectTag, Loading::stageSelectTag, 0}},
                           3 * GameDriver::kFramesPerSecond};
        // Next plays the stage in play as the tap finds it.
        if (withNext) menu.inputs.push_back({NextStage::nextTag, Loading::gamePlayTag, -1});
        return menu;
    };
    std::vector<OneChangeMenu> menus = {
        {"the title",
         [] { return GameStartScene::createScene(); },
         {{GameStartScene::startTag, Loading::gamePlayTag, 7},
          {GameStartScene::stageSelectTag, Loading::stageSelectTag, 0},
          {GameStartScene::hintTag, Loading::hintTag, 0},
          {GameStartScene::collectionTag, Loading::characterListTag, 0}}},
        {"the stage select",
         [] { return StageSelectScene::createScene(); },
         {{StageSelectScene::item00Tag, Loading::prologueTag, 0},
          {StageSelectScene::homeTag, Loading::backTitleTag, 0},
          {kOneChangeBackKey, Loading::backTitleTag, 0}}},
        {"the hints",
         [] { return Hint::HintScene::createScene(); },
         {{Hint::HintScene::kTopTag, Loading::backTitleTag, 0}, {kOneChangeBackKey, Loading::backTitleTag, 0}}},
        {"the mice",
         [] { return CharacterList::CharacterListScene::createScene(); },
         {{CharacterList::CharacterListScene::kBackTag, Loading::backTitleTag, 0},
          {kOneChangeBackKey, Loading::backTitleTag, 0}}},
        result(
            "the stage clear", [] { return NextStage::NextStageScene::createScene(); }, true),
        result(
            "the game over", [] { return NextStage::GameOverScene::createScene(); }, true),
        result(
            "the game clear", [] { return NextStage::GameClearScene::createScene(); }, false),
    };
    for (int stage = 1; stage <= common::DataManager::kStageCount; ++stage) {
        menus[1].inputs.push_back({stage, Loading::gamePlayTag, stage});
    }
    return menus;
}

class OneChangeAFrame : public testing_support::GameTest, public testing::WithParamInterface<int> {
protected:
    void tapButton(int tag) {
        engine::MenuItem* item = driver->findMenuItem(tag);
        ASSERT_NE(item, nullptr) << "no button " << tag;
        const engine::Vec2 at = driver->framePointOf(item);
        driver->tapAt(at.x, at.y);
    }
};

TEST_P(OneChangeAFrame, EveryPairOfItsInputsChangesTheSceneOnceForTheFirst) {
    const OneChangeMenu menu = oneChangeMenus()[GetParam()];
    {
        for (const OneChangeInput& first : menu.inputs) {
            for (const OneChangeInput& second : menu.inputs) {
                // The key acts as its frame's input is read, after the
                // fingers of that frame: it can only come second.
                if (&first == &second || first.tag == kOneChangeBackKey) continue;
                SCOPED_TRACE(std::string(menu.name) + ": " + std::to_string(first.tag) + " then " +
                             std::to_string(second.tag));
                driver.reset();  // one driver at a time: they share the director
                driver = std::make_unique<GameDriver>();
                ASSERT_TRUE(driver->ok());
                auto* save = data();
                save->setGameStage(7);
                for (int stage = 1; stage <= common::DataManager::kStageCount; ++stage) {
                    save->setOpenStageFlag(stage, true);
                }
                save->setGamePlayStage(kOneChangeStageInPlay);
                driver->runScene(menu.make());
                driver->step(menu.framesFirst);
                save->setKeyTag(2, kOneChangeMark);
                const int inPlay = save->getGamePlayStage();
                const int stage = first.stage < 0 ? inPlay : first.stage;

                if (second.tag == kOneChangeBackKey) {
                    // The key comes up in the frame of the tap.
                    driver->pressKey(engine::EventKeyboard::KeyCode::KEY_BACK, [&] { tapButton(first.tag); });
                } else {
                    tapButton(first.tag);
                    tapButton(second.tag);
                }
                EXPECT_EQ(testing_support::destinationLeftFor(*driver), first.destination);
                EXPECT_FALSE(driver->director()->isEndRequested());
                EXPECT_EQ(driver->log().count("LoadingScene::init"), 1) << "one trip";
                EXPECT_EQ(save->getGamePlayStage(), stage != 0 ? stage : inPlay) << "the stage in play";
                EXPECT_EQ(save->getKeyTag(2) == kOneChangeMark, stage == 0) << "the stage's reset";
            }
        }
    }
}

// A menu each, so that the menus spread over the test's shards.
INSTANTIATE_TEST_SUITE_P(EveryMenu, OneChangeAFrame, testing::Range(0, static_cast<int>(oneChangeMenus().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name = oneChangeMenus()[info.param].name;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace

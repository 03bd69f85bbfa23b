// The stage-clear, game-clear and game-over scenes, driven by real taps:
// what the end of the clear animation writes, where each button of the
// result menu leads, what is hidden, the music, and what a missing or
// partial scene file leaves the player with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/Scene/Games/CCBGameNextStage.h"
#include "Classes/Views/Scene/Games/GameClearScene.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/Games/NextStageScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "GameTestNames.h"
#include "engine/core/RefPtr.h"
#include "engine/core/UserDefault.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"
#include "game/RouterWatch.h"
#include "game/ScreenCapture.h"
#include "support/game/GameDriver.h"
#include "tools/scenewriter/SceneJson.h"

using testing_support::GameDriver;

namespace {

// Longer than the result animation of both files.
constexpr double kPastTheAnimation = 2.0;

enum class Result { STAGE_CLEAR, GAME_CLEAR, GAME_OVER };

struct SceneCase {
    Result result;
    const char* name;
    const char* music;
};

const std::vector<SceneCase> kScenes = {
    {Result::STAGE_CLEAR, "NextStageScene", "Sounds/BGM/Common/stageclear.mp3"},
    {Result::GAME_CLEAR, "GameClearScene", "Sounds/BGM/Scenario/secretend.mp3"},
    {Result::GAME_OVER, "GameOverScene", "Sounds/BGM/Scenario/badend.mp3"},
};

engine::Scene* createScene(Result result) {
    switch (result) {
        case Result::STAGE_CLEAR: return NextStage::NextStageScene::createScene();
        case Result::GAME_CLEAR: return NextStage::GameClearScene::createScene();
        case Result::GAME_OVER: return NextStage::GameOverScene::createScene();
    }
    return nullptr;
}

using testing_support::data;
bool selectSceneOpenFlag() { return engine::UserDefault::getInstance()->getBoolForKey("SelectSceneOpenFlag", false); }
int gameStatus() { return engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1); }

using testing_support::contentOf;

class ResultScenes : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Sounds::stopBgm();
        driver->runScene(engine::Scene::create());
    }

    // Shows the scene at once, as it is when the fade into it has ended.
    NextStage::ResultScene* show(Result result) {
        engine::Scene* scene = createScene(result);
        driver->runScene(scene);
        driver->audio().clear();
        auto* layer = contentOf<NextStage::ResultScene>(scene);
        EXPECT_NE(layer, nullptr);
        return layer;
    }

    int destinationLeftFor() { return testing_support::destinationLeftFor(*driver); }
    int buttonSounds() const { return testing_support::buttonSounds(*driver); }

    // A stage cleared as the player sees it: the scene runs until its
    // animation has ended.
    void clearStage(int stage) {
        data()->setGamePlayStage(stage);
        show(Result::STAGE_CLEAR);
        driver->stepSeconds(kPastTheAnimation);
    }
};

TEST_F(ResultScenes, EndOfTheClearAnimationOpensTheNextStageAndMakesItTheStageInPlay) {
    struct Case {
        const char* what;
        int cleared;
        int highestBefore;
        int highestAfter;
        bool selectFlag;
        int playAfter;
    };
    const Case cases[] = {
        {"first clear of stage 2", 2, 2, 3, true, 3},
        {"stage 2 again after stage 5 was reached", 2, 5, 5, false, 3},
        {"first clear of stage 6", 6, 6, 7, true, 7},
        // There is no stage 8: nothing goes past the last stage.
        {"the last stage", 7, 7, 7, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data()->setGameStage(c.highestBefore);
        data()->setGamePlayStage(c.cleared);
        data()->setSelectSceneOpenFlag(false);
        for (int stage = 1; stage <= common::DataManager::kStageCount; ++stage) data()->setOpenStageFlag(stage, false);

        show(Result::STAGE_CLEAR);
        driver->stepSeconds(0.5);
        EXPECT_EQ(data()->getGamePlayStage(), c.cleared) << "moved on before the animation ended";

        driver->stepSeconds(kPastTheAnimation);
        EXPECT_TRUE(
            driver->log().contains("NextStageScene::__callEndAnime _stageTag[" + std::to_string(c.cleared) + "]"));
        for (int stage = 1; stage <= common::DataManager::kStageCount; ++stage) {
            EXPECT_EQ(data()->getOpenStageFlag(stage), stage == c.cleared + 1) << "stage " << stage;
        }
        EXPECT_EQ(data()->getGameStage(), c.highestAfter);
        EXPECT_EQ(selectSceneOpenFlag(), c.selectFlag);
        EXPECT_EQ(data()->getGamePlayStage(), c.playAfter);
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("GamePlayStageKey", 0), c.playAfter);
        // The hidden mice are the stage scripts' matter.
        for (int mouse = 1; mouse <= common::DataManager::kCollectionCount; ++mouse) {
            EXPECT_FALSE(data()->getCollectionFlag(mouse));
        }
    }
}

TEST_F(ResultScenes, FirstClearsOfStagesThreeAndSixAreMarkedAndStageFourAsksForARatingEachTime) {
    const char* kRating = "rating prompt: appLaunched";
    for (int stage : {3, 4, 5, 6}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const int promptsBefore = driver->log().count(kRating);
        clearStage(stage);
        clearStage(stage);
        EXPECT_EQ(data()->getTweetStage03Flag(), stage >= 3);
        EXPECT_EQ(data()->getTweetStage06Flag(), stage >= 6);
        EXPECT_EQ(driver->log().count(kRating) - promptsBefore, stage == 4 ? 2 : 0);
    }
}

// Every button that changes scene, on every scene: the button sound once,
// the log line, and a 0.5 s fade into the router bound for the right place.
TEST_F(ResultScenes, ButtonsLeaveThroughTheRouter) {
    struct Button {
        int tag;
        int destination;
    };
    const Button buttons[] = {{NextStage::GameStartTag, Loading::backTitleTag},
                              {NextStage::stageSelectTag, Loading::stageSelectTag},
                              {NextStage::nextTag, Loading::gamePlayTag}};
    for (const SceneCase& scene : kScenes) {
        for (const Button& button : buttons) {
            if (scene.result == Result::GAME_CLEAR && button.tag == NextStage::nextTag) continue;
            SCOPED_TRACE(std::string(scene.name) + " tag " + std::to_string(button.tag));
            show(scene.result);
            driver->stepSeconds(kPastTheAnimation);
            driver->audio().clear();
            const int menuLines =
                driver->log().count(std::string(scene.name) + "::menuCallback[" + std::to_string(button.tag) + "]");

            ASSERT_TRUE(driver->tapTag(button.tag));
            EXPECT_EQ(buttonSounds(), 1);
            EXPECT_EQ(
                driver->log().count(std::string(scene.name) + "::menuCallback[" + std::to_string(button.tag) + "]"),
                menuLines + 1);
            EXPECT_EQ(destinationLeftFor(), button.destination);
        }
    }
}

// "Next" resets the items of the stage in play: the stage after the one
// cleared, or the stage that was lost. Stage 5 starts with items of its own
// in the header, so its reset shows which stage was reset.
TEST_F(ResultScenes, NextResetsAndPlaysTheStageInPlay) {
    struct Case {
        Result result;
        int stageBefore;
        int stagePlayed;
    };
    const Case cases[] = {{Result::STAGE_CLEAR, 4, 5}, {Result::GAME_OVER, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stageBefore);
        data()->setGamePlayStage(c.stageBefore);
        data()->setGameStatus(2);
        data()->setKeyTag(2, 42);
        data()->setToggleKeyFlag(2, true);
        show(c.result);
        driver->stepSeconds(kPastTheAnimation);

        ASSERT_TRUE(driver->tapTag(NextStage::nextTag));
        EXPECT_EQ(data()->getGamePlayStage(), c.stagePlayed);
        EXPECT_EQ(data()->getKeyTag(1), 1);
        EXPECT_EQ(data()->getKeyTag(2), 13);
        EXPECT_FALSE(data()->getToggleKeyFlag(2));
        EXPECT_EQ(gameStatus(), 0);
        EXPECT_EQ(destinationLeftFor(), Loading::gamePlayTag);
    }
}

// Two fingers on two buttons in one frame: the first change stands alone,
// and a Next that comes second resets nothing.
TEST_F(ResultScenes, OneTapLeavesOnceWhateverElseComesInItsFrame) {
    const auto tapButton = [&](int tag) {
        const engine::Vec2 at = driver->framePointOf(driver->findMenuItem(tag));
        driver->tapAt(at.x, at.y);
    };
    for (Result result : {Result::STAGE_CLEAR, Result::GAME_OVER}) {
        SCOPED_TRACE(static_cast<int>(result));
        data()->setGamePlayStage(4);
        show(result);
        driver->stepSeconds(kPastTheAnimation);
        data()->setKeyTag(2, 42);
        driver->audio().clear();
        const int loadings = driver->log().count("LoadingScene::init");
        tapButton(NextStage::stageSelectTag);
        tapButton(NextStage::nextTag);
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_EQ(data()->getKeyTag(2), 42) << "the second Next reset the stage";
        EXPECT_EQ(destinationLeftFor(), Loading::stageSelectTag);
        EXPECT_EQ(driver->log().count("LoadingScene::init"), loadings + 1);
    }
}

// "Next" tapped while the clear animation still runs replays the stage
// just cleared; the animation's end, reached during the fade away (the
// animation takes 1.5 s, the fade 0.5 s), must not then move the stage in
// play on under the reset items.
TEST_F(ResultScenes, NextBeforeTheClearAnimationEndsReplaysTheStageJustCleared) {
    data()->setGameStage(4);
    data()->setGamePlayStage(4);
    data()->setKeyTag(2, 42);
    show(Result::STAGE_CLEAR);
    driver->stepSeconds(1.2);
    ASSERT_TRUE(driver->tapTag(NextStage::nextTag));
    EXPECT_EQ(data()->getKeyTag(2), common::DataManager::kEmptyKeyTag);
    driver->stepSeconds(kPastTheAnimation);

    EXPECT_EQ(data()->getGamePlayStage(), 4);
    EXPECT_EQ(data()->getGameStage(), 4);
    EXPECT_FALSE(data()->getOpenStageFlag(5));
    EXPECT_TRUE(driver->log().contains("NextStageScene: the result animation ended while the scene is being left"));
}

TEST_F(ResultScenes, PromotionIsHiddenAndTheGameClearHasNoNext) {
    for (const SceneCase& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        NextStage::ResultScene* layer = show(scene.result);
        ASSERT_NE(layer, nullptr);
        NextStage::CCBGameNextStage* result = layer->getResultNode();
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result->plorinIcons, nullptr);
        ASSERT_NE(result->miniCharaStageItem, nullptr);
        EXPECT_FALSE(result->plorinIcons->isVisible());
        EXPECT_TRUE(result->miniCharaStageItem->isVisible());
        EXPECT_EQ(driver->findMenuItem(NextStage::adsTag), nullptr);
        EXPECT_EQ(driver->findMenuItem(NextStage::plorinGameTag), nullptr);
        EXPECT_EQ(driver->findMenuItem(NextStage::nextTag) != nullptr, scene.result != Result::GAME_CLEAR);
        EXPECT_NE(driver->findMenuItem(NextStage::GameStartTag), nullptr);
        EXPECT_NE(driver->findMenuItem(NextStage::stageSelectTag), nullptr);
    }
}

// The game clear says which ending was told: its charm shows the last
// picture of that ending.
TEST_F(ResultScenes, TheGameClearShowsTheEndingThatWasTold) {
    using Ending = NextStage::GameClearScene::Ending;
    const std::pair<Ending, const char*> cases[] = {{Ending::Good, "Image/Result/endingGood.png"},
                                                    {Ending::Secret, "Image/Result/endingSecret.png"}};
    for (const auto& [ending, picture] : cases) {
        SCOPED_TRACE(picture);
        engine::Scene* scene = NextStage::GameClearScene::createScene(ending);
        driver->runScene(scene);
        auto* layer = contentOf<NextStage::ResultScene>(scene);
        ASSERT_NE(layer, nullptr);
        engine::Sprite* charm = layer->getResultNode()->miniCharaStageItem;
        ASSERT_NE(charm, nullptr);
        EXPECT_TRUE(charm->isVisible());
        EXPECT_EQ(charm->getTexture(), engine::Director::getInstance()->getTextureCache()->getTextureForKey(picture));
        EXPECT_NE(charm->getTexture(), nullptr);
    }
}

// The sprites under a node that show the frame, visible or not.
void spritesShowing(engine::Node* node, engine::SpriteFrame* frame, std::vector<engine::Sprite*>& found) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node); sprite != nullptr && sprite->isFrameDisplayed(frame))
        found.push_back(sprite);
    for (engine::Node* child : node->getChildren()) spritesShowing(child, frame, found);
}

// The stage clear names the stage just cleared with that stage's own scroll,
// shown once the animation has faded it in; the game clear, which shows the
// ending instead, and the game over name none.
TEST_F(ResultScenes, TheStageClearNamesTheStageCleared) {
    // Which scrolls show, by stage. The frames are taken as the scene is
    // made: its sweeps drop those no sprite shows from the cache later.
    using Scrolls = std::vector<std::pair<int, engine::RefPtr<engine::SpriteFrame>>>;
    auto scrollsOf = [] {
        Scrolls scrolls;
        for (int stage = 1; stage <= common::DataManager::kStageCount; ++stage) {
            engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(
                "clearStage" + std::to_string(stage) + ".png");
            if (frame != nullptr) scrolls.emplace_back(stage, engine::RefPtr<engine::SpriteFrame>(frame));
        }
        return scrolls;
    };
    auto shownScrolls = [](NextStage::ResultScene* layer, const Scrolls& scrolls) {
        std::vector<std::pair<int, engine::Sprite*>> shown;
        for (const auto& [stage, frame] : scrolls) {
            std::vector<engine::Sprite*> found;
            spritesShowing(layer, frame.get(), found);
            for (engine::Sprite* sprite : found) {
                if (sprite->isVisible()) shown.emplace_back(stage, sprite);
            }
        }
        return shown;
    };
    for (int stage : {1, 4, 6, 7}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        data()->setGamePlayStage(stage);
        NextStage::ResultScene* layer = show(Result::STAGE_CLEAR);
        ASSERT_NE(layer, nullptr);
        const Scrolls scrolls = scrollsOf();
        EXPECT_EQ(scrolls.size(), 7u);
        driver->stepSeconds(kPastTheAnimation);
        const auto shown = shownScrolls(layer, scrolls);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, stage);
        EXPECT_EQ(shown[0].second->getDisplayedOpacity(), 255);
    }
    for (Result other : {Result::GAME_CLEAR, Result::GAME_OVER}) {
        data()->setGamePlayStage(7);
        NextStage::ResultScene* layer = show(other);
        ASSERT_NE(layer, nullptr);
        const Scrolls scrolls = scrollsOf();
        driver->stepSeconds(kPastTheAnimation);
        EXPECT_TRUE(shownScrolls(layer, scrolls).empty());
    }
}

// Were the promotion buttons shown, they would play the button sound and
// leave the scene in place (the other games' button opens the maker's page).
TEST_F(ResultScenes, PromotionButtonsLeaveTheSceneInPlace) {
    NextStage::ResultScene* layer = show(Result::GAME_OVER);
    ASSERT_NE(layer, nullptr);
    engine::Scene* scene = driver->runningScene();
    layer->getResultNode()->ads->setVisible(true);
    layer->getResultNode()->plorinIconsMenu->setVisible(true);

    ASSERT_TRUE(driver->tapTag(NextStage::adsTag));
    ASSERT_TRUE(driver->tapTag(NextStage::plorinGameTag));
    driver->stepSeconds(1.0);
    EXPECT_EQ(buttonSounds(), 2);
    EXPECT_TRUE(driver->log().contains("GameOverScene::menuCallback[4]"));
    EXPECT_TRUE(driver->log().contains("static_AppSeries_show"));
    EXPECT_EQ(driver->runningScene(), scene);
}

// Each scene starts its own music as it enters; only the stage clear's
// animation end writes anything.
TEST_F(ResultScenes, MusicOnEntryAndOnlyTheStageClearMovesTheStageOn) {
    for (const SceneCase& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        data()->setGamePlayStage(2);
        Sounds::stopBgm();
        driver->audio().clear();
        driver->runScene(createScene(scene.result));
        EXPECT_EQ(driver->audio().music.size(), 1u);
        EXPECT_TRUE(driver->audio().playedMusic(scene.music));
        driver->stepSeconds(kPastTheAnimation);
        EXPECT_EQ(data()->getGamePlayStage(), scene.result == Result::STAGE_CLEAR ? 3 : 2);
    }
}

// The result screens as a player sees them, saved into the build tree for a
// person to look at; the visible buttons are drawn where they are tapped.
TEST_F(ResultScenes, ScreensDrawTheirButtons) {
    for (const SceneCase& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        show(scene.result);
        driver->stepSeconds(kPastTheAnimation);
        const testing_support::ScreenCapture screen = testing_support::captureScreen(*driver, scene.name);
        ASSERT_EQ(screen.frame.width, GameDriver::kFrameWidth);
        // The title button's centre is not the backdrop's colour.
        engine::MenuItem* title = driver->findMenuItem(NextStage::GameStartTag);
        ASSERT_NE(title, nullptr);
        const engine::Vec2 at = driver->framePointOf(title);
        EXPECT_NE(screen.rgbAt(at.x, at.y), screen.rgbAt(8, 8));
    }
}

// A resource folder of its own for each test, holding only what the test
// writes into it.
class ResultScenesWithOwnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            std::filesystem::temp_directory_path() / ("result-scenes-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "CCB/Options");
        driver = std::make_unique<GameDriver>(root.string());
        ASSERT_TRUE(driver->ok());
        driver->runScene(engine::Scene::create());
    }
    void TearDown() override {
        driver.reset();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    std::unique_ptr<GameDriver> driver;
};

// Without its scene file a result scene is the way back to the title, so
// whoever leaves for it never strands the player; a stage clear is recorded
// all the same.
TEST_F(ResultScenesWithOwnFiles, WithoutItsFileAResultSceneLeadsBackToTheTitle) {
    for (const SceneCase& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        data()->setGameStage(2);
        data()->setGamePlayStage(2);
        engine::Scene* made = createScene(scene.result);
        ASSERT_NE(made, nullptr);
        auto* loading = contentOf<Loading::LoadingScene>(made);
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->getDestinationTag(), Loading::backTitleTag);
        EXPECT_TRUE(driver->log().contains(std::string(scene.name) + "::createScene: the scene could not be built"));
        EXPECT_EQ(data()->getGamePlayStage(), scene.result == Result::STAGE_CLEAR ? 3 : 2);
    }
}

// A file that lacks the members and buttons: each missing member is
// logged, and the scene is built and runs without them.
TEST_F(ResultScenesWithOwnFiles, MissingMembersAreLoggedAndSkipped) {
    const auto document = scenewriter::documentFromJson(R"({"root": {"class": "mainLayer"}})");
    const std::vector<std::uint8_t> bytes = scenewriter::serialise(document);
    std::ofstream(root / "CCB/Options/GameOver.ccbi", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    engine::Scene* scene = NextStage::GameOverScene::createScene();
    auto* layer = contentOf<NextStage::ResultScene>(scene);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getResultNode(), nullptr);
    for (const char* member : {"ads", "plorinIconsMenu", "nextStage", "plorinIcons", "miniCharaStageItem"}) {
        EXPECT_TRUE(driver->log().contains("CCBGameNextStage: CCB/Options/GameOver.ccbi has no member \"" +
                                           std::string(member) + "\""))
            << member;
    }
    driver->runScene(scene);
    driver->stepSeconds(kPastTheAnimation);
    EXPECT_EQ(driver->runningScene(), scene);
}

}  // namespace

namespace {

// The back key on a result scene does what its title button does: the
// button's sound, and the trip to the title; a second key in the frame
// changes nothing more.
TEST_F(ResultScenes, TheBackKeyGoesToTheTitleAsTheTitleButtonDoes) {
    for (const SceneCase& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        data()->setGamePlayStage(3);
        show(scene.result);
        driver->stepSeconds(kPastTheAnimation);
        const int loadings = driver->log().count("LoadingScene::init");
        driver->audio().clear();
        driver->pressBack();
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_EQ(destinationLeftFor(), Loading::backTitleTag);
        EXPECT_EQ(driver->log().count("LoadingScene::init"), loadings + 1);
        EXPECT_FALSE(driver->director()->isEndRequested());
    }
}

}  // namespace

// The title scene through real taps and keys: start or continue by the
// save, the buttons that leave through the router and those that call the
// outside services, the ending marks, the music, the back key, and the
// how-to-play pages over it.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/StoreLinks.h"
#include "Classes/Views/CCBI/GameStart/CCBGameStart.h"
#include "Classes/Views/CCBI/GameStart/PlayHelpLayer.h"
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "GameTestNames.h"
#include "engine/core/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "game/RouterWatch.h"
#include "game/ScreenCapture.h"
#include "proj.linux/services/ServiceHub.h"
#include "support/game/GameDriver.h"

using GameStart::GameStartScene;
// The how-to-play pages' close button: every tag but the page buttons'
// closes them.
constexpr int kHelpCloseTag = 3;
using testing_support::buttonSounds;
using testing_support::destinationLeftFor;
using testing_support::GameDriver;

namespace {

using testing_support::data;

class TitleScene : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        services::ServiceHub::get().configure(services::ServiceSettings{});
        Sounds::stopBgm();
    }
    void TearDown() override {
        services::ServiceHub::get().configure(services::ServiceSettings{});
        GameTest::TearDown();
    }

    // The title as it is when the fade into it has ended.
    GameStartScene* show() {
        engine::Scene* scene = GameStartScene::createScene();
        driver->runScene(scene);
        auto* title = testing_support::contentOf<GameStartScene>(scene);
        EXPECT_NE(title, nullptr);
        if (title != nullptr) {
            EXPECT_NE(title->getTitle(), nullptr);
        }
        driver->audio().clear();
        return title;
    }
};

TEST_F(TitleScene, StartContinuesAtTheHighestStageReachedWithItsItemsReset) {
    struct Case {
        const char* what;
        int stored;  // 0: nothing saved
        int played;
        const char* reached;  // where the router leads
    };
    const Case cases[] = {
        {"a fresh save: the prologue", 0, 1, "Prologue::PrologueScene"},
        {"stage 4 reached", 4, 4, "GamePlay::GamePlayScene"},
        // A damaged save: a stage outside 1..7 is clamped and written back.
        {"stored 0", -100, 1, "Prologue::PrologueScene"},
        {"stored -3", -3, 1, "Prologue::PrologueScene"},
        {"stored 9", 9, 7, "GamePlay::GamePlayScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.reset();  // one driver at a time: they share the director
        driver = std::make_unique<GameDriver>();
        ASSERT_TRUE(driver->ok());
        auto* store = engine::UserDefault::getInstance();
        if (c.stored != 0) store->setIntegerForKey("GameStageKey", c.stored == -100 ? 0 : c.stored);
        data()->setGamePlayStage(2);
        data()->setGameStatus(2);
        data()->setToggleKeyFlag(2, true);
        show();

        ASSERT_TRUE(driver->tapTag(GameStartScene::startTag));
        EXPECT_EQ(buttonSounds(*driver), 1);
        EXPECT_EQ(store->getIntegerForKey("GameStageKey", 1), c.played);
        EXPECT_EQ(data()->getGamePlayStage(), c.played);
        EXPECT_FALSE(data()->getToggleKeyFlag(2));
        EXPECT_EQ(store->getIntegerForKey("GameStatusKey", -1), 0);
        EXPECT_EQ(destinationLeftFor(*driver), Loading::gamePlayTag);
        driver->stepSeconds(2.0);
        EXPECT_EQ(driver->destination(), c.reached);
    }
}

TEST_F(TitleScene, ButtonsThatLeaveGoThroughTheRouter) {
    struct Button {
        int tag;
        const char* line;
        int destination;
    };
    const Button buttons[] = {{GameStartScene::stageSelectTag, "__callStageSelect", Loading::stageSelectTag},
                              {GameStartScene::hintTag, "__callHint", Loading::hintTag},
                              {GameStartScene::collectionTag, "__callCollection", Loading::characterListTag}};
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.line);
        show();
        ASSERT_TRUE(driver->tapTag(button.tag));
        EXPECT_EQ(buttonSounds(*driver), 1);
        EXPECT_TRUE(driver->log().contains(button.line));
        EXPECT_EQ(destinationLeftFor(*driver), button.destination);
    }
}

// The ads, share and maker buttons call the stand-ins and the title stays.
TEST_F(TitleScene, ServiceButtonsCallTheStandInsAndStay) {
    services::ServiceSettings settings;
    settings.adWallApplicationId = "wall";
    settings.iosStoreLink = "https://store.test/ios/quorvane";
    // Not a link: the game's own address goes into the post instead.
    settings.androidStoreLink = "javascript:alert(1)";
    settings.makerStorePage = "https://store.test/maker";
    services::ServiceHub::get().configure(settings);
    GameStartScene* title = show();

    ASSERT_TRUE(driver->tapTag(GameStartScene::adsTag));
    EXPECT_EQ(buttonSounds(*driver), 2) << "the ads button plays the button sound twice";
    EXPECT_TRUE(driver->log().contains("ad wall: wall 1 shown"));

    driver->audio().clear();
    ASSERT_TRUE(driver->tapTag(GameStartScene::tweetTag));
    EXPECT_EQ(buttonSounds(*driver), 1);
    const std::string post = std::string(
                                 "クオルヴェーンがさまざまな謎に挑戦！イジワルな兄弟から逃れ、ご主人様と一緒に"
                                 "脱出しよう！#脱出ゲーム #クオルヴェーン[iOS版]https://store.test/ios/"
                                 "quorvane [Android版]") +
                             common::kAndroidStoreLink;
    EXPECT_EQ(common::shareText(), post);
    EXPECT_TRUE(driver->log().contains("static_AppTweet_show"));
    EXPECT_TRUE(driver->log().contains("post text[" + post + "] link[]"));
    EXPECT_TRUE(driver->log().contains("the setting \"androidStoreLink\" is not an openable link"));

    ASSERT_TRUE(driver->tapTag(GameStartScene::quillTag));
    EXPECT_TRUE(driver->log().contains("__callQuilloryApp"));
    EXPECT_TRUE(driver->log().contains("https://store.test/maker"));

    driver->step(GameDriver::kFramesPerSecond);
    EXPECT_EQ(testing_support::contentOf<GameStartScene>(driver->runningScene()), title);
}

TEST_F(TitleScene, EndingMarksShowTheEndingsSeen) {
    struct Case {
        const char* what;
        bool secret, good, bad;
    };
    const Case cases[] = {{"none", false, false, false},
                          {"bad only", false, false, true},
                          {"good only", false, true, false},
                          {"secret only", true, false, false},
                          {"all", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data()->setTrueEndFlag(c.secret);
        data()->setGoodEndFlag(c.good);
        data()->setBadEndFlag(c.bad);
        GameStart::CCBGameStart* root = show()->getTitle();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->endinglist->isVisible(), c.secret || c.good || c.bad);
        EXPECT_EQ(root->endinglist01On->isVisible(), c.secret);
        EXPECT_EQ(root->endinglist02On->isVisible(), c.good);
        EXPECT_EQ(root->endinglist03On->isVisible(), c.bad);
    }
    driver->stepSeconds(1.5);
    testing_support::captureScreen(*driver, "title-all-endings");
}

TEST_F(TitleScene, TitleMusicStartsOnlyWhenAnotherTrackPlays) {
    Sounds::playBgmGeneral();
    const int started = driver->log().count("Sounds::playBgmGeneral");
    show();
    EXPECT_EQ(driver->log().count("Sounds::playBgmGeneral"), started) << "the title music was restarted";

    Sounds::playBgmStageCrear();
    show();
    EXPECT_EQ(driver->log().count("Sounds::playBgmGeneral"), started + 1);
    EXPECT_EQ(Sounds::getBgmId(), Sounds::kBgmGeneral);
}

// The platform's back key and escape close the game; space (the key code
// the back key once had) and other keys do not, nor are they logged as it.
TEST_F(TitleScene, BackOrEscapeEndsTheGameOtherKeysDoNot) {
    using Key = engine::EventKeyboard::KeyCode;
    struct Case {
        Key key;
        bool ends;
    };
    for (const Case& c : {Case{Key::KEY_SPACE, false}, Case{Key::KEY_ENTER, false}, Case{Key::KEY_BACK, true},
                          Case{Key::KEY_ESCAPE, true}}) {
        SCOPED_TRACE(static_cast<int>(c.key));
        driver.reset();  // one driver at a time: they share the director
        driver = std::make_unique<GameDriver>();
        ASSERT_TRUE(driver->ok());
        show();
        driver->pressKey(c.key);
        EXPECT_EQ(driver->log().contains("back key pressed"), c.ends);
        EXPECT_EQ(driver->director()->isEndRequested(), c.ends);
    }
}

// Two fingers on two buttons, or a finger and the back key, in one frame:
// the first change stands alone. One loading scene is made (one left over
// would never be freed), Start's reset of the stage happens only when Start
// is the change, and the game goes on.
TEST_F(TitleScene, OneTapChangesTheSceneOnceWhateverElseComesInItsFrame) {
    using Key = engine::EventKeyboard::KeyCode;
    const auto tapButton = [&](int tag) {
        const engine::Vec2 at = driver->framePointOf(driver->findMenuItem(tag));
        driver->tapAt(at.x, at.y);
    };
    struct Case {
        const char* what;
        int first;
        int second;  // 0: the back key instead
        int destination;
    };
    const Case cases[] = {
        {"Start, then Stages", GameStartScene::startTag, GameStartScene::stageSelectTag, Loading::gamePlayTag},
        {"Stages, then Start", GameStartScene::stageSelectTag, GameStartScene::startTag, Loading::stageSelectTag},
        {"Stages and the back key", GameStartScene::stageSelectTag, 0, Loading::stageSelectTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.reset();  // one driver at a time: they share the director
        driver = std::make_unique<GameDriver>();
        ASSERT_TRUE(driver->ok());
        data()->setGameStage(3);
        data()->setGamePlayStage(2);
        data()->setToggleKeyFlag(2, true);
        show();
        ASSERT_NE(driver->findMenuItem(c.first), nullptr);
        if (c.second != 0) {
            tapButton(c.first);
            tapButton(c.second);
        } else {
            driver->pressKey(Key::KEY_BACK, [&] { tapButton(c.first); });
        }
        EXPECT_FALSE(driver->director()->isEndRequested());
        EXPECT_EQ(destinationLeftFor(*driver), c.destination);
        EXPECT_EQ(driver->log().count("LoadingScene::init"), 1);
        EXPECT_EQ(data()->getToggleKeyFlag(2), c.destination != Loading::gamePlayTag) << "Start's reset";
    }
}

// Whether the button with the tag that a finger would reach is the pop-up's.
bool reachesPopup(GameDriver& driver, int tag, engine::Node* popup) {
    for (engine::Node* node = driver.findMenuItem(tag); node != nullptr; node = node->getParent()) {
        if (node == popup) return true;
    }
    return false;
}

TEST_F(TitleScene, HowToPlayTurnsItsPagesAndClosesOnAnyOtherButton) {
    using PlayHelp::PlayHelpPopup;
    GameStartScene* title = show();
    ASSERT_TRUE(driver->tapTag(GameStartScene::helpTag));
    auto* popup = dynamic_cast<PlayHelpPopup*>(title->getChildByTag(GameStartScene::kHelpPopupTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), GameStartScene::kHelpPopupTag);
    // The first page offers "next" only.
    EXPECT_TRUE(reachesPopup(*driver, PlayHelpPopup::nextPageTag, popup));
    EXPECT_FALSE(reachesPopup(*driver, PlayHelpPopup::backPageTag, popup));
    testing_support::captureScreen(*driver, "how-to-play-page1");

    driver->audio().clear();
    ASSERT_TRUE(driver->tapTag(PlayHelpPopup::nextPageTag));
    driver->stepSeconds(0.5);
    EXPECT_EQ(buttonSounds(*driver), 1);
    EXPECT_TRUE(driver->events().ran("nextPage"));
    EXPECT_TRUE(reachesPopup(*driver, PlayHelpPopup::backPageTag, popup));
    EXPECT_FALSE(reachesPopup(*driver, PlayHelpPopup::nextPageTag, popup));
    testing_support::captureScreen(*driver, "how-to-play-page2");

    // The page buttons share tags with the title's menu: the taps reach
    // the pop-up, drawn on top, and nothing below it.
    ASSERT_TRUE(driver->tapTag(PlayHelpPopup::backPageTag));
    driver->stepSeconds(0.5);
    EXPECT_TRUE(driver->events().ran("backPage"));
    EXPECT_TRUE(reachesPopup(*driver, PlayHelpPopup::nextPageTag, popup));
    EXPECT_FALSE(driver->log().contains("startTag"));

    driver->audio().clear();
    ASSERT_TRUE(driver->tapTag(kHelpCloseTag));
    EXPECT_EQ(buttonSounds(*driver), 1);
    EXPECT_EQ(title->getChildByTag(GameStartScene::kHelpPopupTag), nullptr);
    EXPECT_EQ(testing_support::contentOf<GameStartScene>(driver->runningScene()), title);
}

// The back key closes the pages first, as their close button does; only
// over the title itself does it end the game.
TEST_F(TitleScene, TheBackKeyClosesHowToPlayBeforeItEndsTheGame) {
    GameStartScene* title = show();
    ASSERT_TRUE(driver->tapTag(GameStartScene::helpTag));
    ASSERT_NE(title->getChildByTag(GameStartScene::kHelpPopupTag), nullptr);
    driver->audio().clear();
    driver->pressBack();
    EXPECT_EQ(title->getChildByTag(GameStartScene::kHelpPopupTag), nullptr);
    EXPECT_EQ(buttonSounds(*driver), 1);
    EXPECT_FALSE(driver->director()->isEndRequested());
    driver->pressEscape();
    EXPECT_TRUE(driver->director()->isEndRequested());
}

}  // namespace

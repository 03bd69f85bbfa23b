// The ways out of a stage: the endings by branch and mice, the stage clear
// and what it saves, the game over, and home through the back-to-title box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Classes/AppDelegate.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Games/EndingScene.h"
#include "engine/core/FileUtils.h"
#include "engine/core/StringFormat.h"
#include "engine/core/UserDefault.h"
#include "engine/core/Value.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "support/game/FindNode.h"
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

    // A double click's length in the driver's frames.
    static int doubleClickFrames() {
        return static_cast<int>(std::ceil(GamePlay::GamePlayLayerCommon::kDoubleClickSeconds *
                                          testing_support::GameDriver::kFramesPerSecond));
    }

    int gameStatus() const { return engine::UserDefault::getInstance()->getIntegerForKey("GameStatusKey", -1); }

    // What the save file holds once the store's writer has written what the
    // game handed it, read past the store.
    engine::ValueMap onDisk() const {
        engine::UserDefault::getInstance()->flush();
        return engine::FileUtils::getInstance()->getValueMapFromFile(driver->saveFolder() + "UserDefault.plist");
    }
    // A key of the file as a number (its booleans read back as 0 and 1); 0
    // when the file lacks it, as it lacks a flag never set.
    static int savedInt(const engine::ValueMap& saved, const std::string& key) {
        const auto it = saved.find(key);
        return it == saved.end() ? 0 : it->second.asInt();
    }

    testing_support::RecordingStage* stage = nullptr;
};

TEST_F(StageEnds, TheEndingFollowsTheBranchAndTheMice) {
    const struct {
        int branch;
        int mice;
        int ending;  // the ending's status; -1 when the scene stays
    } cases[] = {
        {0, 0, 1}, {1, 0, 0}, {2, 12, 0}, {3, 11, 2}, {3, 12, 3}, {5, 12, -1},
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
        // The stage's music stops; the ending's starts as its scene is made,
        // during the fade into it.
        const int endingMusic = c.ending < 0 ? Sounds::kNoBgm : c.ending < 2 ? 2 : 3;
        EXPECT_EQ(Sounds::getBgmId(), endingMusic);
        EXPECT_EQ(gameStatus(), 2);
        driver->stepSeconds(2.0);
        if (c.ending < 0) {
            EXPECT_EQ(destination(), before);
        } else {
            ASSERT_EQ(destination(), "Ending::EndingScene");
            auto* ending = dynamic_cast<Ending::EndingScene*>(driver->runningScene()->getChildren().at(0));
            ASSERT_NE(ending, nullptr);
            // The good ending is told first when the secret one follows.
            EXPECT_EQ(ending->getEndingKind(), c.ending == 3 ? 2 : c.ending);
            EXPECT_EQ(ending->secretFollows(), c.ending == 3);
        }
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

// The clear is in the save file from the moment the stage ends, so that a
// player who closes the game during the fade or the clear animation keeps
// it; only the stage in play waits for the animation's end to move on.
TEST_F(StageEnds, TheClearIsSavedAsTheStageEnds) {
    const struct {
        const char* what;
        int cleared;
        int highestBefore;
        int highestAfter;
        bool selectFlag;
        bool tweet03;
        bool tweet06;
    } cases[] = {
        {"first clear of stage 2", 2, 2, 3, true, false, false},
        {"first clear of stage 3", 3, 3, 4, true, true, false},
        {"first clear of stage 6", 6, 6, 7, true, false, true},
        {"stage 2 again after stage 5 was reached", 2, 5, 5, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.reset();
        SetUp();
        auto* data = common::DataManager::getInstance();
        data->setGameStage(c.highestBefore);
        data->setGamePlayStage(c.cleared);

        GamePlay::GamePlayLayerCommon::__endStage();
        const engine::ValueMap saved = onDisk();
        EXPECT_EQ(savedInt(saved, engine::formatString("GameStage%dOpenKey", c.cleared + 1)), 1);
        EXPECT_EQ(savedInt(saved, "GameStageKey"), c.highestAfter);
        EXPECT_EQ(savedInt(saved, "SelectSceneOpenFlag"), c.selectFlag ? 1 : 0);
        EXPECT_EQ(savedInt(saved, "TweetStage03"), c.tweet03 ? 1 : 0);
        EXPECT_EQ(savedInt(saved, "TweetStage06"), c.tweet06 ? 1 : 0);
        EXPECT_EQ(savedInt(saved, "GamePlayStageKey"), c.cleared);

        // The clear scene's animation starts with the fade into it and ends
        // 1.5 s in, half a second before the fade does.
        driver->stepSeconds(1.2);
        EXPECT_EQ(savedInt(onDisk(), "GamePlayStageKey"), c.cleared);
        driver->stepSeconds(1.0);
        ASSERT_EQ(destination(), "NextStage::NextStageScene");
        EXPECT_EQ(savedInt(onDisk(), "GamePlayStageKey"), c.cleared + 1);
        EXPECT_EQ(savedInt(onDisk(), "GameStageKey"), c.highestAfter);
    }
}

TEST_F(StageEnds, AGameOverFadesInHalfASecondAndLeavesTheMusicAlone) {
    Sounds::playBgmLocation(1);
    const int music = Sounds::getBgmId();
    GamePlay::GamePlayLayerCommon::callStageGameOver();
    EXPECT_EQ(Sounds::getBgmId(), music);
    driver->stepSeconds(0.7);
    EXPECT_EQ(destination(), "NextStage::GameOverScene");
}

// What only the stage showed, and the close-ups it kept for taps, are let
// go on the result screen, not at the next loading trip: held to it, a
// stage's pictures were each stage's end. What something else holds stays.
TEST_F(StageEnds, TheResultSceneLetsGoOfWhatOnlyTheStageShowed) {
    const struct {
        const char* what;
        void (*end)();
        const char* scene;
    } ways[] = {
        {"stage clear", [] { GamePlay::GamePlayLayerCommon::__endStage(); }, "NextStage::NextStageScene"},
        {"game over", [] { GamePlay::GamePlayLayerCommon::callStageGameOver(); }, "NextStage::GameOverScene"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        driver.reset();
        SetUp();
        auto* textures = driver->director()->getTextureCache();
        const std::vector<unsigned char> pixels(8 * 8 * 4, 0x80);
        auto picture = [&](const std::string& key) {
            auto* image = new engine::Image();
            image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, false);
            engine::Texture2D* texture = textures->addImage(image, key);
            image->release();
            return texture;
        };
        stage->addChild(engine::Sprite::createWithTexture(picture("ends-stage-only.png")));
        engine::Texture2D* held = picture("ends-held.png");
        held->retain();
        GamePlay::prepareCloseUpPictures(1);
        ASSERT_TRUE(driver->stepUntilLoaderIdle());
        std::string closeUp;
        for (const std::string& file : engine::scenefile::picturesNamedIn(GamePlay::closeUpFilesOf(1))) {
            if (textures->isTextureKept(file) && textures->getTextureForKey(file) != nullptr) closeUp = file;
        }
        ASSERT_FALSE(closeUp.empty()) << "no close-up of stage 1 kept";

        way.end();
        ASSERT_TRUE(driver->stepUntil([&] { return destination() == way.scene; }, 3 * 60));
        EXPECT_NE(textures->getTextureForKey("ends-stage-only.png"), nullptr) << "let go before the fade ended";
        // The sweep takes what 2 ms a frame allow, in no set order: on a
        // busy machine that can be one texture a frame.
        ASSERT_TRUE(driver->stepUntil(
            [&] {
                return textures->getTextureForKey(closeUp) == nullptr &&
                       textures->getTextureForKey("ends-stage-only.png") == nullptr;
            },
            10 * 60))
            << closeUp;
        EXPECT_EQ(textures->getTextureForKey("ends-held.png"), held);
        held->release();
    }
}

// Once the closing black has begun no room, item or talk opens: what the
// stage kept for them goes during the black, a few a frame, rather than
// stand beside the result scene's pictures; the later stages kept several
// times the first's. The hint, which opens whatever the screen does, the
// boxes every stage opens, and the result scene's pictures stay.
TEST_F(StageEnds, TheClosingBlackLetsGoOfTheRoomsAndTalkersButNotTheHintOrTheBoxes) {
    auto* textures = driver->director()->getTextureCache();
    common::prepareTextBoxPictures(1);
    GamePlay::prepareCloseUpPictures(1);
    ASSERT_TRUE(driver->stepUntilLoaderIdle());
    const std::vector<std::string> talks = common::textBoxPicturesFor(1);
    std::vector<std::string> talkers;
    for (const std::string& picture : talks) {
        const engine::Texture2D* texture = textures->getTextureForKey(picture);
        if (picture.find("/Character/") == std::string::npos || texture == nullptr) continue;
        if (texture->getReferenceCount() == 1) talkers.push_back(picture);
    }
    ASSERT_FALSE(talkers.empty()) << "stage 1 talks with nobody";
    std::vector<std::string> closeUps;
    for (const std::string& picture : engine::scenefile::picturesNamedIn(GamePlay::closeUpFilesOf(1))) {
        if (std::find(talks.begin(), talks.end(), picture) != talks.end()) continue;
        // Those kept for a tap, not those the stage shows.
        const engine::Texture2D* texture = textures->getTextureForKey(picture);
        if (textures->isTextureKept(picture) && texture != nullptr && texture->getReferenceCount() == 1) {
            closeUps.push_back(picture);
        }
    }
    ASSERT_FALSE(closeUps.empty()) << "no close-up of stage 1 kept";
    const std::string box = "Image/Generated/Common/TextBox/tapArea.png";
    ASSERT_TRUE(textures->isTextureKept(box));
    ASSERT_TRUE(Hint::sHintLayer::isStageHintHeld());

    stage->fadeToTheEnd();
    auto gone = [&](const std::vector<std::string>& pictures) {
        return std::none_of(pictures.begin(), pictures.end(),
                            [&](const std::string& picture) { return textures->getTextureForKey(picture); });
    };
    driver->stepUntil([&] { return gone(closeUps) && gone(talkers); }, 60);
    for (const auto* pictures : {&closeUps, &talkers}) {
        for (const std::string& picture : *pictures) {
            EXPECT_EQ(textures->getTextureForKey(picture), nullptr) << picture << " outlived the black's first second";
        }
    }
    EXPECT_FALSE(stage->heard("callBackFadeInLayer"));
    EXPECT_NE(textures->getTextureForKey(box), nullptr);
    EXPECT_TRUE(textures->isTextureKept(box));
    EXPECT_TRUE(Hint::sHintLayer::isStageHintHeld());
    for (const std::string& picture : engine::scenefile::picturesNamedIn({"CCB/Options/StageClear.ccbi"})) {
        EXPECT_TRUE(textures->isTextureKept(picture)) << picture;
    }
}

TEST_F(StageEnds, TheHomeButtonAsksFirstAndYesGoesToTheTitle) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    ASSERT_TRUE(driver->tapTag(common::GameHeader::kHomeTag));
    driver->stepSeconds(1.0);
    ASSERT_NE(stage->getChildByTag(GamePlay::kCoverTag), nullptr);

    // No closes the box and the stage goes on.
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::noTag));
    driver->stepSeconds(1.0);
    EXPECT_EQ(destination(), "testing_support::RecordingStage");

    ASSERT_TRUE(driver->tapTag(common::GameHeader::kHomeTag));
    driver->stepSeconds(1.0);
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::yesTag));
    ASSERT_TRUE(driver->stepUntil([&] { return destination() == "GameStart::GameStartScene"; }, 5 * 60));
}

TEST_F(StageEnds, TheHomeButtonDoesNothingWhileTapsAreOff) {
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    stage->setTouchFlag(false);
    ASSERT_TRUE(driver->tapTag(common::GameHeader::kHomeTag));
    driver->stepSeconds(1.0);
    EXPECT_FALSE(driver->log().contains("GamePlayLayerCommon::__itemTouchHome"));
}

// The window's close button in a stage: the save keeps no progress within
// a stage, so the player is asked first, with the box Home opens. No goes
// on with the stage; a request while the box shows closes at once.
TEST_F(StageEnds, TheWindowsCloseButtonAsksAsHomeDoesAndNoGoesOn) {
    AppDelegate application;  // hears the window's requests
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    const auto box = [&] { return testing_support::findNode<GamePlay::BackTopBox>(stage); };

    driver->requestClose();
    EXPECT_FALSE(driver->view()->isQuitRequested());
    // A double click's second half comes frames later, as a window
    // manager sends one request a click: the same request.
    driver->step(doubleClickFrames() / 2);
    driver->requestClose();
    EXPECT_FALSE(driver->view()->isQuitRequested());
    driver->stepSeconds(1.0);
    ASSERT_NE(box(), nullptr);
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::noTag));
    driver->stepSeconds(1.0);
    EXPECT_EQ(box(), nullptr);
    EXPECT_FALSE(driver->view()->isQuitRequested());
    EXPECT_FALSE(driver->director()->isEndRequested());
    EXPECT_EQ(destination(), "testing_support::RecordingStage");

    // Asked again after a no, then once more while the box shows.
    driver->requestClose();
    driver->stepSeconds(1.0);
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(driver->view()->isQuitRequested());
    driver->requestClose();
    EXPECT_TRUE(driver->view()->isQuitRequested());
}

// Yes ends the game as a closed window does (the stage starts over next
// time, as after Home), not by way of the title. So does a request over the
// box Home opened.
TEST_F(StageEnds, YesToTheCloseButtonsQuestionEndsTheGame) {
    AppDelegate application;
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    driver->requestClose();
    driver->stepSeconds(1.0);
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::yesTag));
    EXPECT_TRUE(driver->director()->isEndRequested());
    EXPECT_FALSE(driver->log().contains("LoadingScene::init"));
}

TEST_F(StageEnds, TheCloseButtonOverHomesBoxClosesAtOnce) {
    AppDelegate application;
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    ASSERT_TRUE(driver->tapTag(common::GameHeader::kHomeTag));
    driver->stepSeconds(1.0);
    driver->requestClose();
    EXPECT_TRUE(driver->view()->isQuitRequested());
}

// A moment the stage plays by itself, taps off (a fade, a timeline), is no
// reason to leave a request unanswered: the question is drawn over it at
// once. Only the black that ends the stage, which would end it under the
// question, makes it wait: the game then closes once the clear is saved,
// or asks if taps come back first.
TEST_F(StageEnds, TheCloseButtonAsksAtOnceButInTheBlackThatEndsTheStage) {
    AppDelegate application;
    const auto box = [&] { return testing_support::findNode<GamePlay::BackTopBox>(stage); };
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    stage->setTouchFlag(false);
    driver->requestClose();
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(driver->view()->isQuitRequested());
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::noTag));
    driver->stepSeconds(1.0);
    EXPECT_EQ(box(), nullptr);

    stage->headForTheEnd();
    driver->requestClose();
    driver->stepSeconds(1.0);
    EXPECT_EQ(box(), nullptr);
    stage->setTouchFlag(true);
    driver->step(2);
    ASSERT_NE(box(), nullptr);
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::noTag));
    driver->stepSeconds(1.0);

    common::DataManager::getInstance()->setGameStage(1);
    stage->fadeToTheEnd();
    driver->requestClose();
    EXPECT_FALSE(driver->view()->isQuitRequested());
    // Asked again while the request waits, past a double click: the clear
    // it waits to save is not lost to it.
    driver->step(doubleClickFrames() + 1);
    ASSERT_FALSE(stage->heard("callBackFadeInLayer"));
    driver->requestClose();
    EXPECT_FALSE(driver->view()->isQuitRequested());
    EXPECT_FALSE(driver->director()->isEndRequested());
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackFadeInLayer"); }, 3 * 60));
    EXPECT_EQ(box(), nullptr);
    EXPECT_FALSE(driver->director()->isEndRequested());
    GamePlay::GamePlayLayerCommon::__endStage();  // as the scripts end the stage after the black
    EXPECT_TRUE(driver->director()->isEndRequested());
    EXPECT_EQ(savedInt(onDisk(), "GameStage2OpenKey"), 1);
}

// A farewell talk, the stage's end underway and its taps off, goes on only
// with the player's taps: a request that waited for taps to come back
// waited for the player, who saw no answer. The question is drawn over the
// talk and takes the taps first; no goes back to the talk.
TEST_F(StageEnds, TheCloseButtonAsksAtOnceOverAFarewellThatWaitsForThePlayer) {
    AppDelegate application;
    const auto box = [&] { return testing_support::findNode<GamePlay::BackTopBox>(stage); };
    ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
    stage->headForTheEnd();
    stage->setTouchFlag(false);
    stage->loadStageText("t001");
    driver->stepSeconds(3.0);  // the first line typed, waiting for a tap
    auto* talk = testing_support::findNode<Typewriter::TypewriterLayer>(stage);
    ASSERT_NE(talk, nullptr);
    driver->requestClose();
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(driver->view()->isQuitRequested());
    const int line = talk->getLineNumber();
    const engine::Vec2 at = driver->framePointOf(talk);
    driver->tapAt(at.x, at.y);  // on the talk, under the box
    driver->stepSeconds(0.5);
    EXPECT_EQ(talk->getLineNumber(), line) << "the talk took a tap through the question";
    ASSERT_TRUE(driver->tapTag(GamePlay::BackTopBox::noTag));
    driver->step(2);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(testing_support::findNode<Typewriter::TypewriterLayer>(stage), talk);
    EXPECT_FALSE(driver->view()->isQuitRequested());
}

// Anywhere but in a stage there is nothing to lose: the window closes.
TEST_F(StageEnds, TheCloseButtonOutsideAStageClosesAtOnce) {
    AppDelegate application;
    driver->runScene(engine::Scene::create());
    driver->requestClose();
    EXPECT_TRUE(driver->view()->isQuitRequested());
}

}  // namespace

namespace {

// A close request is always answered, at whatever frame of a stage's end
// it comes: the taps, the black that closes the stage, its saved end, the
// fade to the stage-clear scene and that scene. Each run presses the close
// button at one frame of that way (every other run twice in the frame, a
// double click), asks again while the answer waits, and lets the stage end
// on its own: the game closes within a bound, never before the stage's end
// is saved, or the question is drawn and a second close then closes. The way
// is swept in five parts, tests of their own, so that the shards that run
// the game's tests share the sweep rather than one of them running it all.
constexpr int kCloseSweepParts = 5;
class StageEndsCloseSweep : public StageEnds, public testing::WithParamInterface<int> {};

TEST_P(StageEndsCloseSweep, ACloseAtEveryFrameOfAStagesEndIsAnswered) {
    constexpr int kWay = 5 * 60;           // the taps, the black, the fade and the scene after it
    constexpr int kAnswerWithin = 3 * 60;  // the longest wait: the black, then the saved end
    constexpr int kPart = kWay / kCloseSweepParts;
    static_assert(kPart % 3 == 0, "each part starts on a swept frame");
    std::string faults;
    for (int at = GetParam() * kPart; at < (GetParam() + 1) * kPart; at += 3) {
        driver.reset();  // one driver at a time: they share the director
        driver = std::make_unique<testing_support::GameDriver>();
        ASSERT_TRUE(driver->ok());
        AppDelegate application;
        common::DataManager::getInstance()->setGamePlayStage(1);
        common::DataManager::getInstance()->setGameStage(1);
        stage = testing_support::RecordingStage::create(1);
        ASSERT_NE(stage, nullptr);
        const engine::RefPtr keep(stage);
        auto* scene = engine::Scene::create();
        scene->addChild(stage);
        driver->runScene(scene);
        ASSERT_TRUE(driver->stepUntil([&] { return stage->heard("callBackOnEnterFinish"); }, 5 * 60));
        driver->step(30);  // the taps, before the black
        stage->fadeToTheEnd();
        bool ended = false;
        // As the scripts do, the stage's end once the black is complete.
        const auto play = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                if (!ended && stage->heard("callBackFadeInLayer")) {
                    ended = true;
                    GamePlay::GamePlayLayerCommon::__endStage();
                }
                if (driver->director()->isEndRequested()) return;
                driver->step();
            }
        };
        play(at);
        const auto closed = [&] { return driver->view()->isQuitRequested() || driver->director()->isEndRequested(); };
        if (closed()) continue;
        const std::string where = "frame " + std::to_string(at) + " (" + driver->destination() + "): ";
        driver->requestClose(at % 2 == 0 ? 1 : 2);
        int waited = 0;
        const auto box = [&] {
            return driver->destination() == "testing_support::RecordingStage"
                       ? testing_support::findNode<GamePlay::BackTopBox>(stage)
                       : nullptr;
        };
        bool askedAgain = false;
        while (!closed() && box() == nullptr && waited < kAnswerWithin) {
            play(1);
            ++waited;
            // The player asks again while the request waits, past a double
            // click.
            if (!askedAgain && waited == doubleClickFrames() + 1 && !closed() && box() == nullptr) {
                askedAgain = true;
                driver->requestClose();
            }
        }
        if (closed()) {
            // Closed at once, or after the wait, but never with its
            // question up and unanswered (a double click's second half),
            // nor before the stage's end was saved.
            if (box() != nullptr) faults += where + "closed before its question was answered\n";
            if (!ended) faults += where + "closed before the stage's end was saved\n";
            continue;
        }
        if (box() == nullptr) {
            faults += where + "no answer\n";
            continue;
        }
        // The box was drawn in the frame it came in. A second close within
        // a double click is the same request; one after it closes.
        driver->requestClose();
        if (driver->view()->isQuitRequested() || box() == nullptr) {
            faults += where + "a double click's second half closed the question\n";
            continue;
        }
        driver->step(doubleClickFrames());
        driver->requestClose();
        if (!driver->view()->isQuitRequested()) faults += where + "a second close over the question was kept\n";
    }
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(PartOfTheWay, StageEndsCloseSweep, testing::Range(0, kCloseSweepParts));

}  // namespace

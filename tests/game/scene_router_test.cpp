// The scene router and the splash: where each destination tag leads, the
// music set on the way, how long each leg takes, what a tag without a scene
// does, and what a trip frees when the loading scene goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnKeyBox.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopup03Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchPopup02Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/Config/GameConfig.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Layer/Games/StagePictures.h"
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"
#include "Classes/Views/Scene/Destinations.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/Games/NextStageScene.h"
#include "Classes/Views/Scene/Games/SplashScene.h"
#include "Classes/Views/Scene/LoadingNode.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "GameTestNames.h"
#include "RouterWatch.h"
#include "engine/core/FileUtils.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TransitionScene.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/GLCallLog.h"
#include "support/game/GameDriver.h"

using testing_support::GameDriver;

namespace {

using testing_support::kFrames;
constexpr const char* kLoading = "Loading::LoadingScene";
using testing_support::kSplash;
constexpr const char* kTitleMusic = "Sounds/BGM/Common/op.mp3";
using testing_support::kSecretEndMusic;
constexpr const char* kStageClearMusic = "Sounds/BGM/Common/stageclear.mp3";
constexpr const char* kBarnMusic = "Sounds/BGM/Barn/naya.mp3";
using testing_support::kBadEndMusic;
using testing_support::kPrologueMusic;

int framesOf(float seconds) { return static_cast<int>(std::lround(seconds * kFrames)); }

class SceneRouter : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The track id lives for the process; every test starts from silence.
        Sounds::stopBgm();
        driver->runScene(engine::Scene::create());
        driver->audio().clear();
    }

    std::string destination() const { return driver->destination(); }

    Loading::LoadingScene* loadingLayer() const {
        engine::Scene* scene = driver->runningScene();
        if (scene == nullptr || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<Loading::LoadingScene*>(scene->getChildren().at(0));
    }

    // Steps until a scene whose content has that class runs; the frames it
    // took, or -1.
    long framesUntilContent(const std::string& contentClass, int maxFrames) {
        const long start = driver->frame();
        const bool reached = driver->stepUntil(
            [&] { return driver->runningScene() != nullptr && driver->currentSceneContent() == contentClass; },
            maxFrames);
        return reached ? driver->frame() - start : -1;
    }

    // The whole trip: into the loading scene, through its wait, into the
    // destination; false when a leg does not end in time.
    bool travel(int tag) {
        if (!Loading::LoadingScene::enter(tag)) return false;
        if (framesUntilContent(kLoading, framesOf(1.0f)) < 0) return false;
        return driver->stepUntil(
            [&] {
                engine::Scene* scene = driver->runningScene();
                return dynamic_cast<engine::TransitionScene*>(scene) == nullptr && loadingLayer() == nullptr;
            },
            framesOf(3.0f));
    }

    // The running scene is the title, and it has read its file.
    bool titleRead() const {
        auto* title = testing_support::contentOf<GameStart::GameStartScene>(driver->runningScene());
        return title != nullptr && title->getTitle() != nullptr;
    }

    static bool endsWith(const std::string& path, const std::string& name) {
        return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
    }

    int musicStarts(const std::string& name) const {
        int count = 0;
        for (const auto& played : driver->audio().music) {
            if (endsWith(played.path, name)) ++count;
        }
        return count;
    }
};

// Every tag with a scene: where it leads, and the music the loading scene
// starts on the way, from silence and when that music already plays, then
// the music the destination starts itself as it enters.
TEST_F(SceneRouter, DestinationsAndTheirMusic) {
    struct Case {
        int tag;
        int highestStage;                        // "GameStageKey"
        std::string destination;                 // content class
        std::string music;                       // started on the way from silence; "" none
        std::function<void()> alreadyPlaying;    // that music playing before
        std::vector<std::string> arrivals = {};  // started by the destination as it enters
    };
    const std::vector<Case> cases = {
        {Loading::gameStartTag, 1, "GameStart::GameStartScene", kTitleMusic, Sounds::playBgmGeneral},
        {Loading::gamePlayTag, 1, "Prologue::PrologueScene", "", nullptr, {kPrologueMusic}},
        // The stage shows the Barn twice while its music is turned down: once
        // as the stage layer sets up, once as stage 1's script starts.
        {Loading::gamePlayTag, 2, "GamePlay::GamePlayScene", "", nullptr, {kBarnMusic, kBarnMusic}},
        {Loading::backTitleTag, 1, "GameStart::GameStartScene", kTitleMusic, Sounds::playBgmGeneral},
        {Loading::gameOverTag, 1, "NextStage::GameOverScene", kSecretEndMusic, Sounds::playBgmTrueEnd, {kBadEndMusic}},
        {Loading::hintTag, 1, "Hint::HintScene", "", nullptr},
        {Loading::splashTag, 1, kSplash, kTitleMusic, Sounds::playBgmGeneral},
        {Loading::stageSelectTag, 1, "StageSelect::StageSelectScene", kTitleMusic, Sounds::playBgmGeneral},
        {Loading::nextStageTag,
         1,
         "NextStage::NextStageScene",
         kStageClearMusic,
         Sounds::playBgmStageCrear,
         {kStageClearMusic}},
        {Loading::prologueTag, 3, "Prologue::PrologueScene", "", nullptr, {kPrologueMusic}},
        {Loading::characterListTag, 1, "CharacterList::CharacterListScene", "", nullptr},
    };
    for (const Case& c : cases) {
        for (bool playing : {false, true}) {
            if (playing && !c.alreadyPlaying) continue;
            SCOPED_TRACE("tag " + std::to_string(c.tag) + " highest stage " + std::to_string(c.highestStage) +
                         (playing ? " with its music playing" : " from silence"));
            common::DataManager::getInstance()->setGameStage(c.highestStage);
            Sounds::stopBgm();
            if (playing) c.alreadyPlaying();
            driver->audio().clear();

            ASSERT_TRUE(travel(c.tag));
            EXPECT_EQ(destination(), c.destination);
            std::vector<std::string> expected;
            if (!c.music.empty() && !playing) expected.push_back(c.music);
            expected.insert(expected.end(), c.arrivals.begin(), c.arrivals.end());
            ASSERT_EQ(driver->audio().music.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_TRUE(endsWith(driver->audio().music[i].path, expected[i])) << driver->audio().music[i].path;
            }
        }
    }
}

TEST_F(SceneRouter, TitleMusicStartsWhenComingFromAStage) {
    Sounds::playBgmLocation(1);
    driver->audio().clear();
    ASSERT_TRUE(travel(Loading::backTitleTag));
    EXPECT_EQ(musicStarts(kTitleMusic), 1);
}

// The caller's fade in, the wait, the fade out; the music changes when the
// loading scene has arrived, not before.
TEST_F(SceneRouter, LegsTakeHalfASecondInOneAndAHalfWaitingAndAQuarterOut) {
    const long start = driver->frame();
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::backTitleTag));
    bool arrived = false;
    bool musicBeforeArrival = false;
    ASSERT_TRUE(driver->stepUntil(
        [&] {
            arrived = arrived || driver->currentSceneContent() == kLoading;
            musicBeforeArrival = musicBeforeArrival || (!arrived && musicStarts(kTitleMusic) > 0);
            return destination() == "GameStart::GameStartScene";
        },
        framesOf(3.0f)));
    EXPECT_FALSE(musicBeforeArrival);
    EXPECT_EQ(musicStarts(kTitleMusic), 1);

    // When each scene began to run: the fade in, the loading scene, the fade
    // out, the title. A fade hands over a frame or two after its time.
    std::vector<long> began;
    for (const auto& change : driver->sceneChanges()) {
        if (change.frame > start) began.push_back(change.frame - start);
    }
    ASSERT_EQ(began.size(), 4u);
    EXPECT_NEAR(began[1] - began[0], framesOf(Loading::kCallerFadeSeconds), 2);
    EXPECT_NEAR(began[2] - began[1], framesOf(Loading::kWaitSeconds), 1);
    EXPECT_NEAR(began[3] - began[2], framesOf(Loading::kFadeOutSeconds), 2);
}

TEST_F(SceneRouter, StageTagIsTheStageInPlayExceptOnTheWayToThePrologue) {
    common::DataManager::getInstance()->setGamePlayStage(4);
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
    ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
    ASSERT_NE(loadingLayer(), nullptr);
    EXPECT_EQ(loadingLayer()->getStageTag(), 4);

    ASSERT_TRUE(travel(Loading::prologueTag));
    EXPECT_TRUE(driver->log().contains("_stageTag[99]"));
}

// A tag without a scene goes to the title, with the title's music, and at
// no frame is there no running scene.
TEST_F(SceneRouter, TagWithoutASceneGoesToTheTitle) {
    for (int tag : {6, 10, 11, 12, 14, -1}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        Sounds::playBgmLocation(2);
        driver->audio().clear();
        driver->log().clear();
        ASSERT_TRUE(Loading::LoadingScene::enter(tag));
        EXPECT_TRUE(driver->log().contains("no scene for destination tag " + std::to_string(tag)));
        bool alwaysAScene = true;
        bool routed = false;
        ASSERT_TRUE(driver->stepUntil(
            [&] {
                alwaysAScene = alwaysAScene && driver->runningScene() != nullptr;
                routed = routed || loadingLayer() != nullptr;
                return routed && destination() == "GameStart::GameStartScene";
            },
            framesOf(3.0f)));
        EXPECT_TRUE(alwaysAScene);
        EXPECT_EQ(musicStarts(kTitleMusic), 1);
        EXPECT_FALSE(driver->log().contains("GameOverTag"));
    }
}

// Without its picture file the router still routes; the screen stays plain.
TEST(SceneRouterWithoutResources, RoutesWithoutTheLoadingPicture) {
    GameDriver driver("");
    ASSERT_TRUE(driver.ok());
    driver.runScene(engine::Scene::create());
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::hintTag));
    // Whatever the destination makes of the missing files, the loading
    // scene hands over to it.
    bool loading = false;
    ASSERT_TRUE(driver.stepUntil(
        [&] {
            const std::string now = driver.currentSceneContent();
            loading = loading || now == kLoading;
            return loading && now != kLoading;
        },
        framesOf(3.0f)));
    // The fade out of the loading scene ends before the driver goes.
    driver.stepSeconds(1.0);
    EXPECT_TRUE(driver.log().contains("CCB/Options/Loading.ccbi could not be read"));
}

TEST_F(SceneRouter, LoadingPictureComesFromItsFileWithItsTimelinePlayer) {
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::hintTag));
    ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
    Loading::LoadingScene* layer = loadingLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getChildrenCount(), 1u);
    auto* picture = dynamic_cast<Loading::LoadingNode*>(layer->getChildren().at(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->getAnimationManager(), nullptr);
    EXPECT_EQ(picture->getPosition(), engine::Vec2(320, 160));
}

// A timeline player is no node, so a file that binds one as a member is
// refused with a log line, not trusted and not fatal.
TEST_F(SceneRouter, LoadingPictureRefusesAPlayerBoundAsAMember) {
    auto* picture = Loading::LoadingNode::create();
    auto* other = Loading::LoadingNode::create();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->onAssignCCBMemberVariable(picture, "mAnimationManager", other));
    EXPECT_FALSE(picture->onAssignCCBMemberVariable(picture, "mAnimationManager", nullptr));
    EXPECT_FALSE(picture->onAssignCCBMemberVariable(other, "mAnimationManager", other));
    EXPECT_FALSE(picture->onAssignCCBMemberVariable(picture, "somethingElse", other));
    EXPECT_EQ(picture->getAnimationManager(), nullptr);
    EXPECT_EQ(driver->log().count("binds mAnimationManager to a node"), 2);
}

// Leaving the loading scene drops the sprite frames and textures that
// nothing holds, the textures of those frames included, and keeps the rest.
TEST_F(SceneRouter, LeavingTheLoadingSceneFreesWhatNothingHolds) {
    auto* textures = driver->director()->getTextureCache();
    const std::vector<unsigned char> pixels(4 * 4 * 4, 0x80);
    auto makeTexture = [&](const std::string& key) {
        auto* image = new engine::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, false);
        engine::Texture2D* texture = textures->addImage(image, key);
        image->release();
        return texture;
    };
    makeTexture("router-unused.png");
    engine::Texture2D* held = makeTexture("router-held.png");
    held->retain();
    engine::Texture2D* sheet = makeTexture("router-sheet.png");
    const engine::ValueMap frame{{"frame", engine::Value("{{0,0},{2,2}}")},
                                 {"offset", engine::Value("{0,0}")},
                                 {"sourceSize", engine::Value("{2,2}")}};
    const engine::ValueMap dictionary{
        {"metadata", engine::Value(engine::ValueMap{{"format", engine::Value(1)}})},
        {"frames", engine::Value(engine::ValueMap{{"router-frame.png", engine::Value(frame)}})}};
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(dictionary, sheet);
    ASSERT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("router-frame.png"), nullptr);

    ASSERT_TRUE(travel(Loading::hintTag));
    driver->step(2);  // the loading scene is let go after the fade ends

    EXPECT_TRUE(driver->log().contains("LoadingScene::~LoadingScene"));
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("router-frame.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("router-unused.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("router-sheet.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("router-held.png"), held);
    held->release();
}

// The mice's profile sheet is 1206 x 1608 pixels and too
// large to decode in the frame a mouse is found, and a stage finds at most
// two mice: a trip bound for a stage has the loader cut that stage's
// profiles out of the sheet, which is decoded once and never held. The next
// stage's trip lets go of the profiles it cannot show, the way out to the
// title of them all.
TEST_F(SceneRouter, TripsToStagesCutTheirMiceProfilesOutOfTheSheetAndTheTitleLetsThemGo) {
    auto* textures = driver->director()->getTextureCache();
    const std::string sheet = engine::FileUtils::getInstance()->fullPathForFilename(common::kProfileSheetPicture);
    auto profile = [&](int mouse) {
        return textures->getTextureForKey(engine::TextureCache::cutKey(sheet, common::profileFrameOf(mouse)));
    };
    auto* data = common::DataManager::getInstance();
    data->setGameStage(3);
    data->setGamePlayStage(2);
    const int decodedBefore = textures->getLoaderStats().imagesDecoded;

    // The loader works in real time, the frames in game time: the scene is
    // held (time scale 0, the poll still runs each frame) until the loader
    // has answered, however slow the machine.
    ASSERT_TRUE(travel(Loading::nextStageTag));
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    for (int mouse : {2, 5}) {
        ASSERT_NE(profile(mouse), nullptr) << "mouse " << mouse;
        EXPECT_EQ(profile(mouse)->getPixelsWide(), 400);
        EXPECT_EQ(profile(mouse)->getPixelsHigh(), 400);
    }
    EXPECT_EQ(profile(3), nullptr) << "a mouse of another stage";
    EXPECT_EQ(textures->getTextureForKey(sheet), nullptr) << "the whole sheet is held";

    // A found mouse's profile shows its cut: nothing decoded on the main
    // thread, the sheet still not held.
    const int mainThreadBefore = textures->getMainThreadDecodes();
    {
        engine::RefPtr<Thumbnail::nezumiLayer> found(Thumbnail::nezumiLayer::create(5));
        ASSERT_NE(found.get(), nullptr);
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(common::profileFrameOf(5));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getTexture(), profile(5));
    }
    EXPECT_EQ(textures->getMainThreadDecodes(), mainThreadBefore);
    EXPECT_EQ(textures->getTextureForKey(sheet), nullptr);

    data->setGamePlayStage(3);
    ASSERT_TRUE(travel(Loading::nextStageTag));
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    driver->step(2);
    EXPECT_NE(profile(3), nullptr);
    EXPECT_NE(profile(6), nullptr);
    EXPECT_EQ(profile(2), nullptr) << "stage 3 does not show it";
    EXPECT_EQ(profile(5), nullptr) << "stage 3 does not show it";
    EXPECT_EQ(textures->getTextureForKey(sheet), nullptr);
    // Two trips, each decoding the sheet once for its cuts (with the text
    // box's and the stage-clear scene's pictures, decoded on the first).
    EXPECT_GE(textures->getLoaderStats().imagesDecoded, decodedBefore + 2);

    ASSERT_TRUE(travel(Loading::backTitleTag));
    driver->step(2);
    EXPECT_EQ(profile(3), nullptr);
    EXPECT_EQ(profile(6), nullptr);
}

// Building a stage's play scene decoded every picture it opens with in one
// frame: the trip there has the loader decode them while the loading scene
// waits, so that they are in the cache before the scene is built.
// Of the titles' sheet the stage shows its own title and the
// one its title's file opens with: those are cut out on the loader, and the
// sheet is not held.
TEST_F(SceneRouter, TheTripToAStageDecodesItsTitleAndRoomsWhileTheLoadingSceneWaits) {
    auto* textures = driver->director()->getTextureCache();
    const std::string titleSheet =
        engine::FileUtils::getInstance()->fullPathForFilename("Plists/Options/StageTitle.png");
    const std::string title = engine::TextureCache::cutKey(titleSheet, "gametitle3.png");
    const std::string opening = engine::TextureCache::cutKey(titleSheet, "gametitle1.png");
    const std::string room = "Image/Generated/Games/Location/FrogVillage/mainStage03/house.png";
    ASSERT_EQ(textures->getTextureForKey(title), nullptr);
    common::DataManager::getInstance()->setGameStage(3);
    common::DataManager::getInstance()->setGamePlayStage(3);
    const int decodedBefore = textures->getLoaderStats().imagesDecoded;

    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
    ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
    // The loader works in real time, the frames in game time: the wait is
    // held (the poll still runs each frame) until the loader has answered,
    // however slow the machine. Untouched, it never would.
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    EXPECT_TRUE(textures->getTextureForKey(title) != nullptr && textures->getTextureForKey(opening) != nullptr &&
                textures->getTextureForKey(room) != nullptr)
        << "not in the cache before the play scene is built";
    EXPECT_EQ(textures->getTextureForKey(titleSheet), nullptr) << "the whole sheet is held";
    EXPECT_EQ(textures->getTextureForKey(engine::TextureCache::cutKey(titleSheet, "gametitle2.png")), nullptr);
    EXPECT_NE(loadingLayer(), nullptr) << "the play scene was built before the wait was over";
    EXPECT_GE(textures->getLoaderStats().imagesDecoded, decodedBefore + 2);
}

// On a machine whose loader is slow the loading scene stays past its wait
// until the pictures the stage opens with are answered, the main thread
// uploading them within its budget meanwhile, and the play scene's set-up
// decodes none of them on the main thread. The same trip is taken from the
// stage select and from a stage's end.
TEST_F(SceneRouter, TheTripToAStageWaitsForItsPicturesWhenTheLoaderIsSlow) {
    auto* textures = driver->director()->getTextureCache();
    // The loading picture, as the splash has it decoded ahead.
    Loading::LoadingScene::keepPicturesAhead();
    ASSERT_TRUE(driver->stepUntilLoaderIdle());
    driver->setLoaderKeepsPace(false);
    textures->setLoaderDelay(std::chrono::milliseconds(60));
    common::DataManager::getInstance()->setGameStage(4);
    common::DataManager::getInstance()->setGamePlayStage(4);
    const int decodedBefore = textures->getMainThreadDecodes();

    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
    ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
    const long arrival = driver->frame();
    // Frames run as fast as the machine goes while the loader takes 60 ms
    // a picture: the wait's 90 frames are long over before it is done.
    const bool idle = driver->stepUntilLoaderIdle();
    textures->setLoaderDelay(std::chrono::milliseconds(0));
    ASSERT_TRUE(idle);
    ASSERT_TRUE(driver->stepUntil([&] { return loadingLayer() == nullptr; }, framesOf(1.0f)))
        << "the play scene was never built";
    EXPECT_GT(driver->frame() - arrival, framesOf(Loading::kWaitSeconds) + 2) << "the wait was not held";
    ASSERT_TRUE(driver->stepUntil([&] { return destination() == "GamePlay::GamePlayScene"; }, framesOf(1.0f)));
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the set-up decoded on the main thread";
}

// A stage's first talk decoded the text box's full-screen pictures and its
// talkers' sheets on the main thread in one frame, its first item pop-up the
// pop-up's box. The trip to a stage has
// the loader decode them while the loading scene waits; they outlast the
// sweep that follows building the play scene; the next stage lets go of the
// talkers it does not show, and the title of them all. A play scene built
// without a loading scene asks for them itself.
TEST_F(SceneRouter, TheTextBoxAndTheStagesTalkersAreDecodedOnTheLoaderAndKeptThroughTheStage) {
    auto* textures = driver->director()->getTextureCache();
    auto cached = [&](const std::string& picture) { return textures->getTextureForKey(picture) != nullptr; };
    const std::string tapArea = "Image/Generated/Common/TextBox/tapArea.png";  // 640 x 1136
    const std::string philippe = "Plists/Games/Character/philippe.png";        // talks in stage 2, not 3
    const std::string princess = "Plists/Games/Character/princess.png";        // talks in stage 3, not 2
    common::DataManager::getInstance()->setGameStage(3);

    // The wait is held (time scale 0, the poll still runs) until the loader
    // has answered, however slow the machine; only then is the scene built.
    auto tripHeldUntilDecoded = [&](int stage) {
        SCOPED_TRACE("trip to stage " + std::to_string(stage));
        common::DataManager::getInstance()->setGamePlayStage(stage);
        const std::vector<std::string> pictures = common::textBoxPicturesFor(stage);
        ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
        ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
        ASSERT_TRUE(driver->holdUntilLoaderIdle());
        EXPECT_TRUE(std::all_of(pictures.begin(), pictures.end(), cached))
            << "not decoded while the loading scene waits";
        EXPECT_NE(loadingLayer(), nullptr) << "the play scene was built before the wait was over";
        engine::Texture2D* box = textures->getTextureForKey(tapArea);
        ASSERT_TRUE(driver->stepUntil(
            [&] { return destination() == "GamePlay::GamePlayScene" && loadingLayer() == nullptr; }, framesOf(3.0f)));
        driver->step(2);
        EXPECT_EQ(textures->getTextureForKey(tapArea), box) << "swept and decoded again";
        for (const std::string& picture : pictures) {
            EXPECT_TRUE(cached(picture)) << picture;
            EXPECT_TRUE(textures->isTextureKept(picture)) << picture;
        }
    };

    tripHeldUntilDecoded(2);
    // The item pop-up's box, the thumbnails it shows, the name plates.
    for (const char* picture : {"Image/Generated/Common/itemPopupbox/itemBox.png",
                                "Plists/Games/Options/Thumbnails.png", "Plists/Games/Options/GameCommon.png"}) {
        EXPECT_TRUE(textures->isTextureKept(picture)) << picture;
    }
    EXPECT_TRUE(cached(philippe));
    EXPECT_FALSE(cached(princess));
    tripHeldUntilDecoded(3);
    EXPECT_FALSE(textures->isTextureKept(philippe));
    EXPECT_TRUE(cached(princess));

    ASSERT_TRUE(travel(Loading::backTitleTag));
    driver->step(2);
    EXPECT_FALSE(cached(tapArea));
    EXPECT_FALSE(cached(princess));

    // A play scene that no loading scene led to, as a continue from the
    // command line starts it.
    common::DataManager::getInstance()->setGamePlayStage(2);
    const int decodedBefore = textures->getLoaderStats().imagesDecoded;
    driver->runScene(GamePlay::GamePlayScene::createScene());
    ASSERT_TRUE(driver->stepUntil([&] { return cached(tapArea) && cached(philippe); }, 10 * kFrames));
    EXPECT_TRUE(textures->isTextureKept(tapArea));
    EXPECT_GE(textures->getLoaderStats().imagesDecoded, decodedBefore + 2);
}

// The trip to a stage reads its close-ups' scene files a few a frame after
// its arrival, and marks their pictures kept before the sweep of what the
// scene before left starts: a close-up the stage before opened too (the
// forest's, in stages 2 to 5 and 7), let go by that stage's end, stays in
// the cache rather than being deleted and decoded again.
TEST_F(SceneRouter, TheTripToAStageKeepsTheCloseUpsTheStageBeforeOpenedToo) {
    auto* textures = driver->director()->getTextureCache();
    const std::vector<std::string> forest =
        engine::scenefile::picturesNamedIn({"CCB/Games/Location/PhantomForest/sub001Popup01.ccbi"});
    ASSERT_FALSE(forest.empty());
    const std::string& shared = forest.front();
    common::DataManager::getInstance()->setGameStage(3);
    GamePlay::prepareCloseUpPictures(2);
    ASSERT_TRUE(driver->stepUntilLoaderIdle());
    ASSERT_NE(textures->getTextureForKey(shared), nullptr);
    engine::Texture2D* before = textures->getTextureForKey(shared);
    GamePlay::letCloseUpPicturesGo();  // as stage 2's result scene does

    common::DataManager::getInstance()->setGamePlayStage(3);
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
    ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
    ASSERT_TRUE(driver->stepUntil(
        [&] { return destination() == "GamePlay::GamePlayScene" && loadingLayer() == nullptr; }, framesOf(3.0f)));
    driver->step(2);
    EXPECT_EQ(textures->getTextureForKey(shared), before) << "swept and decoded again";
    EXPECT_TRUE(textures->isTextureKept(shared));
    EXPECT_EQ(GamePlay::prepareCloseUpPictures(3), 0) << "not all read by the set-up";
}

// The stage whose close-ups were asked for is remembered for the process,
// their keep marks by the texture cache: a director made anew (a restart,
// the next test in a process) keeps nothing, and its play scene of the same
// stage has them decoded ahead again rather than on the tap that opens one.
TEST_F(SceneRouter, ANewDirectorAsksForTheSameStagesCloseUpsAgain) {
    ASSERT_GT(GamePlay::prepareCloseUpPictures(1), 0);
    EXPECT_EQ(GamePlay::prepareCloseUpPictures(1), 0) << "asked for twice";
    driver.reset();
    SetUp();
    EXPECT_GT(GamePlay::prepareCloseUpPictures(1), 0);
}

// Whatever the scene built at the end of a trip opens with was decoded on
// the loader during the wait: from the tap that starts the trip to the end
// of the fade into the destination, no file is decoded on the main thread.
// Every row of the destinations' table is walked, by each tag that leads
// to it, so a row that leaves out a picture its scene shows fails here.
// The loading scene's own picture is kept from the trip before. Stage 1
// opens inside the Barn's sub-room, with its back button's sheet and the
// help arrow; every stage builds the header, the footer and the room's name
// plate; the prologue's story screen has pages of its own; the title reads
// its file once the fade into it has ended; the result scenes, the stage
// select and the hint scene build theirs as they are made, the stage select
// with the opened stages' buttons from its own sheet.
TEST_F(SceneRouter, TheSceneATripBuildsDecodesNoPictureOnTheMainThread) {
    using Play = Loading::Destination::Play;
    auto* textures = driver->director()->getTextureCache();
    ASSERT_TRUE(travel(Loading::backTitleTag));
    for (const Loading::Destination& row : Loading::destinations()) {
        for (const int tag : row.tags) {
            // A first play leads to the prologue; stage 1 opens in the
            // Barn, the others in a place.
            const bool firstPlay = row.play == Play::FirstPlay;
            const std::vector<int> stages = row.showsStageTitle ? std::vector<int>{1, 4}
                                            : firstPlay         ? std::vector<int>{1}
                                                                : std::vector<int>{4};
            for (const int stage : stages) {
                SCOPED_TRACE(std::string(row.content) + " of stage " + std::to_string(stage) + " by tag " +
                             std::to_string(tag));
                // From a scene that holds no picture, with every picture
                // nothing holds or keeps gone.
                driver->runScene(engine::Scene::create());
                driver->step(2);
                common::dropUnusedPictures();
                common::DataManager::getInstance()->setGameStage(firstPlay ? 1 : 4);
                common::DataManager::getInstance()->setGamePlayStage(stage);
                for (int opened = 1; opened <= 4; ++opened) {
                    common::DataManager::getInstance()->setOpenStageFlag(opened, !firstPlay);
                }
                ASSERT_EQ(Loading::destinationFor(tag), &row);

                const int decodedBefore = textures->getMainThreadDecodes();
                ASSERT_TRUE(Loading::LoadingScene::enter(tag));
                ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
                // The wait is held, as in the test above, until the loader
                // has answered everything asked of it, however slow the
                // machine.
                ASSERT_TRUE(driver->holdUntilLoaderIdle());
                ASSERT_NE(loadingLayer(), nullptr) << "the scene was built before the wait was over";
                ASSERT_TRUE(driver->stepUntil(
                    [&] {
                        return driver->destination() == row.content &&
                               dynamic_cast<engine::TransitionScene*>(driver->runningScene()) == nullptr;
                    },
                    framesOf(2.0f)));
                driver->step(2);
                if (row.readsOnceShown) {
                    ASSERT_TRUE(titleRead()) << "the title has not read its file yet";
                }
                EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
            }
        }
    }
}

// What a menu opens over itself was decoded on the loader while the menu
// opened: the how-to-play pages while the title shows, a hint's box during
// the hint scene's fade in. Every hint's box shares the box file and the
// hint sheet; the mice's hint has a text file of its own.
TEST_F(SceneRouter, WhatAMenuOpensOverItselfDecodesNoPictureOnTheMainThread) {
    struct Case {
        int tag;
        std::string menu;
        const char* what;
        std::function<engine::Node*()> build;
    };
    const std::vector<Case> cases = {
        {Loading::backTitleTag, "GameStart::GameStartScene", "the how-to-play pages",
         [] { return PlayHelp::PlayHelpPopup::create(); }},
        {Loading::hintTag, "Hint::HintScene", "stage 5's hint",
         [] { return Hint::sHintLayer::create(GameConfig::getHintDetailFileName(5), 5); }},
        {Loading::hintTag, "Hint::HintScene", "the mice's hint",
         [] { return Hint::sHintLayer::create(GameConfig::getHintDetailFileName(8), 8); }},
    };
    auto* textures = driver->director()->getTextureCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From a scene that holds no picture, with every picture nothing
        // holds or keeps gone.
        driver->runScene(engine::Scene::create());
        driver->step(2);
        common::dropUnusedPictures();
        ASSERT_TRUE(Loading::LoadingScene::enter(c.tag));
        ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
        // The waits are held until the loader has answered, however slow
        // the machine: the loading scene's, then the menu's own opening.
        ASSERT_TRUE(driver->holdUntilLoaderIdle());
        ASSERT_TRUE(driver->stepUntil(
            [&] {
                return driver->destination() == c.menu &&
                       dynamic_cast<engine::TransitionScene*>(driver->runningScene()) == nullptr;
            },
            framesOf(2.0f)));
        driver->step(2);
        ASSERT_TRUE(driver->holdUntilLoaderIdle());

        const int decodedBefore = textures->getMainThreadDecodes();
        const engine::RefPtr<engine::Node> built(c.build());
        ASSERT_NE(built.get(), nullptr);
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
    }
}

// A screen reached without a trip keeps what it opens with from its ask
// to its set-up, and another keeper of the same pictures letting go
// meanwhile takes none of it: a trip's opening of the same result scene,
// the hint scene's boxes, whose file and sheet the play screen's hint box
// shares. Built after a sweep, the screen decodes no file on the main
// thread.
TEST_F(SceneRouter, AScreensKeepOutlivesAnotherKeeperOfItsPicturesLettingGo) {
    struct Case {
        const char* what;
        std::function<void()> keep;
        std::function<void()> otherAsks;
        std::function<void()> otherLetsGo;
        std::function<engine::Node*()> build;
    };
    const auto tripAsks = [](int tag) { return [tag] { Loading::askOpening(*Loading::destinationFor(tag), 4); }; };
    const std::vector<Case> cases = {
        {"the stage clear", [] { NextStage::NextStageScene::decodePicturesAhead(); }, tripAsks(Loading::nextStageTag),
         [] { Loading::letOpeningGo(); }, [] { return NextStage::NextStageScene::createScene(); }},
        {"the game over", [] { NextStage::GameOverScene::decodePicturesAhead(); }, tripAsks(Loading::gameOverTag),
         [] { Loading::letOpeningGo(); }, [] { return NextStage::GameOverScene::createScene(); }},
        {"stage 5's hint on the play screen", [] { Hint::sHintLayer::prepareStageHint(5); },
         [] { Hint::sHintLayer::decodePicturesAhead(); }, [] { Hint::sHintLayer::letPicturesGo(); },
         [] { return Hint::sHintLayer::create(GameConfig::getHintDetailFileName(5), 5); }},
    };
    auto* textures = driver->director()->getTextureCache();
    common::DataManager::getInstance()->setGameStage(4);
    common::DataManager::getInstance()->setGamePlayStage(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver->runScene(engine::Scene::create());
        driver->step(2);
        common::dropUnusedPictures();
        c.keep();
        c.otherAsks();
        ASSERT_TRUE(driver->stepUntilLoaderIdle());
        c.otherLetsGo();
        common::dropUnusedPictures();

        const int decodedBefore = textures->getMainThreadDecodes();
        const engine::RefPtr<engine::Node> built(c.build());
        ASSERT_NE(built.get(), nullptr);
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
    }
}

// What a stage's taps open (a sub-room, a close-up, a found item's picture,
// the box Home opens)
// is decoded on the loader during the stage's wait and kept through the
// sweep that follows the play scene's set-up: built in the stage, it
// decodes no file on the main thread. The witch's picture matching shows
// frames of one whole sheet. A trip to another stage lets go of what
// only the stage before opened.
TEST_F(SceneRouter, AStagesRoomsAndCloseUpsOpenWithoutDecodingOnTheMainThread) {
    struct Case {
        int stage;
        const char* what;
        std::function<engine::Node*()> build;
    };
    const std::vector<Case> cases = {
        {2, "the forest's hollow", [] { return PhantomForest::PFSubPopup02Layer::create(-130); }},
        {4, "the Barn's puzzle box", [] { return Barn::BarnSubPopup03Layer::create(); }},
        {5, "the witch's picture matching", [] { return CastleOfWitch::CastleOfWitchPopup02Layer::create(); }},
        {5, "the ladder's picture", [] { return Thumbnail::ThumbnailLayer::create(15); }},
        {5, "the box Home opens", [] { return GamePlay::BackTopBox::create(); }},
        {6, "the castle's hall", [] { return CastleOfWitch::CastleOfWitchSub01Layer::create(); }},
        {7, "the Barn's key box", [] { return Barn::BarnKeyBox::create(-130); }},
    };
    const std::string sheet = "Plists/Games/Location/CastleOfWitch/CastleOfWitch06.png";
    auto* textures = driver->director()->getTextureCache();
    engine::Scheduler* scheduler = driver->director()->getScheduler();
    common::DataManager::getInstance()->setGameStage(7);
    int arrivedIn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in stage " + std::to_string(c.stage));
        if (c.stage != arrivedIn) {
            common::DataManager::getInstance()->setGamePlayStage(c.stage);
            ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
            ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
            // Held until the loader has answered, however slow the machine.
            scheduler->setTimeScale(0.0f);
            driver->stepUntilLoaderIdle();
            scheduler->setTimeScale(1.0f);
            ASSERT_EQ(textures->getPendingRequestCount(), 0);
            ASSERT_TRUE(driver->stepUntil(
                [&] { return destination() == "GamePlay::GamePlayScene" && loadingLayer() == nullptr; },
                framesOf(3.0f)));
            driver->step(2);
            arrivedIn = c.stage;
            EXPECT_EQ(textures->getTextureForKey(sheet) != nullptr, c.stage == 5) << "the picture matching's sheet";
            EXPECT_EQ(textures->isTextureKept(sheet), c.stage == 5) << "the picture matching's sheet";
        }
        const int decodedBefore = textures->getMainThreadDecodes();
        const engine::RefPtr<engine::Node> built(c.build());
        ASSERT_NE(built.get(), nullptr);
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
    }
}

// On the way from one stage to the next, the pictures only the stage left
// behind showed go as the loading scene arrives, not at the next stage's
// set-up: kept through the wait, they stood beside those the loader decodes
// for the next stage, the whole game's largest resident size. They go a few
// a frame, within the wait. What both
// stages open with stays the same texture, and the next stage's set-up still
// decodes nothing on the main thread.
TEST_F(SceneRouter, TheTripToTheNextStageLetsTheStageBeforeGoAsItArrives) {
    auto* textures = driver->director()->getTextureCache();
    engine::Scheduler* scheduler = driver->director()->getScheduler();
    auto tripHeldUntilDecoded = [&](int stage) {
        common::DataManager::getInstance()->setGamePlayStage(stage);
        ASSERT_TRUE(Loading::LoadingScene::enter(Loading::gamePlayTag));
        ASSERT_GE(framesUntilContent(kLoading, framesOf(1.0f)), 0);
        driver->step(2);
    };
    auto heldUntilPlay = [&] {
        // The wait is held until the loader has answered, however slow the machine.
        scheduler->setTimeScale(0.0f);
        driver->stepUntilLoaderIdle();
        scheduler->setTimeScale(1.0f);
        ASSERT_EQ(textures->getPendingRequestCount(), 0);
        ASSERT_NE(loadingLayer(), nullptr) << "the play scene was built before the wait was over";
        const int decodedBefore = textures->getMainThreadDecodes();
        ASSERT_TRUE(driver->stepUntil(
            [&] { return destination() == "GamePlay::GamePlayScene" && loadingLayer() == nullptr; }, framesOf(3.0f)));
        driver->step(2);
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the set-up decoded on the main thread";
    };
    common::DataManager::getInstance()->setGameStage(7);
    tripHeldUntilDecoded(2);
    heldUntilPlay();

    const std::vector<std::string> before = GamePlay::stagePicturesOf(2);
    const std::vector<std::string> next = GamePlay::stagePicturesOf(3);
    std::vector<std::string> onlyBefore;
    std::vector<std::pair<std::string, engine::Texture2D*>> shared;
    for (const std::string& picture : before) {
        engine::Texture2D* texture = textures->getTextureForKey(picture);
        ASSERT_NE(texture, nullptr) << picture << " is not shown in stage 2";
        if (std::find(next.begin(), next.end(), picture) != next.end()) {
            shared.emplace_back(picture, texture);
        } else {
            onlyBefore.push_back(picture);
        }
    }
    ASSERT_FALSE(onlyBefore.empty());
    ASSERT_FALSE(shared.empty()) << "the header, the footer and the name plate are in every stage";

    tripHeldUntilDecoded(3);
    // Stage 3's close-ups are read a few a frame from the arrival on; until
    // then stage 2's keep their marks.
    ASSERT_TRUE(driver->stepUntil([] { return GamePlay::closeUpPicturesPreparedFor(3); }, framesOf(1.0f)));
    // A few a frame, within the wait.
    std::vector<std::string> toGo;
    for (const std::string& picture : onlyBefore) {
        if (!textures->isTextureKept(picture)) toGo.push_back(picture);  // else a close-up of stage 3 too
    }
    auto gone = [&] {
        return std::none_of(toGo.begin(), toGo.end(),
                            [&](const std::string& p) { return textures->getTextureForKey(p); });
    };
    ASSERT_FALSE(toGo.empty());
    driver->stepUntil(gone, framesOf(1.0f));
    ASSERT_NE(loadingLayer(), nullptr);
    for (const std::string& picture : toGo) {
        EXPECT_EQ(textures->getTextureForKey(picture), nullptr) << picture << " outlived the wait";
    }
    for (const auto& [picture, texture] : shared) {
        EXPECT_EQ(textures->getTextureForKey(picture), texture) << picture << " was dropped and decoded again";
    }
    heldUntilPlay();
}

using SplashTest = testing_support::GameTest;

// Three seconds of splash, half a second of fade, then the loading scene
// bound for the title; the first exit records the launch.
TEST_F(SplashTest, ShowsThreeSecondsThenFadesIntoTheLoadingSceneForTheTitle) {
    auto* data = common::DataManager::getInstance();
    ASSERT_FALSE(data->getSaveFlag());
    driver->runScene(Splash::SplashScene::createScene());
    const long shown = driver->frame();

    ASSERT_TRUE(driver->stepUntil([&] { return driver->currentSceneContent() != kSplash; }, framesOf(4.0f)));
    EXPECT_NEAR(driver->frame() - shown, framesOf(Splash::kShowSeconds), 2);
    EXPECT_TRUE(driver->log().contains("SplashScene::sceneChange!!"));
    EXPECT_FALSE(data->getSaveFlag());  // the splash is still on screen, fading

    const long fading = driver->frame();
    ASSERT_TRUE(driver->stepUntil([&] { return driver->currentSceneContent() == kLoading; }, framesOf(1.0f)));
    EXPECT_NEAR(driver->frame() - fading, framesOf(Loading::kCallerFadeSeconds), 2);
    EXPECT_TRUE(data->getSaveFlag());
    EXPECT_TRUE(driver->log().contains("SplashScene::onExit!!"));

    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->destination() == "GameStart::GameStartScene"; }, framesOf(2.0f)));
}

// While the splash shows, the loader decodes the loading scene's picture;
// while the loading scene waits, the title's: from the splash to the title
// set up, no file is decoded on the main thread.
TEST_F(SplashTest, TheWayToTheTitleDecodesNoPictureOnTheMainThread) {
    auto* textures = driver->director()->getTextureCache();
    driver->runScene(Splash::SplashScene::createScene());
    driver->step(2);
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    const int decodedBefore = textures->getMainThreadDecodes();
    ASSERT_TRUE(driver->stepUntil([&] { return driver->currentSceneContent() == kLoading; }, framesOf(4.5f)));
    ASSERT_TRUE(driver->holdUntilLoaderIdle());
    ASSERT_EQ(driver->currentSceneContent(), kLoading) << "the title was built before the wait was over";
    ASSERT_TRUE(driver->stepUntil(
        [&] {
            return driver->destination() == "GameStart::GameStartScene" &&
                   dynamic_cast<engine::TransitionScene*>(driver->runningScene()) == nullptr;
        },
        framesOf(2.0f)));
    driver->step(2);
    auto* title = testing_support::contentOf<GameStart::GameStartScene>(driver->runningScene());
    ASSERT_TRUE(title != nullptr && title->getTitle() != nullptr) << "the title has not read its file yet";
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore);
}

// The splash's shader warm-up draws only in the splash's own frames: once
// the fade out begins, the frames are the fade's and the loading scene's,
// and a step there would add its draws (or a build from nothing) to
// theirs. Those scenes draw their pictures as elements; the only draws of
// arrays are their colour layers', from client memory.
TEST_F(SplashTest, ItsShaderWarmupDrawsNothingOnceTheFadeBegins) {
    driver->runScene(Splash::SplashScene::createScene());
    ASSERT_TRUE(driver->stepUntil([&] { return driver->currentSceneContent() != kSplash; }, framesOf(4.0f)));
    testing_support::GLCallLog::start();
    ASSERT_TRUE(driver->stepUntil([&] { return driver->currentSceneContent() == kLoading; }, framesOf(1.0f)));
    testing_support::GLCallLog::stop();
    const long colorLayer = static_cast<long>(engine::GLProgramCache::getInstance()
                                                  ->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP)
                                                  ->getProgram());
    long program = 0;
    long buffer = 0;
    int layerDraws = 0;
    for (const testing_support::GLCall& call : testing_support::GLCallLog::calls()) {
        if (call.name == "glUseProgram") program = call.args.at(0);
        if (call.name == "glBindBuffer" && call.args.at(0) == GL_ARRAY_BUFFER) buffer = call.args.at(1);
        if (call.name != "glDrawArrays") continue;
        EXPECT_TRUE(program == colorLayer && buffer == 0) << "program " << program << ", buffer " << buffer;
        ++layerDraws;
    }
    EXPECT_GT(layerDraws, 0) << "the fade's own layer was not seen";
}

}  // namespace

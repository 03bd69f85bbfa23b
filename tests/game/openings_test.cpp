// Every close-up, sub-room, item picture, profile, hint box and the
// how-to-play pages the game opens on a tap, timed one by one: for each, the frame it opens in and the few after
// it, the main thread's processor time and the files it decoded and the
// system-font texts it drew there. A stage is reached the way a player
// reaches it (the loading scene, its wait long enough for the loader to
// answer); the character list from the title. Decoding on the main thread
// is a fault wherever it happens, and so is drawing a hint box's or the
// pages' text there; the times are
// printed as a table (meaningful on the optimised build:
// `build/release/tests/game_tests --gtest_filter='Openings*'`).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/CharacterList/CharacterDetailLayer.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnKeyBox.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubAccelerometerLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopup03Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/COWLeverGimmick.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchPopup02Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/ClosetPopup.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizPlayConfPopup.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "GameTestNames.h"
#include "engine/core/RefPtr.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TransitionScene.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

namespace {

using testing_support::kFrames;

// The frames after the opening one that are counted with it: a pop-up's
// pictures are uploaded when it is first drawn, its timeline's first keys
// come a frame later.
constexpr int kFramesAfterOpening = 3;

double mainThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct OpeningCost {
    double openingMs = 0;     // the frame it opened in, the opening included
    double buildMs = 0;       // of which what the tap did (reading, building)
    double slowestAfter = 0;  // the slowest of the frames after it
    int decodes = 0;          // files decoded on the main thread, all of them
    int texts = 0;            // system-font texts drawn on the main thread
};

struct Opening {
    int stage;
    const char* what;
    std::function<engine::Node*()> build;
};

constexpr int kPopupPriority = -130;

// What each stage's taps open, as its script opens them.
const std::vector<Opening>& stageOpenings() {
    static const std::vector<Opening> table = {
        {1, "the Barn's stall", [] { return Barn::BarnSub01Layer::create(); }},
        {1, "the Barn's box", [] { return Barn::BarnSubPopup01Layer::create(kPopupPriority); }},
        {2, "the Barn's stall", [] { return Barn::BarnSub01Layer::create(); }},
        {2, "the cart",
         [] {
             return Barn::BarnSubAccelerometerLayer::create("CCB/Games/Location/Barn/sub001Stage02Popup02.ccbi",
                                                            kPopupPriority);
         }},
        {2, "the burrow", [] { return PhantomForest::PhantomForestPopup01Layer::create(kPopupPriority); }},
        {2, "the deep forest", [] { return PhantomForest::PhantomForestSub01Layer::create(); }},
        {2, "the hollow tree", [] { return PhantomForest::PFSubPopup02Layer::create(kPopupPriority); }},
        {2, "a stump", [] { return PhantomForest::PFSubPopup01Layer::create(3, 1); }},
        {2, "the throne room", [] { return CastleOfKing::CastleOfKingSub01Layer::create(); }},
        {2, "the forest's notice", [] { return common::NewLocationLayer::create(GamePlay::kLocationPhantomForest); }},
        {2, "the castle's notice", [] { return common::NewLocationLayer::create(GamePlay::kLocationCastleOfKing); }},
        {3, "the throne room", [] { return CastleOfKing::CastleOfKingSub01Layer::create(); }},
        {3, "the Barn's stall", [] { return Barn::BarnSub01Layer::create(); }},
        {3, "the cupboard",
         [] {
             return Barn::BarnSubPopup02Layer::create("CCB/Games/Location/Barn/sub001Stage03Popup02.ccbi",
                                                      kPopupPriority);
         }},
        {3, "the deep forest", [] { return PhantomForest::PhantomForestSub01Layer::create(); }},
        {3, "the hollow tree", [] { return PhantomForest::PFSubPopup02Layer::create(kPopupPriority); }},
        {3, "the bakery", [] { return FrogVillage::FrogVillageSub01Layer::create(); }},
        {3, "the village's notice", [] { return common::NewLocationLayer::create(GamePlay::kLocationFrogVillage); }},
        {4, "the cupboard",
         [] {
             return Barn::BarnSubPopup02Layer::create("CCB/Games/Location/Barn/sub001Stage04Popup02.ccbi",
                                                      kPopupPriority);
         }},
        {4, "the Barn's stall", [] { return Barn::BarnSub01Layer::create(); }},
        {4, "the papers", [] { return Barn::BarnSubPopup04Layer::create(kPopupPriority); }},
        {4, "the puzzle box", [] { return Barn::BarnSubPopup03Layer::create(); }},
        {4, "the deep forest", [] { return PhantomForest::PhantomForestSub01Layer::create(); }},
        {4, "the hollow tree", [] { return PhantomForest::PFSubPopup02Layer::create(kPopupPriority); }},
        {4, "the bakery", [] { return FrogVillage::FrogVillageSub01Layer::create(); }},
        {5, "the Barn's stall", [] { return Barn::BarnSub01Layer::create(); }},
        {5, "the deep forest", [] { return PhantomForest::PhantomForestSub01Layer::create(); }},
        {5, "a stump", [] { return PhantomForest::PFSubPopup01Layer::create(5, 2); }},
        {5, "the hollow tree", [] { return PhantomForest::PFSubPopup02Layer::create(kPopupPriority); }},
        {5, "the bakery", [] { return FrogVillage::FrogVillageSub01Layer::create(); }},
        {5, "the levers", [] { return CastleOfWitch::COWLeverGimmick::create(kPopupPriority); }},
        {5, "the picture matching", [] { return CastleOfWitch::CastleOfWitchPopup02Layer::create(); }},
        {5, "the witch's notice", [] { return common::NewLocationLayer::create(GamePlay::kLocationCastleOfWitch); }},
        {6, "the castle's hall", [] { return CastleOfWitch::CastleOfWitchSub01Layer::create(); }},
        {6, "the quiz offer", [] { return CastleOfWitch::QuizPlayConfPopup::create(); }},
        {6, "the left room", [] { return CastleOfWitch::CastleOfWitchSub02Layer::create(); }},
        {6, "the right room", [] { return CastleOfWitch::CastleOfWitchSub03Layer::create(); }},
        {7, "the castle's hall", [] { return CastleOfWitch::CastleOfWitchSub01Layer::create(); }},
        {7, "the Barn's stall", [] { return Barn::BarnSub01Layer::create(); }},
        {7, "the shelf",
         [] {
             return Barn::BarnSubPopup02Layer::create("CCB/Games/Location/Barn/sub001Stage07Popup03.ccbi",
                                                      kPopupPriority);
         }},
        {7, "the tilting cart",
         [] {
             return Barn::BarnSubAccelerometerLayer::create("CCB/Games/Location/Barn/sub001Stage07Popup04.ccbi",
                                                            kPopupPriority);
         }},
        {7, "the key box", [] { return Barn::BarnKeyBox::create(kPopupPriority); }},
        {7, "the left room", [] { return CastleOfWitch::CastleOfWitchSub02Layer::create(); }},
        {7, "the perfume room", [] { return CastleOfWitch::CastleOfWitchSub03Layer::create(); }},
        {7, "the closet", [] { return CastleOfWitch::ClosetPopup::create(kPopupPriority); }},
        {7, "the bakery", [] { return FrogVillage::FrogVillageSub01Layer::create(); }},
        {7, "the deep forest", [] { return PhantomForest::PhantomForestSub01Layer::create(); }},
        {7, "the hollow tree", [] { return PhantomForest::PFSubPopup02Layer::create(kPopupPriority); }},
    };
    return table;
}

// The items found in each stage (their pictures open at once), and the mice
// a stage finds (their profiles open at the end of a line), as each stage's
// layer finds them.
struct StageFinds {
    int firstItem, lastItem;
    std::vector<int> mice;
};
const StageFinds kFinds[] = {{0, -1, {}},   {1, 2, {1}},   {3, 4, {2, 5}},   {5, 10, {3, 6}},
                             {11, 14, {4}}, {15, 15, {7}}, {0, -1, {8, 10}}, {16, 20, {9, 11}}};

class Openings : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Sounds::stopBgm();
        driver->runScene(engine::Scene::create());
    }

    // Into the loading scene bound there, through a wait held until the
    // loader has answered (a player's wait is 1.5 s of wall time; a slow
    // sanitized build may need longer), and into the destination.
    bool travel(int tag, const std::function<void()>& waitOver = {}) {
        engine::Scheduler* scheduler = driver->director()->getScheduler();
        if (!Loading::LoadingScene::enter(tag)) return false;
        if (!driver->stepUntil([&] { return driver->currentSceneContent() == "Loading::LoadingScene"; }, kFrames)) {
            return false;
        }
        scheduler->setTimeScale(0.0f);
        driver->stepUntilLoaderIdle();
        scheduler->setTimeScale(1.0f);
        if (waitOver) waitOver();
        const bool arrived = driver->stepUntil(
            [&] {
                engine::Scene* scene = driver->runningScene();
                return dynamic_cast<engine::TransitionScene*>(scene) == nullptr &&
                       driver->currentSceneContent() != "Loading::LoadingScene";
            },
            3 * kFrames);
        driver->step(2);
        return arrived;
    }

    // Times `open` (what a tap does) with the frame it is drawn in, and the
    // frames after it.
    OpeningCost timeOpening(const std::function<void()>& open) {
        auto* textures = driver->director()->getTextureCache();
        OpeningCost cost;
        const int decodesBefore = textures->getMainThreadDecodes();
        const int textsBefore = textures->getMainThreadTexts();
        double start = mainThreadMs();
        open();
        cost.buildMs = mainThreadMs() - start;
        driver->step();
        cost.openingMs = mainThreadMs() - start;
        for (int frame = 0; frame < kFramesAfterOpening; ++frame) {
            start = mainThreadMs();
            driver->step();
            cost.slowestAfter = std::max(cost.slowestAfter, mainThreadMs() - start);
        }
        cost.decodes = textures->getMainThreadDecodes() - decodesBefore;
        cost.texts = textures->getMainThreadTexts() - textsBefore;
        return cost;
    }

    // A text opening (a hint box, the pages) shows a page of text, far
    // longer to draw than a frame lasts: its text must have been drawn
    // ahead. Other openings' few words are counted only.
    void report(int stage, const std::string& what, const OpeningCost& cost, bool textOpening = false) {
        std::printf("opening | %d | %s | %.2f | %.2f | %.2f | %d | %d\n", stage, what.c_str(), cost.openingMs,
                    cost.buildMs, cost.slowestAfter, cost.decodes, cost.texts);
        EXPECT_EQ(cost.decodes, 0) << what << " in stage " << stage << " decoded on the main thread";
        if (textOpening) {
            EXPECT_EQ(cost.texts, 0) << what << " in stage " << stage << " drew text on the main thread";
        }
    }

    // Opens the pop-up over the play scene as the scripts do, times it and
    // takes it away again.
    void timePopup(int stage, const std::string& what, const std::function<engine::Node*()>& build) {
        engine::Scene* scene = driver->runningScene();
        ASSERT_NE(scene, nullptr);
        engine::RefPtr<engine::Node> built;
        const OpeningCost cost = timeOpening([&] {
            built = engine::RefPtr<engine::Node>(build());
            if (built.get() == nullptr) return;
            scene->addChild(built.get(), 1000);
            if (auto* popup = dynamic_cast<common::PopupBase*>(built.get())) popup->show();
        });
        ASSERT_NE(built.get(), nullptr) << what << " in stage " << stage;
        report(stage, what, cost);
        built->removeFromParent();
        driver->step(2);
    }
};

// Each stage's sub-rooms and close-ups, the pictures of the items it finds,
// the profiles of the mice it finds, and the box Home opens.
TEST_F(Openings, EveryStagesCloseUpsAndProfilesOpenWithoutDecodingOnTheMainThread) {
    std::printf(
        "opening | stage | what | opening frame, main-thread ms | of which the opening | slowest of the "
        "next %d | main-thread decodes | main-thread texts\n",
        kFramesAfterOpening);
    testing_support::data()->setGameStage(7);
    for (int stage = 1; stage <= 7; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        testing_support::data()->setGamePlayStage(stage);
        ASSERT_TRUE(travel(Loading::gamePlayTag));
        ASSERT_EQ(driver->destination(), "GamePlay::GamePlayScene");
        for (const Opening& opening : stageOpenings()) {
            if (opening.stage == stage) timePopup(stage, opening.what, opening.build);
        }
        for (int item = kFinds[stage].firstItem; item <= kFinds[stage].lastItem; ++item) {
            timePopup(stage, "item " + std::to_string(item),
                      [item] { return Thumbnail::ThumbnailLayer::create(item); });
        }
        for (int mouse : kFinds[stage].mice) {
            timePopup(stage, "found mouse " + std::to_string(mouse),
                      [mouse] { return Thumbnail::nezumiLayer::create(mouse); });
        }
        timePopup(stage, "the box Home opens", [] { return GamePlay::BackTopBox::create(); });
        // The header's "?" can be tapped from the stage's first frame on,
        // whatever the play screen is doing; twice in a row too, after the
        // first box was closed.
        auto* play = testing_support::findNode<GamePlay::GamePlayLayerCommon>(driver->runningScene());
        ASSERT_NE(play, nullptr);
        for (const char* what : {"the stage's hint", "the stage's hint again"}) {
            const OpeningCost cost = timeOpening([&] { play->showStageHint(stage); });
            ASSERT_NE(play->getChildByTag(Hint::sHintLayer::kTag), nullptr) << what;
            report(stage, what, cost, true);
            play->removeChildByTag(Hint::sHintLayer::kTag);
            driver->step(2);
        }
    }
}

// The menus' text openings: the hint scene's boxes, one for each of its
// buttons, and the how-to-play pages from the title.
TEST_F(Openings, TheHintBoxesAndTheHowToPlayPagesOpenWithoutDecodingOnTheMainThread) {
    ASSERT_TRUE(travel(Loading::backTitleTag));
    engine::Node* title = testing_support::findNode<GameStart::GameStartScene>(driver->runningScene());
    ASSERT_NE(title, nullptr);
    const OpeningCost help = timeOpening([&] { ASSERT_TRUE(driver->tapTag(GameStart::GameStartScene::helpTag)); });
    ASSERT_NE(title->getChildByTag(GameStart::GameStartScene::kHelpPopupTag), nullptr);
    report(0, "the how-to-play pages", help, true);

    ASSERT_TRUE(travel(Loading::hintTag));
    engine::Scene* scene = driver->runningScene();
    for (int number = 1; number <= 8; ++number) {
        const OpeningCost cost = timeOpening([&] { ASSERT_TRUE(driver->tapTag(number)); });
        engine::Node* box = testing_support::findNode<Hint::sHintLayer>(scene);
        ASSERT_NE(box, nullptr) << "hint " << number;
        report(0, "the hint scene's box " + std::to_string(number), cost, true);
        box->removeFromParent();
        driver->step(2);
    }
}

// The character list reached from the title: the list built, then every
// profile, by a tap on its mouse, as a player opens them.
TEST_F(Openings, TheCharacterListsProfilesOpenWithoutDecodingOnTheMainThread) {
    for (int mouse = 1; mouse <= 12; ++mouse) testing_support::data()->setCollectionFlag(mouse, true);
    ASSERT_TRUE(travel(Loading::backTitleTag));
    auto* textures = driver->director()->getTextureCache();
    const int decodedBefore = textures->getMainThreadDecodes();
    ASSERT_TRUE(travel(Loading::characterListTag));
    EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the list's set-up decoded on the main thread";
    auto* list = testing_support::findNode<CharacterList::CharacterListScene>(driver->runningScene());
    ASSERT_NE(list, nullptr);
    for (int mouse = 1; mouse <= 12; ++mouse) {
        SCOPED_TRACE("mouse " + std::to_string(mouse));
        const OpeningCost cost = timeOpening([&] { ASSERT_TRUE(driver->tapTag(mouse)); });
        ASSERT_NE(list->getChildByTag(CharacterList::CharacterListScene::kProfileTag), nullptr);
        report(0, "the list's profile " + std::to_string(mouse), cost);
        list->removeChildByTag(CharacterList::CharacterListScene::kProfileTag);
        driver->step(2);
    }
}

// A stage's set-up starts its first place's track, and a place change its
// place's, in the frame of the change. Every track they start was asked for
// while the loading scene waited, before the play scene was built, so that
// the back end has it decoded off the main thread by then.
TEST_F(Openings, EveryTrackAStagesPlacesStartIsAskedForDuringTheLoadingWait) {
    testing_support::data()->setGameStage(7);
    for (int stage = 1; stage <= 7; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        testing_support::data()->setGamePlayStage(stage);
        driver->audio().clear();
        std::size_t callsInTheWait = 0;
        ASSERT_TRUE(travel(Loading::gamePlayTag, [&] { callsInTheWait = driver->audio().calls.size(); }));
        auto* play = testing_support::findNode<GamePlay::GamePlayLayerCommon>(driver->runningScene());
        ASSERT_NE(play, nullptr);
        for (int place = GamePlay::kLocationBarn; place <= GamePlay::kLocationCastleOfWitch; ++place) {
            play->setLocationLayer(place, 0, false);
        }

        const std::vector<std::string>& calls = driver->audio().calls;
        const std::string preload = "preloadMusic ";
        const std::string start = "playMusic ";
        std::set<std::string> asked;
        for (std::size_t i = 0; i < callsInTheWait; ++i) {
            if (calls[i].rfind(preload, 0) == 0) asked.insert(calls[i].substr(preload.size()));
        }
        int started = 0;
        for (std::size_t i = callsInTheWait; i < calls.size(); ++i) {
            if (calls[i].rfind(start, 0) != 0) continue;
            const std::string path = calls[i].substr(start.size(), calls[i].rfind(' ') - start.size());
            EXPECT_EQ(asked.count(path), 1u) << path << " was not asked for ahead";
            ++started;
        }
        EXPECT_GE(started, 2) << "the set-up's track and at least one place's";
    }
}

}  // namespace

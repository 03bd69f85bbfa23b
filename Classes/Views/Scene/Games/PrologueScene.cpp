#include "Classes/Views/Scene/Games/PrologueScene.h"

#include <algorithm>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/Destinations.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"

namespace Prologue {

namespace {

constexpr float kStartDelay = 2.0f;
constexpr float kLeaveFade = 1.5f;

// Lines of each page; page 0 is never told.
constexpr int kLinesPerPage[PrologueScene::kPageCount + 1] = {0, 2, 1, 1, 1, 1, 2};

constexpr Scenario::StoryScene::Wording kWording = {
    "PrologueScene", "__showPrologue", "__hidePrologue", false, false, true};

}  // namespace

PrologueScene::PrologueScene() : StoryScene(kWording) {}

engine::Scene* PrologueScene::createScene() { return common::sceneHolding(create()); }

PrologueScene* PrologueScene::create() {
    auto* layer = new PrologueScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool PrologueScene::init() {
    engine::log("PrologueScene::init!!");
    if (!engine::Layer::init()) return false;
    Sounds::stopBgm();
    listenForTaps();
    if (!buildStoryScreen(kStoryFile)) return false;
    readScenarioText(kTextFile);
    return true;
}

void PrologueScene::onEnter() {
    engine::Layer::onEnter();
    engine::log("PrologueScene::onEnter!!");
}

void PrologueScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("PrologueScene::onEnterTransitionDidFinish");
    Sounds::playBgmPrologueStart();
    // On a first play the story ends in the first stage's play scene, with
    // no trip between: what its row opens with, then the pictures of its
    // rooms and close-ups, are decoded off the main thread while the story
    // is read, and kept as a trip keeps them.
    auto* data = common::DataManager::getInstance();
    if (data->getGameStage() == 1) {
        Loading::askOpening(Loading::playRow(), data->getGamePlayStage());
        GamePlay::prepareCloseUpPictures(data->getGamePlayStage());
    }
    common::runAfter(this, kStartDelay, [this] { startFirstPage(); });
}

void PrologueScene::onExit() {
    engine::Layer::onExit();
    engine::log("PrologueScene::onExit!!");
    // On a first play the story leads straight into the first stage, with
    // no loading trip to sweep its pages away: held to the stage's end,
    // they were a sixth of its pictures. The screens go now, off screen
    // since the fade ended, and their pictures over the next frames.
    takeScreensDown();
    common::dropPicturesOverFrames(picturesOf({kStoryFile}), Loading::kSweepBudget);
}

int PrologueScene::linesOnPage(int page) const { return page >= 1 && page <= kPageCount ? kLinesPerPage[page] : 0; }

// Page 0 and page 1 both lead to page 2, and the count stops one past the
// last page.
void PrologueScene::pageTurned() { _page = std::min(std::max(_page, 2), kPageCount + 1); }

void PrologueScene::storyEnded() {
    Sounds::stopAllSE();
    const bool firstPlay = common::DataManager::getInstance()->getGameStage() == 1;
    engine::Scene* next = firstPlay ? GamePlay::GamePlayScene::createScene()
                                    : Loading::LoadingScene::createScene(Loading::stageSelectTag);
    // Built, the play scene holds what it opens with.
    if (firstPlay) Loading::letOpeningGo();
    common::fadeToScene(kLeaveFade, next);
}

}  // namespace Prologue

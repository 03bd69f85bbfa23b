/*
 * Turns the stage number stored in DataManager into a running scene. createScene refuses a number
 * out of range, create runs init, and init copies the number into _stageTag, asks for the stage's
 * sounds and pictures and adds its script layer. That layer has to be the first child, since
 * getStageLayer looks for it there. The stored stage must therefore be set before createScene is
 * called.
 */
#include "Classes/Views/Scene/Games/GamePlayScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage02Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage03Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage04Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage05Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage06Layer.h"
#include "Classes/Views/Layer/Games/GamePlayStage07Layer.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "proj.linux/services/Analytics.h"

namespace GamePlay {

namespace {
// Both ends are inclusive and must agree with the cases in createStageLayer: a stage added in only
// one of the two places still leads to the title.
constexpr int kFirstStage = 1;
constexpr int kLastStage = 7;
}  // namespace

GamePlayLayerCommon* GamePlayScene::createStageLayer(int stage) {
    switch (stage) {
        case 1: return GamePlayStage01Layer::create();
        case 2: return GamePlayStage02Layer::create();
        case 3: return GamePlayStage03Layer::create();
        case 4: return GamePlayStage04Layer::create();
        case 5: return GamePlayStage05Layer::create();
        case 6: return GamePlayStage06Layer::create();
        case 7: return GamePlayStage07Layer::create();
        default: return nullptr;
    }
}

engine::Scene* GamePlayScene::createScene() {
    const int stage = common::DataManager::getInstance()->getGamePlayStage();
    if (stage < kFirstStage || stage > kLastStage) {
        engine::log("GamePlayScene::createScene: there is no stage %d; going to the title", stage);
        return Loading::LoadingScene::createScene(Loading::backTitleTag);
    }
    GamePlayScene* play = create();
    // init succeeds even without a script layer, so the missing layer is noticed only here. The
    // unused scene is already autoreleased and needs no delete.
    if (play != nullptr && play->getStageLayer() == nullptr) {
        // Its scene files could not be read: the title, rather than a stage
        // with nothing to tap.
        engine::log("GamePlayScene::createScene: stage %d could not be built; going to the title", stage);
        return Loading::LoadingScene::createScene(Loading::backTitleTag);
    }
    return common::sceneHolding(play);
}

GamePlayScene* GamePlayScene::create() {
    auto* scene = new GamePlayScene();
    // A scene whose init fails has not been autoreleased yet, so it is deleted directly; doing
    // both would free it twice.
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

GamePlayScene::~GamePlayScene() { common::dropUnusedPictures(); }

bool GamePlayScene::init() {
    if (!engine::Layer::init()) return false;
    // Kept for the scene's whole life: the stored stage may move on, say from 3 to 4, while onExit
    // must still unload the effects of stage 3.
    _stageTag = common::DataManager::getInstance()->getGamePlayStage();
    engine::log("GamePlayScene::init!! _stageTag[%d]", _stageTag);
    Sounds::setBgmVolumeZero();
    Sounds::preloadSE(_stageTag);
    Sounds::preloadBgm(_stageTag);
    // Normally on its way since the loading scene; a stage started some
    // other way asks here, seconds before its first mouse can be found or
    // its first close-up opened.
    common::prepareTextBoxPictures(_stageTag);
    GamePlay::prepareCloseUpPictures(_stageTag);
    common::prepareProfilePictures(_stageTag);
    if (GamePlayLayerCommon* layer = createStageLayer(_stageTag)) addChild(layer);
    return true;
}

GamePlayLayerCommon* GamePlayScene::getStageLayer() const {
    // at(0) needs a child, hence the check for an empty list; a first child of another type gives
    // null through the cast.
    return getChildren().empty() ? nullptr : dynamic_cast<GamePlayLayerCommon*>(getChildren().at(0));
}

void GamePlayScene::onEnter() {
    engine::Layer::onEnter();
    engine::log("GamePlayScene::onEnter!!");
}

void GamePlayScene::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    engine::logTrace("GamePlayScene::onEnterTransitionDidFinish");
    Analytics::trackView("GamePlayScene");
    // Stage 3 is reported as "Start3", after the fade in has ended.
    Analytics::trackEvent("Stage", engine::formatString("Start%d", _stageTag).c_str(), "iOS", 0);
}

void GamePlayScene::onExit() {
    engine::log("GamePlayScene::onExit!!");
    Sounds::unloadSE(_stageTag);
    engine::Layer::onExit();
}

}  // namespace GamePlay

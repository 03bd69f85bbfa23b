#include "Classes/Views/Scene/Games/SplashScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"

namespace Splash {

engine::Scene* SplashScene::createScene() { return common::sceneHolding(create()); }

SplashScene* SplashScene::create() {
    auto* layer = new SplashScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool SplashScene::init() {
    if (!engine::Layer::init()) return false;
    engine::log("SplashScene::init!!");
    common::runAfter(this, kShowSeconds, [this] { sceneChange(); });
    return true;
}

void SplashScene::onEnter() {
    engine::Layer::onEnter();
    engine::log("SplashScene::onEnter!!");
}

void SplashScene::onExit() {
    engine::Layer::onExit();
    engine::log("SplashScene::onExit!!");
    auto* data = common::DataManager::getInstance();
    if (!data->getSaveFlag()) data->setSaveFlag(true);
}

void SplashScene::sceneChange() {
    engine::log("SplashScene::sceneChange!!");
    Loading::LoadingScene::enter(Loading::gameStartTag);
}

}  // namespace Splash

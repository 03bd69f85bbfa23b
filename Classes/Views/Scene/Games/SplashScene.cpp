#include "Classes/Views/Scene/Games/SplashScene.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFlow.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/Log.h"
#include "engine/render/ShaderWarmup.h"
#include "engine/text/TextWarmup.h"

namespace Splash {

SplashScene::SplashScene() = default;
SplashScene::~SplashScene() = default;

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
    _warmup = std::make_unique<engine::ShaderWarmup>();
    // The loading scene after the splash is built in the frame its fade
    // begins; the loader decodes its picture while the splash shows.
    Loading::LoadingScene::keepPicturesAhead();
    // The loading scene shows the game's first text: the fonts are opened
    // and laid out once beside the splash, not in the frame its fade shows it.
    _textWarmup = std::make_unique<engine::TextWarmup>();
    // And its tip, drawn by the loader rather than in that frame.
    Loading::LoadingScene::prepareTipAhead();
    common::runAfter(this, kShowSeconds, [this] {
        // The shown time is a minimum: a variant left to its first draw
        // would be built in a frame of the fade, which shows, while one
        // more frame of the splash shows nothing new.
        if (_warmup) {
            _changeWhenWarm = true;
            return;
        }
        sceneChange();
    });
    return true;
}

void SplashScene::onEnter() {
    engine::Layer::onEnter();
    engine::log("SplashScene::onEnter!!");
    if (_warmup) scheduleUpdate();
}

void SplashScene::update(float delta) {
    engine::Layer::update(delta);
    // The process's first frame goes out as soon as it can; the warm-up
    // starts on the next. It runs before the frame is drawn, so the
    // frame's clear covers the warm-up's pixel.
    if (!_firstFrameShown) {
        _firstFrameShown = true;
        return;
    }
    if (_warmup && _warmup->step(kWarmupSecondsPerFrame)) {
        endWarmup();
        if (_changeWhenWarm) sceneChange();
    }
}

void SplashScene::onExitTransitionDidStart() {
    engine::Layer::onExitTransitionDidStart();
    // The splash keeps being updated while it fades out, but the fade's
    // frames are the game's own: a step there would add a build from
    // nothing to the frames the fade and the next scene's first draws
    // already fill.
    endWarmup();
}

void SplashScene::onExit() {
    engine::Layer::onExit();
    engine::log("SplashScene::onExit!!");
    endWarmup();
    auto* data = common::DataManager::getInstance();
    if (!data->getSaveFlag()) data->setSaveFlag(true);
}

void SplashScene::endWarmup() {
    if (_warmup == nullptr) return;
    engine::log("SplashScene: shader warm-up stopped, %zu of %zu variants drawn", _warmup->drawn(),
                engine::ShaderWarmup::variants().size());
    unscheduleUpdate();
    // Whatever is left is built on first use, as without a warm-up.
    _warmup.reset();
}

void SplashScene::sceneChange() {
    engine::log("SplashScene::sceneChange!!");
    Loading::LoadingScene::enter(Loading::gameStartTag);
}

}  // namespace Splash

#include "Classes/AppDelegate.h"

#include <cmath>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/Games/SplashScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "engine/core/AudioFacade.h"
#include "engine/core/Log.h"
#include "engine/render/ShaderWarmup.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "proj.linux/services/PushClient.h"

namespace {

// The push client's environment and debug flag.
constexpr int kPushEnvironment = 1;
constexpr bool kPushDebug = true;
constexpr const char* kPushTag = "iOS";
// Where the game's ads would sit: this far above the bottom of the window.
constexpr float kAdMargin = 100.0f;
// The height of the play scene's header bar. The statistics rows, when
// shown, stand at the left just under it: the lower-left corner, where the
// engine puts them, holds the footer's left arrow, and no scene keeps a
// button in that strip under the header (room-name plate and close-up
// panels start further in).
constexpr float kHeaderBarHeight = 100.0f;

bool usableFrame(const engine::Size& frame) {
    return std::isfinite(frame.width) && std::isfinite(frame.height) && frame.width > 0.0f && frame.height > 0.0f;
}

// The scheduler's key for the sounds' preload, which outlives no frame.
char g_preloadAfterFirstFrame;

// The first frame shows the splash alone: the sound library is opened and
// the common sounds are asked for once it is on screen, in the next frame's
// update, not before it. A sound asked for sooner (a stage given at
// launch) opens the library itself and plays.
void preloadSoundsAfterFirstFrame(engine::Director* director) {
    director->getScheduler()->schedulePerFrame(
        [](float) {
            auto* director = engine::Director::getInstance();
            if (director->getTotalFrames() == 0) return;
            director->getScheduler()->unscheduleUpdate(&g_preloadAfterFirstFrame);
            Sounds::preloadCommon();
        },
        &g_preloadAfterFirstFrame, 0, false);
}

// The handler the push client keeps may outlive any one delegate object:
// it asks for the application that is current when it is called.
void notificationOpened() {
    if (auto* delegate = dynamic_cast<AppDelegate*>(engine::Application::getInstance())) {
        delegate->onNotificationOpened();
    }
}

}  // namespace

engine::ResolutionPolicy AppDelegate::resolutionPolicyFor(float width, float height) {
    const float ratio = width / height;
    return ratio > kShowAllAboveRatio ? engine::ResolutionPolicy::SHOW_ALL : engine::ResolutionPolicy::FIXED_WIDTH;
}

bool AppDelegate::applicationDidFinishLaunching() {
    // The program made the GL view and handed it to the director before it
    // ran the application: the platform is wired in there, not here.
    auto* director = engine::Director::getInstance();
    preloadSoundsAfterFirstFrame(director);

    // The frame as the platform gives it: the design resolution is not set
    // yet. A frame without area would make the ratio and the scales
    // meaningless, so it keeps whatever the view had.
    engine::GLViewProtocol* view = director->getOpenGLView();
    const engine::Size frame = view != nullptr ? view->getFrameSize() : engine::Size::ZERO;
    const bool usable = usableFrame(frame);
    const float scale = usable ? kDesignWidth / frame.width : 0.0f;
    engine::log("倍率:%f", scale);
    initAds(engine::Vec2(frame.width, frame.height), frame.height - kAdMargin, scale);

    if (usable) {
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, resolutionPolicyFor(frame.width, frame.height));
        const float windowWidth = director->getWinSize().width;
        if (windowWidth > 0.0f) director->setContentScaleFactor(kDesignWidth / windowWidth);
        // The header hangs from the top of the window; the rows are placed
        // from the visible area's corner.
        const float headerBottom = director->getWinSize().height - kHeaderBarHeight;
        director->setStatsPosition(engine::Vec2(0, headerBottom - view->getVisibleOrigin().y), engine::Vec2(0, 1));
    } else {
        engine::log("AppDelegate: the frame is %gx%g; the design resolution is left as it is", frame.width,
                    frame.height);
    }
    director->setDisplayStats(false);
    // The game is flat. The default camera's projection (an eye at the
    // window's height over 1.1566, a little short of where a 60-degree view
    // takes in the canvas exactly) draws it 0.16 % larger than the window:
    // half a pixel cut at each edge and every picture sampled between its
    // texels. The flat projection puts each point on its pixel.
    director->setProjection(engine::Director::PROJECTION_2D);
    director->setAnimationInterval(1.0 / 60);
    if (engine::Scene* first = firstScene()) director->runWithScene(first);
    PushClient::clearBadge();
    return true;
}

engine::Scene* AppDelegate::firstScene() const {
    if (_firstStage < 1 || _firstStage > common::DataManager::kStageCount) return Splash::SplashScene::createScene();
    engine::log("AppDelegate: starting at stage %d", _firstStage);
    auto* data = common::DataManager::getInstance();
    // The save a player entering the stage from the title would have: a
    // stage past the first is reached (opened, and the highest stage
    // reached at least this one), or "Try again" after losing it would take
    // the save for a first play and tell the prologue first.
    if (_firstStage > 1) data->reachStage(_firstStage);
    data->setGamePlayStage(_firstStage);
    data->resetStageData(_firstStage);
    engine::Scene* play = GamePlay::GamePlayScene::createScene();
    // No splash comes first to have the loader decode the loading scene's
    // picture, which the stage's first way out builds in the frame of a tap.
    Loading::LoadingScene::keepPicturesAhead();
    // Nor to warm the shaders in its frames: they are warmed here, before
    // the first frame is shown.
    engine::ShaderWarmup().runAll();
    return play;
}

void AppDelegate::initAds(const engine::Vec2& windowSize, float, float scale) {
    PushClient::setUp(kPushEnvironment, kPushDebug);
    PushClient::requestDeviceToken();
    PushClient::sendDeviceTags();
    PushClient::setOpenedHandler(notificationOpened);
    PushClient::setTag(kPushTag);
    engine::log("AppDelegate::initAds(広告初期化)");
    engine::log("width : %f, height : %f", windowSize.x, windowSize.y);
    engine::log("initAds 倍率%f", scale);
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    AudioFacade::getInstance()->pauseBackgroundMusic();
    AudioFacade::getInstance()->pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    PushClient::clearBadge();
    engine::log("フラグが[frue]なら、書く処理はここ");
    AudioFacade::getInstance()->resumeBackgroundMusic();
    AudioFacade::getInstance()->resumeAllEffects();
}

bool AppDelegate::applicationShouldClose() { return !GamePlay::GamePlayLayerCommon::askBeforeClosing(); }

void AppDelegate::onNotificationOpened() {
    engine::log("プッシュ通知から開きましたな！！！！！！！！！");
    PushClient::clearBadge();
}

// The application delegate: how its launch fits the design canvas into
// frames of several shapes and what else it starts, what a stage given at
// launch leaves in the save, and what going to the background and back does
// to the frame loop and the sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Classes/AppDelegate.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Scene/Games/ResultScene.h"
#include "GameTestNames.h"
#include "engine/core/AudioFacade.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/LabelAtlas.h"
#include "proj.linux/services/PushClient.h"
#include "proj.linux/services/ServiceHub.h"
#include "support/game/GameDriver.h"

using engine::ResolutionPolicy;
using testing_support::GameDriver;

namespace {

using testing_support::kSplash;

std::string policyName(ResolutionPolicy policy) {
    switch (policy) {
        case ResolutionPolicy::SHOW_ALL: return "show all";
        case ResolutionPolicy::FIXED_WIDTH: return "fixed width";
        default: return "policy " + std::to_string(static_cast<int>(policy));
    }
}

// Launch on frames of three devices' shapes: portrait phones keep the
// width and get a canvas as tall as the frame's shape makes it; the tablet
// shows the whole canvas with borders. The statistics rows follow the
// canvas's top.
TEST(AppDelegateLaunch, FitsTheCanvasToTheFrame) {
    struct Case {
        float width, height;
        ResolutionPolicy policy;
        engine::Size canvas;
    };
    const std::vector<Case> cases = {
        {640, 1136, ResolutionPolicy::FIXED_WIDTH, {640, 1136}},
        {640, 960, ResolutionPolicy::FIXED_WIDTH, {640, 960}},
        {768, 1024, ResolutionPolicy::SHOW_ALL, {640, 1136}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        AppDelegate app;  // outlives the driver, as the application outlives the director
        GameDriver driver;
        ASSERT_TRUE(driver.ok());
        driver.view()->setFrameSize(c.width, c.height);

        EXPECT_TRUE(app.applicationDidFinishLaunching());
        // The first frame needs the splash alone: the common sounds are
        // asked for once it is on screen, not at launch.
        const auto& calls = driver.audio().calls;
        const auto titleTrackPreloaded = [&calls] {
            return std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
                return call.rfind("preloadMusic", 0) == 0 && call.find("Sounds/BGM/Common/op.mp3") != std::string::npos;
            });
        };
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(policyName(driver.view()->getResolutionPolicy()), policyName(c.policy));
        EXPECT_EQ(driver.view()->getDesignResolutionSize(), c.canvas);
        EXPECT_EQ(driver.director()->getWinSize(), c.canvas);
        EXPECT_FLOAT_EQ(driver.director()->getContentScaleFactor(), 1.0f);
        EXPECT_FALSE(driver.director()->isDisplayStats());
        // Shown, the statistics rows (80 points high at this scale) hang
        // from the header bar's lower edge, clear of the footer's arrow in
        // the lower-left corner.
        ASSERT_NE(driver.director()->getFPSLabel(), nullptr);
        EXPECT_EQ(driver.director()->getFPSLabel()->getPosition(), engine::Vec2(0, c.canvas.height - 100 - 80));
        EXPECT_DOUBLE_EQ(driver.director()->getAnimationInterval(), 1.0 / 60);
        EXPECT_TRUE(driver.log().contains("倍率:"));

        ASSERT_TRUE(driver.stepUntil([&] { return driver.currentSceneContent() == kSplash; }, 5));
        ASSERT_TRUE(driver.stepUntil(titleTrackPreloaded, 3));
        EXPECT_GE(driver.director()->getTotalFrames(), 1u);
    }
}

// The ratio is taken in single precision and compared in double: a frame of
// exactly 0.74 in float arithmetic is just above 0.74 and shows all.
TEST(AppDelegatePolicy, RatioBoundary) {
    struct Case {
        float width, height;
        ResolutionPolicy policy;
    };
    const std::vector<Case> cases = {
        {640, 1136, ResolutionPolicy::FIXED_WIDTH}, {640, 960, ResolutionPolicy::FIXED_WIDTH},
        {768, 1024, ResolutionPolicy::SHOW_ALL},    {740, 1000, ResolutionPolicy::SHOW_ALL},
        {739, 1000, ResolutionPolicy::FIXED_WIDTH}, {1136, 640, ResolutionPolicy::SHOW_ALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(policyName(AppDelegate::resolutionPolicyFor(c.width, c.height)), policyName(c.policy))
            << c.width << " x " << c.height;
    }
}

// A frame without area never reaches the resolution policy: the view keeps
// its canvas, the scales stay finite, and the game still starts.
TEST(AppDelegateLaunch, FrameWithoutAreaLeavesTheCanvasAlone) {
    for (engine::Size frame : {engine::Size(0, 0), engine::Size(640, 0), engine::Size(0, 1136)}) {
        SCOPED_TRACE(std::to_string(frame.width) + " x " + std::to_string(frame.height));
        AppDelegate app;
        GameDriver driver;
        ASSERT_TRUE(driver.ok());
        const ResolutionPolicy before = driver.view()->getResolutionPolicy();
        driver.view()->setFrameSize(frame.width, frame.height);

        EXPECT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_EQ(driver.view()->getResolutionPolicy(), before);
        EXPECT_TRUE(driver.log().contains("the design resolution is left as it is"));
        EXPECT_TRUE(std::isfinite(driver.view()->getScaleX()) && std::isfinite(driver.view()->getScaleY()));
        EXPECT_FLOAT_EQ(driver.director()->getContentScaleFactor(), 1.0f);
        ASSERT_TRUE(driver.stepUntil([&] { return driver.currentSceneContent() == kSplash; }, 5));
    }
}

// A stage given at launch (the program's --stage) leaves the save as
// entering that stage from the title would: past stage 1 the stage counts
// as reached, so "Try again" after losing it plays it again rather than
// taking the save for a first play and telling the prologue first.
TEST(AppDelegateLaunch, AStageGivenAtLaunchIsSavedAsReached) {
    const struct {
        const char* what;
        int stage;
        int highestBefore;
        int highestAfter;
        bool opened;
        const char* retry;
    } cases[] = {
        {"stage 4 on a fresh save", 4, 1, 4, true, "GamePlay::GamePlayScene"},
        {"stage 3 on a save that reached stage 5", 3, 5, 5, true, "GamePlay::GamePlayScene"},
        // As "Start" on a first play: stage 1 opens when it is cleared.
        {"stage 1 on a fresh save", 1, 1, 1, false, "Prologue::PrologueScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppDelegate app;
        app.setFirstStage(c.stage);
        GameDriver driver;
        ASSERT_TRUE(driver.ok());
        auto* data = common::DataManager::getInstance();
        data->setGameStage(c.highestBefore);

        ASSERT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_TRUE(driver.stepUntil([&] { return driver.destination() == "GamePlay::GamePlayScene"; }, 5));
        EXPECT_EQ(data->getGamePlayStage(), c.stage);
        EXPECT_EQ(data->getGameStage(), c.highestAfter);
        EXPECT_EQ(data->getOpenStageFlag(c.stage), c.opened);

        // Lost, then "Try again" on the game-over scene.
        GamePlay::GamePlayLayerCommon::callStageGameOver();
        ASSERT_TRUE(driver.stepUntil([&] { return driver.destination() == "NextStage::GameOverScene"; },
                                     GameDriver::kFramesPerSecond));
        driver.stepSeconds(2.0);
        // No splash came first, yet the loading scene the tap builds finds
        // its picture decoded: the launch asked the loader for it.
        engine::TextureCache* textures = driver.director()->getTextureCache();
        ASSERT_TRUE(driver.holdUntilLoaderIdle());
        const int decodedBefore = textures->getMainThreadDecodes();
        ASSERT_TRUE(driver.tapTag(NextStage::nextTag));
        ASSERT_TRUE(driver.stepUntil([&] { return driver.currentSceneContent() == "Loading::LoadingScene"; },
                                     GameDriver::kFramesPerSecond));
        EXPECT_EQ(textures->getMainThreadDecodes(), decodedBefore) << "the loading scene's set-up";
        EXPECT_TRUE(driver.stepUntil([&] { return driver.destination() == c.retry; }, 3 * GameDriver::kFramesPerSecond))
            << driver.destination();
        EXPECT_EQ(data->getGamePlayStage(), c.stage);
    }
}

// The background stops the frame loop and pauses the music and the
// effects; the foreground starts and resumes them.
TEST(AppDelegateLifecycle, BackgroundPausesAndForegroundResumes) {
    AppDelegate app;
    GameDriver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    driver.step(2);
    Sounds::playBgmGeneral();
    Sounds::playSEButton();
    auto* director = static_cast<engine::DisplayLinkDirector*>(driver.director());
    driver.audio().clear();

    app.applicationDidEnterBackground();
    EXPECT_TRUE(director->isInvalid());
    EXPECT_EQ(driver.audio().calls, (std::vector<std::string>{"pauseMusic", "pauseAllEffects"}));

    driver.audio().clear();
    driver.log().clear();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(director->isInvalid());
    EXPECT_EQ(driver.audio().calls, (std::vector<std::string>{"resumeMusic", "resumeAllEffects"}));
    EXPECT_TRUE(driver.log().contains("フラグが[frue]なら、書く処理はここ"));
}

// The launch sets up the push client in its order and clears the badge,
// as do a return to the foreground and an opening from a notification.
TEST(AppDelegateLaunch, SetsUpThePushClientAndClearsTheBadge) {
    services::ServiceSettings push;
    push.pushApplicationId = "1234";
    push.pushApplicationSecret = "abcdefghijklmnopqrstuvwxyz012345";
    push.pushSenderId = "123456789012";
    services::ServiceHub::get().configure(push);
    AppDelegate app;
    GameDriver driver;
    ASSERT_TRUE(driver.ok());

    ASSERT_TRUE(app.applicationDidFinishLaunching());
    driver.step(2);  // the splash runs (a scene that never ran is not freed at the director's end)
    const std::vector<std::string> order = {
        "push: set up",    "push: device token requested", "push: device tags sent", "push: opened handler set",
        "push: tag [iOS]", "AppDelegate::initAds",         "push: badge cleared"};
    std::vector<std::string> lines = driver.log().lines();
    auto at = lines.begin();
    for (const std::string& step : order) {
        at = std::find_if(at, lines.end(),
                          [&](const std::string& line) { return line.find(step) != std::string::npos; });
        EXPECT_NE(at, lines.end()) << "missing or out of order: " << step;
        if (at == lines.end()) break;
    }

    PushClient::notificationOpened();
    EXPECT_TRUE(driver.log().contains("プッシュ通知から開きましたな"));
    EXPECT_EQ(driver.log().count("push: badge cleared"), 2);
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_EQ(driver.log().count("push: badge cleared"), 3);

    services::ServiceHub::get().configure(services::ServiceSettings{});
}

}  // namespace

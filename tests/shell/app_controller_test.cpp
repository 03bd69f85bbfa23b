// The application controller: the launch order, the window's focus as the
// application's lifecycle, push payloads at launch and later, the ad walls'
// delegate calls, and closing the window with the saves on disk.

#include <algorithm>
#include <optional>

#include "ServiceFixture.h"
#include "engine/core/Application.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "proj.linux/app/AppController.h"
#include "proj.linux/services/AdWall.h"
#include "proj.linux/services/PushClient.h"
#include "support/FrameStepper.h"
#include "support/InputSurface.h"
#include "support/ScopedEnv.h"

namespace {

using Event = engine::platform::SurfaceEvent;

// The game's side, as small as the controller needs: its hooks log, and
// its launch sets up the push client as the game does.
class TestGame : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        engine::log("game: launched");
        PushClient::setUp(1, true);
        PushClient::setOpenedHandler([] {
            engine::log("game: opened from a notification");
            PushClient::clearBadge();
        });
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {
        engine::log("game: background");
        engine::Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        engine::log("game: foreground");
        engine::Director::getInstance()->startAnimation();
    }
    // A game that asks first keeps the window open.
    bool applicationShouldClose() override {
        engine::log("game: asked to close");
        return !asksFirst;
    }
    bool asksFirst = false;
};

class AppControllerTest : public shell_testing::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        saveEnv.emplace("ENGINE_SAVE_DIR", (folder + "/").c_str());
        engine::UserDefault::destroyInstance();
        director = engine::Director::getInstance();
        // After the director, which puts its console in the log chain.
        log = std::make_unique<testing_support::LogRecorder>();
        input = testing_support::InputSurface::wrap(engine::platform::openHeadlessSurface(64, 64));
        ASSERT_NE(input, nullptr);
        platformView = engine::GLView::createWithEAGLView(input);
    }

    void TearDown() override {
        controller.reset();
        log.reset();
        director->end();
        stepper.tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        engine::UserDefault::destroyInstance();
        saveEnv.reset();
        ServiceTest::TearDown();
    }

    engine::GLView* launch(const AppController::LaunchOptions& options = {}) {
        controller.emplace();
        engine::GLView* view = controller->launch(platformView, options);
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(director->getOpenGLView(), view);
        return view;
    }

    // Every service on, the game launched and on stage, the log fresh.
    void launchWithServicesOn() {
        configure(shell_testing::allServicesOn());
        launch();
        frame(2);
        log->clear();
    }

    // One frame as the frame tick runs it: input first, even while the
    // director is stopped in the background.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            stepper.clock().advance(1.0 / 60);
            engine::platform::FrameTick::getInstance()->stepOnce();
        }
    }

    // Where the first line containing the text is in the log; -1 if none.
    long lineOf(const std::string& text) const {
        const std::vector<std::string> lines = log->lines();
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return found == lines.end() ? -1 : found - lines.begin();
    }

    void expectInOrder(const std::vector<std::string>& texts) const {
        long previous = -1;
        for (const std::string& text : texts) {
            const long line = lineOf(text);
            EXPECT_GT(line, previous) << text << " out of order in:\n" << logText();
            previous = line;
        }
    }

    std::optional<testing_support::ScopedEnv> saveEnv;
    testing_support::FrameStepper stepper;
    TestGame game;
    engine::Director* director = nullptr;
    testing_support::InputSurface* input = nullptr;
    engine::GLView* platformView = nullptr;
    std::optional<AppController> controller;
};

TEST_F(AppControllerTest, LaunchRunsInItsOrder) {
    configure(shell_testing::allServicesOn());
    launch();
    expectInOrder({"AppController: launched", "analytics: tracker created", "push: registered for notification types 7",
                   "interstitial ads: started with default settings", "game: launched", "push: set up",
                   "rating prompt: appLaunched, prompting allowed"});
    // Registration went through: nothing to log.
    EXPECT_EQ(lineOf("Errorinregistration"), -1);
    frame(2);
    EXPECT_NE(director->getRunningScene(), nullptr);
}

TEST_F(AppControllerTest, LaunchWithPushOffLogsTheFailedRegistrationAndGoesOn) {
    configure(services::ServiceSettings{});
    launch();
    EXPECT_TRUE(
        log->contains(" ********* Errorinregistration.Error:push off: no push application ID, secret or "
                      "sender ID  *********"));
    EXPECT_TRUE(log->contains("game: launched"));
}

TEST_F(AppControllerTest, LaunchedFromANotificationItsLinkIsFollowedBeforeTheGameStarts) {
    configure(shell_testing::allServicesOn());
    launch({R"({"aps": {"alert": "New!"}, "url": "https://example.com/news"})"});
    expectInOrder({"AppController: launched from a notification (61 bytes of payload)", "interstitial ads: started",
                   "links: not opened, opening links is off", "game: launched", "push: opened handler set",
                   "game: opened from a notification", "push: badge cleared"});
    const std::vector<nlohmann::json> written = records();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0]["remoteNotification"], R"({"aps": {"alert": "New!"}, "url": "https://example.com/news"})");
    const auto link =
        std::find_if(written.begin(), written.end(), [](const nlohmann::json& r) { return r["service"] == "links"; });
    ASSERT_NE(link, written.end());
    EXPECT_EQ((*link)["url"], "https://example.com/news");
    EXPECT_EQ((*link)["origin"], "push notification");
}

TEST_F(AppControllerTest, PayloadsWithoutAGoodLinkOpenNothing) {
    const std::pair<const char*, const char*> payloads[] = {
        {R"({"aps": {}})", "push payload: no \"url\", nothing opened"},
        {R"({"url": ""})", nullptr},
        {"\x89PNG\r\n", "push payload: not JSON, nothing opened"},
        {R"({"url": "file:///etc/passwd"})", "links: refused file:///etc/passwd from push notification"},
    };
    configure(services::ServiceSettings{});
    for (const auto& [payload, logText] : payloads) {
        SCOPED_TRACE(payload);
        log->clear();
        AppController::openUrlLink(payload);
        if (logText != nullptr) {
            EXPECT_TRUE(log->contains(logText)) << this->logText();
        }
        EXPECT_FALSE(log->contains("links: not opened"));
    }
}

TEST_F(AppControllerTest, ANotificationIsFollowedOnlyWhenTheAppIsNotActive) {
    launchWithServicesOn();
    const std::string payload = R"({"url": "https://example.com/sale"})";
    controller->didReceiveRemoteNotification(payload);
    EXPECT_TRUE(log->contains("a notification arrived while active; nothing opened"));
    EXPECT_FALSE(log->contains("https://example.com/sale"));

    input->queue({Event::Type::FOCUS_LOST});
    frame();
    EXPECT_FALSE(controller->isActive());
    controller->didReceiveRemoteNotification(payload);
    EXPECT_TRUE(
        log->contains("links: not opened, opening links is off (ENGINE_OPEN_URLS=1 allows it): "
                      "https://example.com/sale"));
    EXPECT_TRUE(log->contains("game: opened from a notification"));
}

TEST_F(AppControllerTest, FocusLostAndRegainedAreBackgroundAndForeground) {
    launchWithServicesOn();
    input->queue({Event::Type::FOCUS_LOST});
    // A second loss without a return changes nothing.
    input->queue({Event::Type::FOCUS_LOST});
    frame(3);
    EXPECT_TRUE(director->isPaused());
    EXPECT_FALSE(controller->isActive());
    expectInOrder({"interstitial ads: the application entered the background", "game: background"});
    EXPECT_EQ(log->count("game: background"), 1);
    EXPECT_EQ(log->count("entered the background"), 1);

    input->queue({Event::Type::FOCUS_GAINED});
    frame(3);
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(controller->isActive());
    expectInOrder({"game: background", "rating prompt: appEnteredForeground, prompting allowed",
                   "interstitial ads: the application returns to the foreground", "game: foreground"});
    EXPECT_EQ(log->count("game: foreground"), 1);
}

// Losing and regaining focus between two frames still runs each side in
// full, in order, before the other begins.
TEST_F(AppControllerTest, AQuickReturnKeepsTheOrderOfBothHalves) {
    launchWithServicesOn();
    input->queue({Event::Type::FOCUS_LOST});
    input->queue({Event::Type::FOCUS_GAINED});
    frame(3);
    expectInOrder({"entered the background", "game: background", "appEnteredForeground", "returns to the foreground",
                   "game: foreground"});
    EXPECT_FALSE(director->isPaused());
}

// A taskbar's Close reaches a window in the background: the game comes
// back whole, so that the question it asks is drawn, and the focus that
// returns later brings nothing back twice.
TEST_F(AppControllerTest, ACloseInTheBackgroundBringsTheGameBackToAsk) {
    launchWithServicesOn();
    game.asksFirst = true;
    input->queue({Event::Type::FOCUS_LOST});
    frame(3);
    ASSERT_TRUE(director->isPaused());
    log->clear();
    input->queue({Event::Type::CLOSE});
    frame(3);
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(controller->isActive());
    EXPECT_FALSE(engine::GLView::from(director->getOpenGLView())->isQuitRequested());
    expectInOrder({"returns to the foreground", "game: foreground", "game: asked to close"});

    input->queue({Event::Type::FOCUS_GAINED});
    frame(3);
    EXPECT_EQ(log->count("game: foreground"), 1);
    EXPECT_EQ(log->count("returns to the foreground"), 1);
}

TEST_F(AppControllerTest, TheAdWallsDelegateCallsAreLogged) {
    configure(shell_testing::allServicesOn());
    launch();
    static_AdWall_show();
    expectInOrder({"ad wall: wall 1 shown", "AppController::adViewDidLoad", "AppController::adViewClosed type[0]"});
    controller.reset();
    // Gone with the controller: a wall shown now tells nobody.
    log->clear();
    static_AdWall_show();
    EXPECT_FALSE(log->contains("AppController::"));
}

TEST_F(AppControllerTest, ClosingTheWindowEndsTheLoopWithTheSavesOnDisk) {
    configure(services::ServiceSettings{});
    launch();
    frame(2);
    engine::UserDefault::getInstance()->setIntegerForKey("ClosingTheWindowKey", 42);
    input->queue({Event::Type::QUIT});
    EXPECT_EQ(engine::platform::FrameTick::getInstance()->run(600), 0);
    EXPECT_TRUE(controller->applicationWillTerminate());

    std::ifstream saved(folder + "/UserDefault.plist");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ClosingTheWindowKey"), std::string::npos) << text;
    EXPECT_NE(text.find("42"), std::string::npos) << text;
}

TEST_F(AppControllerTest, ANullViewLaunchesNothing) {
    controller.emplace();
    EXPECT_EQ(controller->launch(nullptr, {}), nullptr);
    EXPECT_FALSE(log->contains("game: launched"));
}

}  // namespace

/*
 * Brings up the services, puts a focus-watching surface between the window and a new engine view,
 * and gives the director that view before the game runs. From then on control comes back through
 * the surface's two hooks: a loss of focus clears the active flag and pauses the director, a
 * return sets the flag and resumes it. That flag decides whether an arriving notification's link
 * is opened. launch has to come first, since the hooks exist only once it has wrapped a view.
 */
#include "proj.linux/app/AppController.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "proj.linux/app/LifecycleSurface.h"
#include "proj.linux/services/Analytics.h"
#include "proj.linux/services/InterstitialAds.h"
#include "proj.linux/services/PushPayload.h"
#include "proj.linux/services/RatingPrompt.h"
#include "proj.linux/services/ServiceHub.h"
#include "proj.linux/services/ServiceRecorder.h"
#include "proj.linux/services/UrlOpener.h"

namespace {

void recordLaunchOptions(const AppController::LaunchOptions& options) {
    nlohmann::json entry = services::callEntry("application", "launch");
    // The payload goes in as one JSON string, not parsed; a launch without a notification is
    // recorded as null. The log line gives its size, not its text.
    entry["remoteNotification"] = options.remoteNotification ? nlohmann::json(*options.remoteNotification) : nullptr;
    services::ServiceHub::get().record(
        options.remoteNotification ? "AppController: launched from a notification (" +
                                         std::to_string(options.remoteNotification->size()) + " bytes of payload)"
                                   : std::string("AppController: launched"),
        entry);
}

}  // namespace

AppController::~AppController() {
    services::setAdWallDelegate(nullptr);
    // The hooks capture this, and the view's own reference can keep the surface alive longer than
    // the controller, so they are cut here.
    if (_surface != nullptr) _surface->detach();
}

engine::GLView* AppController::launch(engine::GLView* view, const LaunchOptions& options) {
    // A view without a surface is refused as well, before anything is recorded or registered.
    if (view == nullptr || view->getSurface() == nullptr) return nullptr;
    recordLaunchOptions(options);
    AnalyticsBridge::createTracker();
    PushClient::registerForRemoteNotifications(services::kNotifyBadge | services::kNotifySound | services::kNotifyAlert,
                                               this);
    InterstitialAds::start(this);
    services::setAdWallDelegate(this);
    // The link is opened directly, not through didReceiveRemoteNotification: _active starts out
    // true, so that path would drop it.
    if (options.remoteNotification) {
        openUrlLink(*options.remoteNotification);
        PushClient::notificationOpened();
    }

    engine::GLView* shellView = wrapView(view);
    if (shellView == nullptr) return nullptr;
    engine::Director::getInstance()->setOpenGLView(shellView);
    if (engine::Application* application = engine::Application::getInstance()) {
        application->run();
    } else {
        // A missing application object is logged but does not fail the launch: the rating prompt
        // is still told and the view returned.
        engine::log("AppController: no application object to run");
    }
    RatingPrompt::appLaunched(true);
    return shellView;
}

// The window's surface goes into a new engine view, the way the platform
// view is wrapped in the engine's; the given view lets its reference go
// when its autorelease pool is cleared.
engine::GLView* AppController::wrapView(engine::GLView* view) {
    engine::platform::GLSurface* surface = view->getSurface();
    // wrap takes over a reference, and the given view still holds its own, so one is added for it.
    surface->retain();
    LifecycleSurface* lifecycle = LifecycleSurface::wrap(
        surface,
        [this] {
            applicationWillResignActive();
            applicationDidEnterBackground();
        },
        [this] {
            applicationWillEnterForeground();
            applicationDidBecomeActive();
        });
    // One reference for the view, one kept to detach the calls later.
    engine::RefPtr<LifecycleSurface> kept(lifecycle);
    engine::GLView* shellView = engine::GLView::createWithEAGLView(lifecycle);
    // An earlier surface keeps its hooks when no view could be made; _surface changes only after
    // this check.
    if (shellView == nullptr) return nullptr;
    // On a repeated launch the old surface is silenced first, so that a change of focus does not
    // reach the controller from both.
    if (_surface != nullptr) _surface->detach();
    _surface = std::move(kept);
    return shellView;
}

void AppController::applicationWillResignActive() {
    _active = false;
    engine::Director::getInstance()->pause();
}

void AppController::applicationDidEnterBackground() { InterstitialAds::applicationDidEnterBackground(); }

void AppController::applicationWillEnterForeground() {
    RatingPrompt::appEnteredForeground(true);
    InterstitialAds::applicationWillEnterForeground();
}

void AppController::applicationDidBecomeActive() {
    _active = true;
    engine::Director::getInstance()->resume();
}

// A save not written has been named, with its file and its cause, by the
// store, once: a second line would only repeat it.
bool AppController::applicationWillTerminate() { return engine::UserDefault::getInstance()->flush(); }

void AppController::didReceiveRemoteNotification(std::string_view payload) {
    // The flag follows the focus hooks, so a notification between a loss of focus and its return
    // is followed, and one outside that span is only logged.
    if (_active) {
        engine::log("AppController: a notification arrived while active; nothing opened");
        return;
    }
    openUrlLink(payload);
    // Told even when the payload held no link to open.
    PushClient::notificationOpened();
}

void AppController::openUrlLink(std::string_view payload) {
    const std::string url = services::pushPayloadUrl(payload);
    if (!url.empty()) services::openUrl(url, "push notification");
}

void AppController::adViewDidLoad() { engine::log("AppController::adViewDidLoad"); }

void AppController::adViewTapped() { engine::log("AppController::adViewTapped"); }

void AppController::adViewFailed() { engine::log("AppController::adViewFailed"); }

void AppController::adViewClosed(int closeType) { engine::log("AppController::adViewClosed type[%d]", closeType); }

void AppController::didRegisterForRemoteNotifications(const std::string& deviceToken) {}

void AppController::didFailToRegisterForRemoteNotifications(const std::string& error) {
    engine::log(" ********* Errorinregistration.Error:%s  *********", services::printable(error).c_str());
}

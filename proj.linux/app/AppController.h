#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/RefPtr.h"
#include "proj.linux/app/LifecycleSurface.h"
#include "proj.linux/services/AdWall.h"
#include "proj.linux/services/PushClient.h"

namespace engine {
class GLView;
}

// The program's application controller: it launches the game in a fixed
// order, turns the window's focus into the application's lifecycle, follows
// the links of push notifications, and hears from the ad walls and the
// push registration. One lives for the whole run. Main thread only.
class AppController : public services::AdDelegate, public services::PushRegistrationDelegate {
public:
    struct LaunchOptions {
        // The payload (JSON) of the notification the game was launched from.
        std::optional<std::string> remoteNotification;
    };

    AppController() = default;
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The launch, in this order: the launch options recorded; the analytics
    // tracker; the registration
    // for badge, sound and alert notifications; the interstitial client,
    // started with this controller as its delegate; the link of the launch
    // notification; the view's surface wrapped so that the window's focus
    // reaches this controller, in a new engine view that the director gets;
    // the application object run (the game's launch); the rating prompt told
    // that the app launched. Returns the engine view the director now draws
    // on, in place of the given one; null, with nothing done, for a null view.
    engine::GLView* launch(engine::GLView* view, const LaunchOptions& options);

    // The window lost focus: first resign active (the director pauses), then
    // enter the background (the interstitial client's hook; the GL view
    // then calls the game's own background hook).
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    // Focus came back: enter the foreground (the rating prompt, with
    // prompting allowed, then the interstitial client's hook), then become
    // active (the director resumes); the GL view then calls the game's own
    // foreground hook.
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    // The frame loop has ended (the window was closed, the game ended
    // itself, or the run's frames are done): writes the saves to disk.
    // False when they could not all be written (the store has said which file and why).
    bool applicationWillTerminate();

    // A notification arrived: its link is followed only when the
    // application is not active (the user opened it from the background);
    // the push client hears that it was opened.
    void didReceiveRemoteNotification(std::string_view payload);
    // Follows the payload's "url" unless it is missing or empty.
    static void openUrlLink(std::string_view payload);

    bool isActive() const { return _active; }

    // The ad walls' delegate calls only log.
    void adViewDidLoad() override;
    void adViewTapped() override;
    void adViewFailed() override;
    void adViewClosed(int closeType) override;

    void didRegisterForRemoteNotifications(const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(const std::string& error) override;

private:
    engine::GLView* wrapView(engine::GLView* view);

    engine::RefPtr<LifecycleSurface> _surface;
    bool _active = true;
};

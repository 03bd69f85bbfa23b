#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace services {

// Told how the platform's registration for remote notifications went.
class PushRegistrationDelegate {
public:
    virtual ~PushRegistrationDelegate() = default;
    virtual void didRegisterForRemoteNotifications(const std::string& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotifications(const std::string& error) = 0;
};

// Notification types to register for.
constexpr int kNotifyBadge = 1;
constexpr int kNotifySound = 2;
constexpr int kNotifyAlert = 4;

// The device token the stand-in registration hands out: there is no
// notification service to ask for a real one.
constexpr const char* kStandInDeviceToken = "stand-in-device-token";

}  // namespace services

// The push-notification client. Its account (application ID and secret,
// sender ID) comes from the settings, never from the caller, and is never
// logged; without all three the client is off: each call is recorded as off
// and does nothing else. Every call returns at once. Main thread only.
class PushClient {
public:
    // The platform's registration for the notification types (bits above):
    // the delegate hears at once of a stand-in device token, or, with push
    // off, of a failure that says so.
    static void registerForRemoteNotifications(int types, services::PushRegistrationDelegate* delegate);

    // The game's set-up of the client, in the order it makes them.
    static void setUp(int environment, bool debug);
    static void requestDeviceToken();
    static void sendDeviceTags();
    // Called when the user opened the game from a notification; also at
    // once when that happened before the handler was set (the game was
    // launched from one).
    static void setOpenedHandler(std::function<void()> handler);
    static void setTag(const char* tag);
    static void clearBadge();
    // Cancels the local notifications the game scheduled (it schedules none).
    static void cancelLocalNotifications();

    // The shell's report that the user opened a notification.
    static void notificationOpened();
};

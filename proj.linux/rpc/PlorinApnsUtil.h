#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "proj.linux/rpc/OneShotTimer.h"
#include "proj.linux/rpc/PLRPCClient.h"
#include "proj.linux/services/AlertView.h"

namespace rpc {

// Registers the device's push token with the registration server, and shows
// a received push notification as an alert with an optional link. Nothing in
// the launch starts it.
//
// The cleaned token is kept in the user defaults. A registration that fails
// is tried again 60 s later with a new call, without limit; one that
// succeeds schedules nothing. One registration runs at a time: a new token
// that arrives meanwhile is sent when the running one ends. The token is
// never logged whole. Main thread only, but getInstance is safe anywhere.
class PlorinApnsUtil : public PLRPCClientDelegate, private services::AlertViewDelegate {
public:
    static constexpr const char* kDeviceTokenKey = "PlorinApnsUtil.deviceToken";
    static constexpr const char* kRegisterMethod = "RavondelRpcs.registerDeviceToken";
    static constexpr float kRetrySeconds = 60.0f;

    // Created on first use, exactly once; never released.
    static PlorinApnsUtil* getInstance();

    // Stores the cleaned token, the id and the name, then registers.
    void sendDeviceToken(std::string_view tokenBytes, int appId, const std::string& appName);
    // Registers the stored token (stopping a pending retry first).
    void _sendDeviceToken();
    void sendDeviceTokenComplete(PLRPCClient* client, const std::optional<nlohmann::json>& result);
    void sendDeviceTokenFailed(PLRPCClient* client, int code, const std::string& message,
                               const std::optional<std::string>& responce);
    void sendDeviceTokenRetry(float dt);

    // Shows the payload's "aps" "alert" text, with "いいえ" and "はい" when it
    // carries a "link" that may be opened, else with "確認"; then clears the
    // badge and the local notifications.
    void didReceiveRemoteNotification(const nlohmann::json& payload);
    void badgeClear();
    void notificationClear();

    // The platform's description of token bytes: lower-case hexadecimal in
    // groups of eight digits, separated by spaces, in angle brackets.
    static std::string tokenDescription(std::string_view tokenBytes);
    // The description without "<", ">" and " ".
    static std::string cleanedToken(std::string description);
    // A token as the log may show it: its first four digits and its length.
    static std::string maskedToken(const std::string& token);

    int getAppId() const { return _appId; }
    const std::string& getAppName() const { return _appName; }
    bool isRetryPending() const { return _retryTimer.isPending(); }
    bool isRegistering() const { return _registering; }

    // Forgets the application, stops a pending retry and drops a queued
    // resend: the start of a test. A running registration still ends.
    void reset();

private:
    PlorinApnsUtil() = default;

    void alertViewClickedButtonAtIndex(services::AlertView* alert, int buttonIndex) override;
    // A registration ended; true when a newer token was waiting and is now
    // being sent.
    bool registrationEnded();

    int _appId = 0;
    std::string _appName;
    OneShotTimer _retryTimer;
    bool _registering = false;
    bool _sendAgain = false;
};

}  // namespace rpc

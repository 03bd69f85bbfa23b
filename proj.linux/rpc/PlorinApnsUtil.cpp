/*
 * Turns raw push-token bytes into hexadecimal text, keeps that text in the user defaults and
 * registers it through a PLRPCClient; separately, it shows received notifications as alerts. The
 * token travels by way of the defaults, so a retry or a resend picks up whatever token was stored
 * last. Both outcomes of a call pass through registrationEnded, which clears _registering and
 * decides whether a queued resend goes out.
 */
#include "proj.linux/rpc/PlorinApnsUtil.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/UserDefault.h"
#include "proj.linux/services/PushClient.h"
#include "proj.linux/services/ServiceHub.h"
#include "proj.linux/services/UrlOpener.h"
#include "proj.linux/services/UrlRule.h"

namespace rpc {

PlorinApnsUtil* PlorinApnsUtil::getInstance() {
    // A function-local static is initialised once even when first calls race.
    static PlorinApnsUtil* instance = new PlorinApnsUtil();
    return instance;
}

std::string PlorinApnsUtil::tokenDescription(std::string_view tokenBytes) {
    // Bytes 01 ab 02 03 04 give "<01ab0203 04>": the space goes in before byte 4, and none is left
    // at the end.
    std::string text = "<";
    for (std::size_t i = 0; i < tokenBytes.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        char digits[3];
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed,
        // and its first two digits would read "ff".
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(tokenBytes[i]));
        text += digits;
    }
    return text + ">";
}

std::string PlorinApnsUtil::cleanedToken(std::string description) {
    // One pass for each character: "<01ab0203 04>" becomes "01ab020304", two digits for each byte.
    for (const char c : {'<', '>', ' '})
        description.erase(std::remove(description.begin(), description.end(), c), description.end());
    return description;
}

std::string PlorinApnsUtil::maskedToken(const std::string& token) {
    return services::printable(token.substr(0, 4)) + "... (" + std::to_string(token.size()) + " digits)";
}

void PlorinApnsUtil::sendDeviceToken(std::string_view tokenBytes, int appId, const std::string& appName) {
    const std::string token = cleanedToken(tokenDescription(tokenBytes));
    engine::log("Token is: %s", maskedToken(token).c_str());
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    // Stored before _sendDeviceToken runs, because that method reads the token from the defaults.
    // A failed flush is only logged and the registration goes on.
    defaults->setStringForKey(kDeviceTokenKey, token);
    if (!defaults->flush()) engine::log("PlorinApnsUtil: the token is not on disk yet");
    _appId = appId;
    _appName = appName;
    _sendDeviceToken();
}

void PlorinApnsUtil::_sendDeviceToken() {
    // This call takes the place of a pending retry; left running, the timer would start another
    // registration later.
    _retryTimer.stop();
    if (_registering) {
        engine::log("PlorinApnsUtil: a registration is running; the token is sent again when it ends");
        // A flag is enough: several tokens arriving during one call lead to a single resend, with
        // the last one stored.
        _sendAgain = true;
        return;
    }
    const std::string token = engine::UserDefault::getInstance()->getStringForKey(kDeviceTokenKey);
    if (token.empty()) {
        engine::log("PlorinApnsUtil: no device token stored; nothing sent");
        return;
    }
    if (services::ServiceHub::get().settings().pushRegistrationServer.empty()) {
        engine::log(
            "PlorinApnsUtil: no registration server set (ENGINE_PUSH_REGISTRATION_SERVER); the token is kept, "
            "nothing sent");
        return;
    }
    PLRPCClient* client = PLRPCClient::create(this);
    // Set before startRpc: if the outcome came before startRpc returned, setting it afterwards
    // would leave it true and block later registrations.
    _registering = true;
    client->startRpc(kRegisterMethod, nlohmann::json::array({token, _appId, _appName}),
                     rpcCompleteSelector(&PlorinApnsUtil::sendDeviceTokenComplete),
                     rpcFailSelector(&PlorinApnsUtil::sendDeviceTokenFailed));
}

bool PlorinApnsUtil::registrationEnded() {
    // Both flags are cleared before _sendDeviceToken, which would otherwise take the ended call
    // for a running one and queue again.
    _registering = false;
    if (!_sendAgain) return false;
    _sendAgain = false;
    _sendDeviceToken();
    return true;
}

void PlorinApnsUtil::sendDeviceTokenComplete(PLRPCClient* /*client*/, const std::optional<nlohmann::json>& result) {
    const std::string text = result.has_value() ? services::jsonText(*result) : "(none)";
    engine::log("send device token complete. responce:%s", services::printable(text, 256).c_str());
    registrationEnded();
}

void PlorinApnsUtil::sendDeviceTokenFailed(PLRPCClient* /*client*/, int /*code*/, const std::string& /*message*/,
                                           const std::optional<std::string>& /*responce*/) {
    engine::log("failed to send device token");
    // A queued resend replaces the timed retry, so the two never follow from the same failure.
    if (registrationEnded()) return;
    _retryTimer.start(engine::scheduleSelector(&PlorinApnsUtil::sendDeviceTokenRetry), this, kRetrySeconds);
}

void PlorinApnsUtil::sendDeviceTokenRetry(float /*dt*/) {
    _retryTimer.stop();
    _sendDeviceToken();
}

void PlorinApnsUtil::didReceiveRemoteNotification(const nlohmann::json& payload) {
    const auto aps = payload.is_object() ? payload.find("aps") : payload.end();
    if (!payload.is_object() || aps == payload.end() || !aps->is_object()) {
        engine::log("PlorinApnsUtil: the notification has no \"aps\" dictionary; nothing shown");
    } else {
        const auto alert = aps->find("alert");
        // An "alert" that is missing or not a string becomes an empty message; the alert is still
        // shown.
        const std::string message = alert != aps->end() && alert->is_string() ? alert->get<std::string>() : "";
        const auto linkMember = aps->find("link");
        std::string link = linkMember != aps->end() && linkMember->is_string() ? linkMember->get<std::string>() : "";
        std::string reason;
        // A refused link is emptied, which selects the one-button form below.
        if (!link.empty() && !services::isOpenableUrl(link, &reason)) {
            engine::log("PlorinApnsUtil: the notification's link is not offered: %s", reason.c_str());
            link.clear();
        }
        services::AlertView* view = link.empty() ? services::AlertView::create("", message, this, "確認", {})
                                                 : services::AlertView::create("", message, this, "いいえ", {"はい"});
        // The link stays with its own alert, so with several alerts open each press finds the
        // right one.
        view->setAttachedText(link);
        view->show();
    }
    // Done for a payload without "aps" too.
    badgeClear();
    notificationClear();
}

void PlorinApnsUtil::alertViewClickedButtonAtIndex(services::AlertView* alert, int buttonIndex) {
    // Index 1 is "はい", which exists only in the form with a link; index 0 is "いいえ" or "確認".
    if (buttonIndex == 1 && !alert->getAttachedText().empty()) {
        services::openUrl(alert->getAttachedText(), "push notification");
    }
}

void PlorinApnsUtil::badgeClear() { PushClient::clearBadge(); }

void PlorinApnsUtil::notificationClear() { PushClient::cancelLocalNotifications(); }

void PlorinApnsUtil::reset() {
    // _registering is left alone because the running call's callback clears it. The stored token
    // stays in the defaults.
    _retryTimer.stop();
    _appId = 0;
    _appName.clear();
    _sendAgain = false;
}

}  // namespace rpc

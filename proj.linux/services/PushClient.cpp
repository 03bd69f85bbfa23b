/*
 * Passes each push call through recordPush, which logs it and answers whether push is on, and
 * keeps what must outlive a call in the hub's push member. A notification and the opened handler
 * may come in either order: notificationOpened runs a stored handler at once, or else raises
 * openedPending for setOpenedHandler to act on. With push off that state stays as it was.
 */
#include "proj.linux/services/PushClient.h"

#include "proj.linux/services/ServiceHub.h"

namespace {

constexpr const char* kPushOff = "push off: no push application ID, secret or sender ID";

// Records a push call; true when push is on and the call may go on.
bool recordPush(const std::string& logLine, nlohmann::json entry) {
    services::ServiceHub& hub = services::ServiceHub::get();
    const bool on = hub.settings().pushEnabled();
    // A null note marks a live call; kPushOff makes the hub add the reason to the log line and
    // "off": true to the entry.
    hub.record("push: " + logLine, std::move(entry), on ? nullptr : kPushOff);
    return on;
}

}  // namespace

void PushClient::registerForRemoteNotifications(int types, services::PushRegistrationDelegate* delegate) {
    nlohmann::json entry = services::callEntry("push", "registerForRemoteNotifications");
    // The types are a sum of bits: badge, sound and alert together arrive as 1 + 2 + 4 = 7.
    entry["types"] = types;
    const bool on = recordPush("registered for notification types " + std::to_string(types), entry);
    if (delegate == nullptr) return;
    if (on) {
        delegate->didRegisterForRemoteNotifications(services::kStandInDeviceToken);
    } else {
        delegate->didFailToRegisterForRemoteNotifications(kPushOff);
    }
}

void PushClient::setUp(int environment, bool debug) {
    const services::ServiceSettings& settings = services::ServiceHub::get().settings();
    nlohmann::json entry = services::callEntry("push", "setUp");
    entry["applicationId"] = services::masked(settings.pushApplicationId);
    entry["secret"] = services::masked(settings.pushApplicationSecret);
    entry["environment"] = environment;
    entry["debug"] = debug;
    if (recordPush("set up, application ID " + services::masked(settings.pushApplicationId) + ", secret " +
                       services::masked(settings.pushApplicationSecret) + ", environment " +
                       std::to_string(environment) + (debug ? ", debug on" : ", debug off"),
                   entry)) {
        services::ServiceHub::get().push.setUp = true;
    }
}

void PushClient::requestDeviceToken() {
    const services::ServiceSettings& settings = services::ServiceHub::get().settings();
    nlohmann::json entry = services::callEntry("push", "requestDeviceToken");
    entry["senderId"] = services::masked(settings.pushSenderId);
    recordPush("device token requested, sender ID " + services::masked(settings.pushSenderId), entry);
}

void PushClient::sendDeviceTags() { recordPush("device tags sent", services::callEntry("push", "sendDeviceTags")); }

void PushClient::setOpenedHandler(std::function<void()> handler) {
    nlohmann::json entry = services::callEntry("push", "setOpenedHandler");
    // Read before the move below, after which the parameter's content is unspecified.
    entry["handler"] = static_cast<bool>(handler);
    // With push off the new handler is dropped and a stored one stays.
    if (!recordPush(handler ? "opened handler set" : "opened handler cleared", entry)) return;
    services::ServiceHub::Push& push = services::ServiceHub::get().push;
    push.openedHandler = std::move(handler);
    // An empty handler clears the stored one but leaves the flag up, so the next real handler
    // still hears of the opening.
    if (push.openedPending && push.openedHandler) {
        // Lowered before the call: a handler that sets another one would otherwise find the flag
        // still up, and the new one would run for the same opening.
        push.openedPending = false;
        // A copy: the handler may set another one.
        const std::function<void()> call = push.openedHandler;
        call();
    }
}

void PushClient::setTag(const char* tag) {
    nlohmann::json entry = services::callEntry("push", "setTag");
    entry["tag"] = services::textOf(tag);
    recordPush("tag [" + services::printable(services::textOf(tag)) + "]", entry);
}

void PushClient::clearBadge() { recordPush("badge cleared", services::callEntry("push", "clearBadge")); }

void PushClient::cancelLocalNotifications() {
    recordPush("local notifications cancelled", services::callEntry("push", "cancelLocalNotifications"));
}

void PushClient::notificationOpened() {
    services::ServiceHub::Push& push = services::ServiceHub::get().push;
    nlohmann::json entry = services::callEntry("push", "notificationOpened");
    entry["handler"] = static_cast<bool>(push.openedHandler);
    if (!recordPush(push.openedHandler ? "notification opened" : "notification opened, handler not set yet", entry)) {
        return;
    }
    if (!push.openedHandler) {
        // A flag, not a count: several openings before the handler is set end in one call.
        push.openedPending = true;
        return;
    }
    // Copied, since the handler may call setOpenedHandler and so replace the stored function while
    // it runs.
    const std::function<void()> call = push.openedHandler;
    call();
}

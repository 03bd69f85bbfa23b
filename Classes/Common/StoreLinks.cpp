/*
 * Builds the maker's page link and the share post from the service settings. Each setting goes
 * through linkOrFallback(), and the settings are read again on every call, so nothing is
 * remembered here.
 */
#include "Classes/Common/StoreLinks.h"

#include "engine/core/Log.h"
#include "proj.linux/services/ServiceHub.h"
#include "proj.linux/services/UrlRule.h"

namespace common {

namespace {
// The prose ends in the label of the iOS link, so shareText() has to put that link straight after
// it.
constexpr const char* kShareProse =
    "クオルヴェーンがさまざまな謎に挑戦！イジワルな兄弟から逃れ、ご主人様と一緒に脱出しよう！#脱出ゲーム "
    "#クオルヴェーン[iOS版]";
// The leading space ends the iOS link; without it the bracket would run on from the address.
constexpr const char* kAndroidSeparator = " [Android版]";
}  // namespace

std::string linkOrFallback(const std::string& setting, const char* settingName, const char* fallback) {
    if (setting.empty()) return fallback;
    std::string reason;
    if (services::isOpenableUrl(setting, &reason)) return setting;
    // Only the name and the reason: the value is the player's own text.
    engine::log("StoreLinks: the setting \"%s\" is not an openable link (%s); the game's own address is used",
                settingName, reason.c_str());
    return fallback;
}

std::string makerStorePage() {
    return linkOrFallback(services::ServiceHub::get().settings().makerStorePage, "makerStorePage", kMakerStorePage);
}

std::string shareText() {
    const services::ServiceSettings& settings = services::ServiceHub::get().settings();
    return std::string(kShareProse) + linkOrFallback(settings.iosStoreLink, "iosStoreLink", kIosStoreLink) +
           kAndroidSeparator + linkOrFallback(settings.androidStoreLink, "androidStoreLink", kAndroidStoreLink);
}

}  // namespace common

/*
 * Records the start of the interstitial client and the application's moves to and from the
 * background. Each method builds an entry and hands it to recordInterstitial, which adds the
 * common prefix and, when the ads are off, the reason.
 */
#include "proj.linux/services/InterstitialAds.h"

#include "proj.linux/services/ServiceHub.h"

namespace {

void recordInterstitial(const std::string& logLine, nlohmann::json entry) {
    services::ServiceHub& hub = services::ServiceHub::get();
    hub.record("interstitial ads: " + logLine, std::move(entry),
               hub.settings().interstitialEnabled() ? nullptr : "interstitial ads off: no interstitial application ID");
}

}  // namespace

void InterstitialAds::start(services::AdDelegate* delegate) {
    nlohmann::json entry = services::callEntry("interstitialAds", "start");
    // Only whether a delegate was given is recorded; the pointer itself is not kept.
    entry["delegate"] = delegate != nullptr;
    recordInterstitial("started with default settings", std::move(entry));
}

void InterstitialAds::applicationDidEnterBackground() {
    recordInterstitial("the application entered the background",
                       services::callEntry("interstitialAds", "applicationDidEnterBackground"));
}

void InterstitialAds::applicationWillEnterForeground() {
    recordInterstitial("the application returns to the foreground",
                       services::callEntry("interstitialAds", "applicationWillEnterForeground"));
}

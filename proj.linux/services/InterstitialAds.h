#pragma once

namespace services {
class AdDelegate;
}

// The interstitial-ad client, started at launch. Nothing in the game asks
// it for an interstitial, so the stand-in only records that it was started
// (or that it is off, with no interstitial application ID in the settings)
// and the application's trips to the background and back.
class InterstitialAds {
public:
    // With default settings and the delegate (not owned, never called: no
    // interstitial is ever shown).
    static void start(services::AdDelegate* delegate);
    static void applicationDidEnterBackground();
    static void applicationWillEnterForeground();
};

#pragma once

#include <string>
#include <string_view>

#include "engine/platform/linux/Settings.h"

namespace services {

// The accounts of the outside services and what the stand-ins may do. None
// of the accounts is built into the program: each comes from an environment
// variable or, failing that, from the optional file
// $XDG_CONFIG_HOME/escape/services.json (ENGINE_SERVICE_CONFIG names
// another). An empty account turns its service off. Account values are never
// logged.
struct ServiceSettings {
    // Push notifications: all three are needed.
    std::string pushApplicationId;          // ENGINE_PUSH_APP_ID, "pushApplicationId"
    std::string pushApplicationSecret;      // ENGINE_PUSH_APP_SECRET, "pushApplicationSecret"
    std::string pushSenderId;               // ENGINE_PUSH_SENDER_ID, "pushSenderId"
    std::string analyticsTrackingId;        // ENGINE_ANALYTICS_TRACKING_ID, "analyticsTrackingId"
    std::string adWallApplicationId;        // ENGINE_AD_WALL_APP_ID, "adWallApplicationId"
    std::string interstitialApplicationId;  // ENGINE_INTERSTITIAL_APP_ID, "interstitialApplicationId"
    // The game's identifier in the app store, handed to the rating prompt.
    std::string storeApplicationId;  // ENGINE_STORE_APP_ID, "storeApplicationId"

    // Where the game's links lead: the maker's page in the app store (the
    // title's and the result scenes' "our apps" buttons) and the game's two
    // store pages, linked from the share text. Each must pass the URL rule
    // (UrlRule.h); the game falls back to its own address otherwise.
    std::string makerStorePage;    // ENGINE_MAKER_STORE_PAGE, "makerStorePage"
    std::string iosStoreLink;      // ENGINE_IOS_STORE_LINK, "iosStoreLink"
    std::string androidStoreLink;  // ENGINE_ANDROID_STORE_LINK, "androidStoreLink"

    // The push-token registration server: "https://host[:port]", or just
    // "host[:port]", which means https. Plain http is only for a server on
    // this machine (tests). Empty: registration is off.
    std::string pushRegistrationServer;  // ENGINE_PUSH_REGISTRATION_SERVER, "pushRegistrationServer"

    // A file that gets one JSON line per service call; none when empty.
    std::string serviceLogPath;  // ENGINE_SERVICE_LOG, "serviceLog"
    // Whether links may be opened at all (ENGINE_OPEN_URLS, "openUrls"),
    // and the program that opens them, found on PATH (ENGINE_URL_OPENER,
    // "urlOpener").
    bool openUrls = false;
    std::string urlOpener = "xdg-open";

    bool pushEnabled() const;
    bool analyticsEnabled() const { return !analyticsTrackingId.empty(); }
    bool adWallEnabled() const { return !adWallApplicationId.empty(); }
    bool interstitialEnabled() const { return !interstitialApplicationId.empty(); }

    // Which services are on, without any account value: for the log.
    std::string summary() const;
};

// The file the settings are read from when ENGINE_SERVICE_CONFIG does not
// name one: $XDG_CONFIG_HOME/escape/services.json, else
// $HOME/.config/escape/services.json; empty when neither is known.
std::string serviceConfigPath(const engine::platform::EnvironmentLookup& env);

// Reads the file (when there is one) and then the environment, whose
// variables win when they are set. A file that cannot be read or parsed,
// and a key of the wrong type, are logged and left out; a missing file is
// not an error.
ServiceSettings loadServiceSettings(
    const engine::platform::EnvironmentLookup& env = engine::platform::processEnvironment);

// Whether an environment variable holds a service account (the push
// secret among them): programs the game starts do not inherit these.
bool isAccountVariable(std::string_view name);

// A secret as the log may show it: whether it is set, never its value.
std::string masked(const std::string& secret);

}  // namespace services

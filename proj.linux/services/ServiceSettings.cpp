/*
 * Builds the service settings in layers: the defaults, then the JSON file, then the environment,
 * each overriding the one before. One table ties every text setting's variable, file key and field
 * together, and the file reader, the environment pass and the account check all walk it. The other
 * functions here derive answers from the finished settings, such as whether push is on or what the
 * log may show.
 */
#include "proj.linux/services/ServiceSettings.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "proj.linux/services/SmallFile.h"

namespace services {

namespace {

// A settings file is a handful of short texts.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// One row of the table below; the member pointer lets a single loop fill whichever field the row
// names.
struct TextSetting {
    const char* variable;
    const char* key;
    std::string ServiceSettings::*field;
    // Marks a value that isAccountVariable reports, which keeps it out of the environment of the
    // link opener.
    bool account = false;
};

// A new text setting needs a row here to be read at all, and a new account also needs the true at
// the end, since a row without it counts as no account.
constexpr TextSetting kTextSettings[] = {
    {"ENGINE_PUSH_APP_ID", "pushApplicationId", &ServiceSettings::pushApplicationId, true},
    {"ENGINE_PUSH_APP_SECRET", "pushApplicationSecret", &ServiceSettings::pushApplicationSecret, true},
    {"ENGINE_PUSH_SENDER_ID", "pushSenderId", &ServiceSettings::pushSenderId, true},
    {"ENGINE_ANALYTICS_TRACKING_ID", "analyticsTrackingId", &ServiceSettings::analyticsTrackingId, true},
    {"ENGINE_AD_WALL_APP_ID", "adWallApplicationId", &ServiceSettings::adWallApplicationId, true},
    {"ENGINE_INTERSTITIAL_APP_ID", "interstitialApplicationId", &ServiceSettings::interstitialApplicationId, true},
    {"ENGINE_STORE_APP_ID", "storeApplicationId", &ServiceSettings::storeApplicationId},
    {"ENGINE_MAKER_STORE_PAGE", "makerStorePage", &ServiceSettings::makerStorePage},
    {"ENGINE_IOS_STORE_LINK", "iosStoreLink", &ServiceSettings::iosStoreLink},
    {"ENGINE_ANDROID_STORE_LINK", "androidStoreLink", &ServiceSettings::androidStoreLink},
    {"ENGINE_PUSH_REGISTRATION_SERVER", "pushRegistrationServer", &ServiceSettings::pushRegistrationServer},
    {"ENGINE_SERVICE_LOG", "serviceLog", &ServiceSettings::serviceLogPath},
    {"ENGINE_URL_OPENER", "urlOpener", &ServiceSettings::urlOpener},
};
// Kept out of the table because openUrls is a bool, and the rows can only point at text fields.
constexpr const char* kOpenUrlsVariable = "ENGINE_OPEN_URLS";
constexpr const char* kOpenUrlsKey = "openUrls";

// Set, not empty and not "0", as the engine's other switches read.
bool switchedOn(const char* value) { return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0; }

// Changes only the fields the file names with a value of the right type, so the rest keep their
// defaults.
void readConfigFile(const std::string& path, ServiceSettings& settings) {
    // No file is the usual case: the services are simply off.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return;
    std::string bytes;
    std::string error;
    // On failure nothing has been applied yet, and loading goes on with the environment.
    if (!readSmallFile(path, kMaxConfigBytes, &bytes, &error)) {
        engine::log("services: %s not read: %s", path.c_str(), error.c_str());
        return;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // catches.
    const nlohmann::json config = nlohmann::json::parse(bytes, nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        engine::log("services: %s is not a JSON object; its settings are left out", path.c_str());
        return;
    }
    for (const auto& [key, value] : config.items()) {
        if (key == kOpenUrlsKey) {
            if (value.is_boolean()) {
                settings.openUrls = value.get<bool>();
            } else {
                engine::log("services: %s: \"%s\" is not true or false; left out", path.c_str(), kOpenUrlsKey);
            }
            // Without this the key would go on to the table search, find no row and be logged as
            // unknown.
            continue;
        }
        const TextSetting* setting = nullptr;
        for (const TextSetting& candidate : kTextSettings) {
            if (key == candidate.key) setting = &candidate;
        }
        if (setting == nullptr) {
            // Only the key: an unknown key may be a mistyped account.
            engine::log("services: %s: unknown key left out", path.c_str());
        } else if (!value.is_string()) {
            engine::log("services: %s: \"%s\" is not a text; left out", path.c_str(), setting->key);
        } else {
            settings.*(setting->field) = value.get<std::string>();
        }
    }
}

}  // namespace

// One missing value is enough to turn push off: an application ID and a secret without a sender ID
// give false.
bool ServiceSettings::pushEnabled() const {
    return !pushApplicationId.empty() && !pushApplicationSecret.empty() && !pushSenderId.empty();
}

std::string ServiceSettings::summary() const {
    auto state = [](bool on) { return on ? "on" : "off"; };
    std::string text = std::string("push ") + state(pushEnabled()) + ", analytics " + state(analyticsEnabled()) +
                       ", ad wall " + state(adWallEnabled()) + ", interstitial ads " + state(interstitialEnabled()) +
                       ", opening links " + state(openUrls);
    if (!serviceLogPath.empty()) text += ", records to " + serviceLogPath;
    return text;
}

std::string serviceConfigPath(const engine::platform::EnvironmentLookup& env) {
    // An absolute /cfg gives /cfg/escape/services.json, while a relative cfg is passed over and
    // HOME decides.
    const char* xdg = env("XDG_CONFIG_HOME");
    // The base directory specification ignores a relative path.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/escape/services.json";
    const char* home = env("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/escape/services.json";
    return {};
}

ServiceSettings loadServiceSettings(const engine::platform::EnvironmentLookup& env) {
    ServiceSettings settings;
    const char* named = env("ENGINE_SERVICE_CONFIG");
    // An empty variable counts as unset here, so the usual path is used.
    const std::string path = named != nullptr && named[0] != '\0' ? std::string(named) : serviceConfigPath(env);
    if (!path.empty()) readConfigFile(path, settings);
    for (const TextSetting& setting : kTextSettings) {
        // A variable that is set but empty still wins: it clears the file's value, which for an
        // account turns its service off.
        if (const char* value = env(setting.variable)) settings.*(setting.field) = value;
    }
    // Also overrides the file both ways: "1" allows links, while "0" or an empty value forbids
    // them even if the file says true.
    if (const char* value = env(kOpenUrlsVariable)) settings.openUrls = switchedOn(value);
    // An empty opener would only fail later, once per link.
    if (settings.urlOpener.empty()) settings.urlOpener = ServiceSettings{}.urlOpener;
    return settings;
}

bool isAccountVariable(std::string_view name) {
    for (const TextSetting& setting : kTextSettings) {
        if (setting.account && name == setting.variable) return true;
    }
    return false;
}

// Both answers are fixed texts, so not even the secret's length shows.
std::string masked(const std::string& secret) { return secret.empty() ? "(not set)" : "(set, hidden)"; }

}  // namespace services

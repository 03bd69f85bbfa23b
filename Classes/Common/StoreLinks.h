#pragma once

// Where the game's links lead: the maker's page in the app store and the
// game's own store pages that the share text links to. Each comes from the
// service settings when they name one that passes the URL rule, and is the
// game's own address otherwise (a refused setting is logged), so a mistyped
// setting never reaches a player's post or the link opener.

#include <string>

namespace common {

inline constexpr const char* kMakerStorePage = "https://apps.example.com/maker";
inline constexpr const char* kIosStoreLink = "https://apps.example.com/quorvane/ios";
inline constexpr const char* kAndroidStoreLink = "https://apps.example.com/quorvane/android";

// The setting when it is an openable link; the fallback otherwise (an empty
// setting silently, any other one with a log line naming the setting).
std::string linkOrFallback(const std::string& setting, const char* settingName, const char* fallback);

std::string makerStorePage();

// The title's share post: the fixed prose, the iOS store link, " [Android版]"
// and the Android store link.
std::string shareText();

}  // namespace common

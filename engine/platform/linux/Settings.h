#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ApplicationProtocol.h"

namespace engine::platform {

// Reads one environment variable; null when it is not set. The settings
// below take one so that tests can hand in a table instead of the process
// environment.
using EnvironmentLookup = std::function<const char*(const char*)>;
const char* processEnvironment(const char* name);

// The user's preferred languages as locale identifiers, most preferred
// first: the colon-separated LANGUAGE list, else the first of LC_ALL,
// LC_MESSAGES and LANG that is set. Empty when none is.
std::vector<std::string> preferredLanguages(const EnvironmentLookup& env = processEnvironment);

// The language part of a locale identifier, lowercase: "pt_BR.UTF-8" and
// "pt-BR" give "pt". "C", "POSIX", an empty identifier and anything that is
// not a two- or three-letter language give "en".
std::string languageCodeOf(const std::string& localeIdentifier);

// The language of a code; every code not in the table is English.
LanguageType languageTypeForCode(const std::string& code);

// The device family that ENGINE_DEVICE_IDIOM names: "phone" (also when it is
// unset or empty), "tablet", or any other word for a device of another kind.
enum class DeviceIdiom { PHONE, TABLET, OTHER };
DeviceIdiom deviceIdiom(const EnvironmentLookup& env = processEnvironment);

// Screen pixels per point from ENGINE_SCREEN_SCALE; 1 when it is unset or
// not a number in (0, 100].
float screenScale(const EnvironmentLookup& env = processEnvironment);

// Screen density in dots per inch for a device family and screen scale.
int dpiFor(DeviceIdiom idiom, float scale);

// The size of a new default view from ENGINE_FRAME_SIZE ("WxH", both sides
// from 1 to 16384); the given default when it is unset or malformed.
struct FrameSize {
    int width;
    int height;
};
FrameSize frameSizeSetting(FrameSize fallback, const EnvironmentLookup& env = processEnvironment);

// A size from the setting checked against the largest frame the GL can draw
// (its viewport limits): the size when it fits; else, when the setting asked
// for it, the fallback with the same log line as a malformed setting. A size
// that no setting asked for is left as it is.
FrameSize frameSizeWithin(FrameSize size, FrameSize largest, FrameSize fallback,
                          const EnvironmentLookup& env = processEnvironment);

// Whether ENGINE_HEADLESS asks for an off-screen view even when a display
// exists: set, not empty and not "0".
bool headlessRequested(const EnvironmentLookup& env = processEnvironment);

}  // namespace engine::platform

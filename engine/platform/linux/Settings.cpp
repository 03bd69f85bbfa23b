/*
 * Turns environment variables into start-up settings: languages, device family, screen scale,
 * density, frame size and off-screen drawing. Each reader fetches its text through the lookup it
 * is handed and treats an empty variable like an unset one. Nothing is cached, so a later call
 * sees a changed environment. A scale or frame size that cannot be used is logged and replaced by
 * a default, so callers get a value and no error.
 */
#include "engine/platform/linux/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine::platform {

namespace {

std::string lowercase(std::string text) {
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* nonEmpty(const char* value) { return value != nullptr && value[0] != '\0' ? value : nullptr; }

constexpr int kLargestSide = 16384;

// A whole decimal number from 1 to kLargestSide spanning [begin, end).
bool parseSide(const char* begin, const char* end, int& out) {
    // Five digits are enough for 16384 and keep the sum below within an int, at most 99999.
    // Leading zeros count towards the five.
    if (begin == end || end - begin > 5) return false;
    int value = 0;
    for (const char* p = begin; p != end; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        value = value * 10 + (*p - '0');
    }
    if (value < 1 || value > kLargestSide) return false;
    out = value;
    return true;
}

// One line for every setting that cannot be used, whatever the reason.
FrameSize refuseFrameSize(const char* value, FrameSize fallback) {
    // The value goes to %s, so callers pass it only after their null check.
    engine::log("ENGINE_FRAME_SIZE=%s is not a WIDTHxHEIGHT this GL can draw; using %d x %d", value, fallback.width,
                fallback.height);
    return fallback;
}

}  // namespace

const char* processEnvironment(const char* name) { return std::getenv(name); }

std::vector<std::string> preferredLanguages(const EnvironmentLookup& env) {
    std::vector<std::string> languages;
    if (const char* list = nonEmpty(env("LANGUAGE"))) {
        const std::string text(list);
        std::size_t start = 0;
        // For "de:fr" the colon is found at 2, giving "de"; the next search from 3 finds none, so
        // the end, 5, closes "fr", and start becomes 6, which ends the loop.
        while (start <= text.size()) {
            std::size_t colon = text.find(':', start);
            if (colon == std::string::npos) colon = text.size();
            // Empty entries, as in "de::fr" or after a last colon, are dropped.
            if (colon > start) languages.push_back(text.substr(start, colon - start));
            start = colon + 1;
        }
        // A list of nothing but colons names no language and falls through to the locale
        // variables.
        if (!languages.empty()) return languages;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = nonEmpty(env(name))) {
            languages.emplace_back(value);
            break;
        }
    }
    return languages;
}

std::string languageCodeOf(const std::string& localeIdentifier) {
    const std::string language = lowercase(localeIdentifier.substr(0, localeIdentifier.find_first_of("_-.@")));
    const bool lettersOnly =
        !language.empty() && std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!lettersOnly || language.size() > 3 || language.size() < 2) return "en";
    return language;
}

LanguageType languageTypeForCode(const std::string& code) {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},  {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},  {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},    {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE}, {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},   {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
    };
    for (const auto& entry : kLanguages) {
        // The match is exact and the table lowercase, so pass codes through languageCodeOf first:
        // "PT" would come out as English.
        if (code == entry.code) return entry.type;
    }
    return LanguageType::ENGLISH;
}

DeviceIdiom deviceIdiom(const EnvironmentLookup& env) {
    const char* value = nonEmpty(env("ENGINE_DEVICE_IDIOM"));
    if (value == nullptr) return DeviceIdiom::PHONE;
    const std::string idiom = lowercase(value);
    if (idiom == "phone") return DeviceIdiom::PHONE;
    if (idiom == "tablet") return DeviceIdiom::TABLET;
    return DeviceIdiom::OTHER;
}

float screenScale(const EnvironmentLookup& env) {
    const char* value = nonEmpty(env("ENGINE_SCREEN_SCALE"));
    if (value == nullptr) return 1.0f;
    char* end = nullptr;
    const double scale = std::strtod(value, &end);
    // Text after the number, as in "2x", is refused, and so is text with no number, where strtod
    // leaves end at the non-empty start.
    if (*end != '\0' || !std::isfinite(scale) || scale <= 0.0 || scale > 100.0) {
        engine::log("ENGINE_SCREEN_SCALE=%s is not a usable scale; using 1", value);
        return 1.0f;
    }
    return static_cast<float>(scale);
}

int dpiFor(DeviceIdiom idiom, float scale) {
    int base = 160;
    switch (idiom) {
        case DeviceIdiom::TABLET: base = 132; break;
        case DeviceIdiom::PHONE: base = 163; break;
        case DeviceIdiom::OTHER: base = 160; break;
    }
    // The fraction is cut, not rounded: a phone at 1.5 gives 244 from 244.5.
    return static_cast<int>(scale * static_cast<float>(base));
}

FrameSize frameSizeSetting(FrameSize fallback, const EnvironmentLookup& env) {
    const char* value = nonEmpty(env("ENGINE_FRAME_SIZE"));
    if (value == nullptr) return fallback;
    const char* separator = std::strpbrk(value, "xX");
    FrameSize size{};
    // The split is at the first x, so in "800x600x2" the height part is "600x2" and fails on its
    // x.
    if (separator == nullptr || !parseSide(value, separator, size.width) ||
        !parseSide(separator + 1, value + std::strlen(value), size.height)) {
        return refuseFrameSize(value, fallback);
    }
    return size;
}

FrameSize frameSizeWithin(FrameSize size, FrameSize largest, FrameSize fallback, const EnvironmentLookup& env) {
    if (size.width <= largest.width && size.height <= largest.height) return size;
    // Looked up again only to learn whether a size was asked for; the text is not parsed here.
    const char* value = nonEmpty(env("ENGINE_FRAME_SIZE"));
    if (value == nullptr) return size;
    return refuseFrameSize(value, fallback);
}

bool headlessRequested(const EnvironmentLookup& env) {
    const char* value = nonEmpty(env("ENGINE_HEADLESS"));
    // Only the exact text "0" turns it off; "false" or "00" turns it on.
    return value != nullptr && std::strcmp(value, "0") != 0;
}

}  // namespace engine::platform

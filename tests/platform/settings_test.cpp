/*
 * Checks how language, device, frame size and headless settings are derived from environment
 * variables. Most cases pass the functions a lookup over a small map, so the machine's own
 * variables cannot change the result. The tests that ask an application object instead have to set
 * the real process environment, and they remove their variable at the end. Malformed or missing
 * values are expected to give a default, not an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/EngineVersion.h"
#include "engine/core/Log.h"
#include "engine/platform/linux/Settings.h"

using engine::LanguageType;
using namespace engine::platform;

namespace {

// An environment made of the given variables only.
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
    // The closure owns the map, so a returned pointer is good only while that closure lives. An
    // absent name gives null, as getenv does, which keeps unset apart from set but empty.
    return [variables = std::move(variables)](const char* name) -> const char* {
        auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    };
}

std::string firstLanguageCode(const std::map<std::string, std::string>& variables) {
    const auto languages = preferredLanguages(environment(variables));
    // An empty list is passed on as an empty locale, which reduces to "en".
    return languageCodeOf(languages.empty() ? "" : languages.front());
}

}  // namespace

TEST(Language, PreferredLanguageComesFromTheEnvironmentInGettextOrder) {
    // LANGUAGE is a colon-separated list and goes first; an empty value counts as unset, so the
    // third case moves on to LC_ALL and gives "fr".
    const struct {
        std::map<std::string, std::string> env;
        std::string code;
    } cases[] = {
        {{{"LANGUAGE", "pt_BR:en"}, {"LANG", "de_DE.UTF-8"}}, "pt"},
        {{{"LANGUAGE", ":sv"}, {"LANG", "de_DE.UTF-8"}}, "sv"},  // empty entries are skipped
        {{{"LANGUAGE", ""}, {"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "de_DE"}}, "fr"},
        {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "de_DE"}}, "ja"},
        {{{"LC_ALL", ""}, {"LANG", "nb_NO.UTF-8"}}, "nb"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) {
        // The map is sorted by name, so a failure shows the value of the alphabetically first
        // variable: LANG's "de_DE.UTF-8" in the first case, not LANGUAGE's. begin() of an empty
        // map must not be dereferenced, hence the test.
        EXPECT_EQ(firstLanguageCode(c.env), c.code) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
    }
}

TEST(Language, LocaleIdentifiersReduceToTheirLanguage) {
    // Two or three letters before the separator make a code, put in lower case. One letter, digits
    // or four letters fall back to "en".
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR.UTF-8", "pt"}, {"zh-Hant", "zh"}, {"sr@latin", "sr"}, {"FIL_PH", "fil"}, {"C", "en"}, {"", "en"},
        {"x", "en"},           {"12_34", "en"},   {"abcd_EF", "en"},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(languageCodeOf(locale), code) << locale;
}

TEST(Language, CodesMapToLanguageTypes) {
    // Codes without a type of their own become English; Norwegian is known as "nb" only, so "no"
    // does too.
    const std::pair<const char*, LanguageType> cases[] = {
        {"en", LanguageType::ENGLISH},  {"zh", LanguageType::CHINESE},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},  {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},    {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE}, {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},   {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
        {"sv", LanguageType::ENGLISH},  {"no", LanguageType::ENGLISH},
    };
    for (auto [code, type] : cases) EXPECT_EQ(languageTypeForCode(code), type) << code;
}

namespace {
class LanguageApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
}  // namespace

// The application reads the real environment; the code buffer is shared.
TEST(Language, ApplicationReportsTheProcessLanguage) {
    LanguageApp app;
    ASSERT_EQ(setenv("LANGUAGE", "pt_BR", 1), 0);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::PORTUGUESE);
    const char* code = app.getCurrentLanguageCode();
    EXPECT_STREQ(code, "pt");
    ASSERT_EQ(setenv("LANGUAGE", "fil", 1), 0);
    // This compares addresses, the next line text: the second call overwrote the "pt" that the
    // first pointer showed. A caller that needs the old code must copy it.
    EXPECT_EQ(app.getCurrentLanguageCode(), code);
    EXPECT_STREQ(code, "fi");  // two letters, whatever the code's length
    unsetenv("LANGUAGE");
}

TEST(Device, DpiFollowsTheDeviceFamilyAndScreenScale) {
    // The result is a base times the scale: 132 for a tablet, 163 for a phone or no idiom, 160 for
    // others. So "phone" at 1.5 is 244.5, given as 244. A scale that is no number, negative or
    // huge counts as 1.
    const struct {
        const char* idiom;
        const char* scale;
        int dpi;
    } cases[] = {
        {"tablet", "2", 264}, {"phone", "2", 326},     {"Tablet", "1", 132},  {nullptr, nullptr, 163},
        {"", "3", 489},       {"tv", "1", 160},        {"phone", "1.5", 244}, {"phone", "zero", 163},
        {"phone", "-2", 163}, {"phone", "1e300", 163},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> env;
        // Null leaves the variable unset, a different case from the empty string.
        if (c.idiom) env["ENGINE_DEVICE_IDIOM"] = c.idiom;
        if (c.scale) env["ENGINE_SCREEN_SCALE"] = c.scale;
        const auto lookup = environment(env);
        EXPECT_EQ(dpiFor(deviceIdiom(lookup), screenScale(lookup)), c.dpi)
            << (c.idiom ? c.idiom : "-") << " x " << (c.scale ? c.scale : "-");
    }
}

TEST(Device, TabletIdiomMakesTheTargetATablet) {
    LanguageApp app;
    ASSERT_EQ(setenv("ENGINE_DEVICE_IDIOM", "tablet", 1), 0);
    EXPECT_EQ(app.getTargetPlatform(), engine::TargetPlatform::IPAD);
    ASSERT_EQ(setenv("ENGINE_DEVICE_IDIOM", "phone", 1), 0);
    // The same object gives a new answer, so the idiom must not be remembered from the first call.
    EXPECT_EQ(app.getTargetPlatform(), engine::TargetPlatform::IPHONE);
    unsetenv("ENGINE_DEVICE_IDIOM");
    EXPECT_EQ(app.getTargetPlatform(), engine::TargetPlatform::IPHONE);
    EXPECT_STREQ(engine::getEngineVersion(), "engine 3.2");
}

TEST(Settings, FrameSizeAndHeadlessSwitch) {
    const FrameSize fallback{640, 1136};
    const struct {
        // The whole text must match, with either case of x. One bad side drops both: "99999x4"
        // does not keep its 4.
        const char* value;
        int width;
        int height;
    } cases[] = {
        {"320x480", 320, 480},    {"1X2", 1, 2},          {"16384x16384", 16384, 16384}, {"0x480", 640, 1136},
        {"320x", 640, 1136},      {"320*480", 640, 1136}, {"-3x4", 640, 1136},           {"99999x4", 640, 1136},
        {"320x480x2", 640, 1136}, {"", 640, 1136},
    };
    for (const auto& c : cases) {
        const FrameSize size = frameSizeSetting(fallback, environment({{"ENGINE_FRAME_SIZE", c.value}}));
        EXPECT_EQ(size.width, c.width) << c.value;
        EXPECT_EQ(size.height, c.height) << c.value;
    }
    EXPECT_FALSE(headlessRequested(environment({})));
    EXPECT_FALSE(headlessRequested(environment({{"ENGINE_HEADLESS", "0"}})));
    EXPECT_TRUE(headlessRequested(environment({{"ENGINE_HEADLESS", "1"}})));
}

// Frame sizes the GL cannot draw into are refused like malformed ones.
TEST(Settings, FrameSizeBeyondTheGLsLimitsFallsBackWithTheSameLogLine) {
    struct Lines : engine::LogSink {
        void logLine(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    } sink;
    engine::setLogSink(&sink);
    const FrameSize fallback{640, 1136};
    const FrameSize largest{1000, 2000};
    const auto set = environment({{"ENGINE_FRAME_SIZE", "1001x20"}});
    // 1001 is one over the width limit. The setting parses well, so the refusal comes from the
    // second step, which is given the lookup too.
    const FrameSize over = frameSizeWithin(frameSizeSetting(fallback, set), largest, fallback, set);
    const auto malformed = environment({{"ENGINE_FRAME_SIZE", "1001y20"}});
    frameSizeSetting(fallback, malformed);
    const FrameSize within =
        frameSizeWithin({1000, 2000}, largest, fallback, environment({{"ENGINE_FRAME_SIZE", "1000x2000"}}));
    // Nothing asked for the default; it stays whatever the GL says.
    const FrameSize unasked = frameSizeWithin(fallback, {320, 480}, fallback, environment({}));
    // The sink is a local, so it is unregistered before the checks, where a failed ASSERT would
    // leave the function early.
    engine::setLogSink(nullptr);

    EXPECT_EQ(over.width, 640);
    EXPECT_EQ(over.height, 1136);
    EXPECT_EQ(within.width, 1000);
    EXPECT_EQ(within.height, 2000);
    // Kept although 640 x 1136 exceeds the 320 x 480 limit.
    EXPECT_EQ(unasked.width, 640);
    // Only the two refusals log; a size exactly at the limit and the unasked default add no line.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "ENGINE_FRAME_SIZE=1001x20 is not a WIDTHxHEIGHT this GL can draw; using 640 x 1136\n");
    EXPECT_EQ(sink.lines[1], "ENGINE_FRAME_SIZE=1001y20 is not a WIDTHxHEIGHT this GL can draw; using 640 x 1136\n");
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/EngineVersion.h"
#include "engine/platform/linux/Application.h"
#include "engine/platform/linux/Settings.h"

using engine::LanguageType;
using namespace engine::platform;

namespace {

// An environment made of the given variables only.
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> const char* {
        auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    };
}

std::string firstLanguageCode(const std::map<std::string, std::string>& variables) {
    const auto languages = preferredLanguages(environment(variables));
    return languageCodeOf(languages.empty() ? "" : languages.front());
}

}  // namespace

TEST(Language, PreferredLanguageComesFromTheEnvironmentInGettextOrder) {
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
        EXPECT_EQ(firstLanguageCode(c.env), c.code) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
    }
}

TEST(Language, LocaleIdentifiersReduceToTheirLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR.UTF-8", "pt"}, {"zh-Hant", "zh"}, {"sr@latin", "sr"}, {"FIL_PH", "fil"},
        {"C", "en"},           {"", "en"},        {"x", "en"},        {"12_34", "en"},
        {"abcd_EF", "en"},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(languageCodeOf(locale), code) << locale;
}

TEST(Language, CodesMapToLanguageTypes) {
    const std::pair<const char*, LanguageType> cases[] = {
        {"en", LanguageType::ENGLISH},   {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
        {"sv", LanguageType::ENGLISH},   {"no", LanguageType::ENGLISH},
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
    EXPECT_EQ(app.getCurrentLanguageCode(), code);
    EXPECT_STREQ(code, "fi");  // two letters, whatever the code's length
    unsetenv("LANGUAGE");
}

TEST(Device, DpiFollowsTheDeviceFamilyAndScreenScale) {
    const struct {
        const char* idiom;
        const char* scale;
        int dpi;
    } cases[] = {
        {"tablet", "2", 264}, {"phone", "2", 326}, {"Tablet", "1", 132}, {nullptr, nullptr, 163},
        {"", "3", 489},       {"tv", "1", 160},    {"phone", "1.5", 244}, {"phone", "zero", 163},
        {"phone", "-2", 163}, {"phone", "1e300", 163},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> env;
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
    EXPECT_EQ(app.getTargetPlatform(), engine::TargetPlatform::IPHONE);
    unsetenv("ENGINE_DEVICE_IDIOM");
    EXPECT_EQ(app.getTargetPlatform(), engine::TargetPlatform::IPHONE);
    EXPECT_STREQ(engine::getEngineVersion(), "engine 3.2");
}

TEST(Settings, FrameSizeAndHeadlessSwitch) {
    const FrameSize fallback{640, 1136};
    const struct {
        const char* value;
        int width;
        int height;
    } cases[] = {
        {"320x480", 320, 480}, {"1X2", 1, 2},           {"16384x16384", 16384, 16384},
        {"0x480", 640, 1136},  {"320x", 640, 1136},     {"320*480", 640, 1136},
        {"-3x4", 640, 1136},   {"99999x4", 640, 1136},  {"320x480x2", 640, 1136},
        {"", 640, 1136},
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

/*
 * Ties the application object to the Linux platform layer. The constructor puts the object in one
 * global slot that getInstance reads, run enters the frame tick's main loop once launching has
 * succeeded, and language and device queries are answered from the platform settings.
 */
#include "engine/core/Application.h"

#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/Settings.h"

namespace engine {

namespace {

Application* g_application = nullptr;

std::string currentLanguageCode() {
    const std::vector<std::string> languages = platform::preferredLanguages();
    // front() on an empty list would be undefined, so an empty string is passed on.
    return platform::languageCodeOf(languages.empty() ? std::string() : languages.front());
}

}  // namespace

Application::Application() { g_application = this; }

Application::~Application() {
    // A newer application may have taken over the slot; leave it alone.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

int Application::run() {
    if (applicationDidFinishLaunching()) {
        platform::FrameTick::getInstance()->startMainLoop();
    }
    return 0;
}

void Application::setAnimationInterval(double interval) {
    platform::FrameTick::getInstance()->setAnimationInterval(interval);
}

LanguageType Application::getCurrentLanguage() { return platform::languageTypeForCode(currentLanguageCode()); }

// The result points to a static buffer that the next call overwrites. A code of one character is
// padded with zeros.
const char* Application::getCurrentLanguageCode() {
    static char code[3] = {0, 0, 0};
    const std::string language = currentLanguageCode();
    code[0] = language.size() > 0 ? language[0] : '\0';
    code[1] = language.size() > 1 ? language[1] : '\0';
    code[2] = '\0';
    return code;
}

TargetPlatform Application::getTargetPlatform() {
    return platform::deviceIdiom() == platform::DeviceIdiom::TABLET ? TargetPlatform::IPAD : TargetPlatform::IPHONE;
}

void Application::applicationScreenSizeChanged(int width, int height) {}

bool Application::applicationShouldClose() { return true; }

}  // namespace engine

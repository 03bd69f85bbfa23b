#pragma once

#include <string>

namespace engine {

// The user's language, as the application reports it. Codes that are not
// listed count as English.
enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
};

// The device family the game runs on: the phone or the tablet layout.
enum class TargetPlatform : int {
    IPHONE = 4,
    IPAD = 5,
};

// What the game's application delegate provides and what the platform's
// application object answers. The game fills in the three lifecycle hooks.
class ApplicationProtocol {
public:
    // Tears down the process-wide services that outlive every scene.
    virtual ~ApplicationProtocol();

    // The game's set-up; true lets the frame loop start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Seconds between two frames; the frame loop runs no faster than this.
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    // Two lowercase ASCII letters, in a buffer shared by every caller.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

}  // namespace engine

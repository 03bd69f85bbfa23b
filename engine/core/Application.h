#pragma once

#include "engine/core/ApplicationProtocol.h"

namespace engine {

// The process-wide application object. The game's application delegate
// derives from it and fills in the lifecycle hooks; the program's entry
// point constructs the delegate, hands the GL view to the director, calls
// run() and then drives the frames with platform::FrameTick::run().
// Declared here so that the game derives from it without the platform's
// headers; each platform defines it (engine/platform/linux/Application.cpp).
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Null before an application is constructed and after it is destroyed.
    static Application* getInstance();

    // Calls the launch hook and starts the frame loop only when it returns
    // true. Always 0.
    int run();

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    TargetPlatform getTargetPlatform() override;

    // The window changed size; nothing to do on this platform.
    virtual void applicationScreenSizeChanged(int width, int height);

    // The player asked to close the window (its close button, the window
    // manager's close). True lets the window close at once, as it does by
    // default; false keeps it open: the application asks the player first
    // and ends the run itself (Director::end) if they confirm. Signals and
    // a window destroyed from outside never ask: they end the run at once.
    virtual bool applicationShouldClose();
};

}  // namespace engine

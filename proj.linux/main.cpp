// Entry point: starts the application, gives the director a GL view and runs
// the frame loop. Until the game exists, it shows an empty scene for a
// number of frames, prints the engine configuration and the frame count.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/linux/Application.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "InputLog.h"
#include "proj.linux/app/PushPayloadOption.h"

namespace {

struct Options {
    bool headless = false;
    int frames = 120;
    const char* input = nullptr;
    bool stats = false;
};

void usage(const char* program) {
    std::printf("usage: %s [--headless] [--frames N] [--input FILE] [--stats]\n", program);
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long frames = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || frames < 0 || frames > 1000000) {
                std::fprintf(stderr, "--frames takes a whole number from 0 to 1000000\n");
                return false;
            }
            options.frames = static_cast<int>(frames);
        } else if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc) {
            options.input = argv[++i];
        } else if (std::strcmp(argv[i], "--stats") == 0) {
            options.stats = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(argv[0]);
            std::exit(0);
        } else {
            std::fprintf(stderr, "unknown option: %s\n", argv[i]);
            usage(argv[0]);
            return false;
        }
    }
    return true;
}

// Runs an empty scene until the game takes over this place. With an input
// script, logging listeners on the scene show what the script reached.
class ShellApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        auto* director = engine::Director::getInstance();
        director->setDisplayStats(showStats);
        director->setAnimationInterval(1.0 / 60);
        auto* scene = engine::Scene::create();
        if (inputLog != nullptr) inputLog->attach(scene);
        director->runWithScene(scene);
        return true;
    }
    InputLog* inputLog = nullptr;
    bool showStats = false;
    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }
};

}  // namespace

int main(int argc, char** argv) {
    // --push-payload is the application controller's; the parser below
    // reads the rest.
    AppController::LaunchOptions launchOptions;
    std::string launchError;
    if (!takeLaunchOptions(argc, argv, &launchOptions, &launchError)) {
        std::fprintf(stderr, "escape: %s\n", launchError.c_str());
        return 2;
    }

    Options options;
    if (!parseOptions(argc, argv, options)) return 2;

    engine::platform::InputScript script;
    if (options.input != nullptr) {
        std::string error;
        if (!engine::platform::InputScript::load(options.input, &script, &error)) {
            std::fprintf(stderr, "%s: %s\n", options.input, error.c_str());
            return 2;
        }
    }

    ShellApplication app;
    InputLog inputLog;
    if (options.input != nullptr) app.inputLog = &inputLog;
    app.showStats = options.stats;
    engine::GLView* view = options.headless ? engine::GLView::createHeadless(640, 1136)
                                            : engine::GLView::create("Escape");
    if (view == nullptr) {
        std::fprintf(stderr, "could not create a GL view\n");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    AppController controller;
    view = controller.launch(view, launchOptions);
    if (view == nullptr) return 1;
    if (options.input != nullptr) view->playInputScript(std::move(script));

    engine::platform::FrameTick::getInstance()->run(options.frames);
    controller.applicationWillTerminate();

    const unsigned framesDrawn = director->getTotalFrames();
    std::printf("%s\n", engine::Configuration::getInstance()->getInfo().c_str());
    std::printf("frames drawn: %u\n", framesDrawn);
    if (options.input != nullptr) inputLog.print(stdout);

    director->end();
    director->mainLoop();
    return 0;
}

// Entry point: makes the game's application object and a GL view, launches
// the game through the application controller and runs the frame loop; at
// the end it prints the engine configuration and the frame count (and, when
// asked, a report of the frames' times).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Configuration.h"
#include "engine/core/Device.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/platform/linux/QuitSignals.h"
#include "engine/platform/linux/RegularFile.h"
#include "Classes/AppDelegate.h"
#include "Classes/Common/GameRandom.h"
#include "FrameHashes.h"
#include "FrameReport.h"
#include "FrameTiming.h"
#include "InputLog.h"
#include "Options.h"
#include "ResourceCheck.h"
#include "ResourceFolder.h"
#include "ScreenshotSeries.h"
#include "ScriptEndStop.h"
#include "monkey/Monkey.h"
#include "proj.linux/app/PushPayloadOption.h"
#include "tools/screenshot/FrameCapture.h"

namespace {

// Off screen nobody closes a window: a run without a frame count or a script
// stops after this many frames, time enough to reach the title.
constexpr int kDefaultOffScreenFrames = 600;
// How long a run with an input script and no frame count goes on after the
// script's last action.
constexpr double kAfterScriptSeconds = 3.0;

// How many frames to run: as asked; with a script and no count, until it has
// ended; in a window, until it is closed (0).
int framesToRun(const ProgramOptions& options, bool stopAfterScript, bool offScreen) {
    if (options.frames >= 0) return options.frames;
    if (stopAfterScript || !offScreen || options.monkeySeed >= 0) return 0;
    return kDefaultOffScreenFrames;
}

// Reachable to the end, so that the leak checker does not count it.
engine::platform::GLSurface* g_keptSurface = nullptr;

int refuse(const std::string& message) {
    std::fprintf(stderr, "escape: %s\n", message.c_str());
    return 2;
}

// The series' folder, made when missing.
bool prepareFolder(const std::string& folder, std::string* error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (std::filesystem::is_directory(folder, code)) return true;
    *error = folder + " is not a folder that can be made";
    return false;
}

// Writes the file an option names; on standard error why not.
bool writeOptionFile(const char* option, const std::string& path, const std::function<void(std::FILE*)>& write) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "escape: %s: cannot write %s: %s\n", option, path.c_str(), std::strerror(errno));
        return false;
    }
    write(out);
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "escape: %s: writing %s failed\n", option, path.c_str());
        return false;
    }
    return true;
}

// --frame-log: every frame of the run, to its file.
bool writeFrameLog(const FrameReport& report, const std::string& path) {
    if (!writeOptionFile("--frame-log", path, [&report](std::FILE* out) { report.writeFrames(out); })) return false;
    std::printf("frame log: %s (%zu frames)\n", path.c_str(), report.frames());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // --push-payload is the application controller's; the parser below
    // reads the rest.
    AppController::LaunchOptions launchOptions;
    std::string error;
    if (!takeLaunchOptions(argc, argv, &launchOptions, &error)) return refuse(error);

    ProgramOptions options;
    if (!parseProgramOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "escape: %s\n%s", error.c_str(), programUsage(argv[0]).c_str());
        return 2;
    }
    if (options.logLevel) engine::setLogThreshold(*options.logLevel);
    if (options.help) {
        std::printf("%s", programHelp(argv[0]).c_str());
        return 0;
    }

    // Before the first picture: a scene's pictures go back to the system
    // as soon as they are freed, not at the next loading trip.
    engine::Device::returnLargeBlocksAtOnce();

    // Without its resources the game would draw black frames to the end.
    std::string resources;
    if (!findResourceFolder(&resources)) {
        engine::logError("no resource folder at %s: make the resource pack (target game-resources) or set "
                         "ENGINE_RESOURCE_ROOT", resources.c_str());
        return 1;
    }
    // A broken install stops here, before a player can get stuck in it.
    ResourceCheck resourceCheck(resources);
    if (!resourceCheck.start()) return 1;

    // Everything named on the command line is checked before the first
    // frame, so that a long run does not fail at its end.
    engine::platform::InputScript script;
    const bool scripted = !options.input.empty();
    if (scripted && !engine::platform::InputScript::load(options.input, &script, &error)) {
        return refuse(options.input + ": " + error);
    }
    // The series' folder first: the last frame may go into it.
    if (options.screenshotEvery > 0 && !prepareFolder(options.screenshotFolder, &error)) {
        return refuse("--screenshot-every: " + error);
    }
    for (const auto& [option, path] : {std::pair{"--frame-log", &options.frameLog},
                                        std::pair{"--frame-hashes", &options.frameHashes}}) {
        if (!path->empty() && !engine::platform::isWritableAsRegularFile(*path, &error)) {
            return refuse(std::string(option) + ": " + error);
        }
    }
    if (!options.screenshot.empty() && !engine::platform::isWritableAsRegularFile(options.screenshot, &error)) {
        return refuse("--screenshot: " + error);
    }
    // The random-tap tester plays after the script, if any, and stops the run.
    const bool monkeyPlays = options.monkeySeed >= 0;
    monkey::Monkey monkey;
    if (monkeyPlays) {
        std::string firstScript;
        if (scripted) {
            engine::platform::readRegularFile(options.input, engine::platform::InputScript::kMaxBytes, &firstScript,
                                              &error);
        }
        if (!monkey.prepare(options, argc, argv, firstScript, &error)) return refuse("--monkey: " + error);
    }

    // Before the window system starts, which then leaves them to us: a
    // signal ends the run as a closed window does, saves written.
    engine::platform::installQuitSignalHandlers();

    // Before the director first reads the time.
    auto* tick = engine::platform::FrameTick::getInstance();
    tick->setFixedStep(options.fixedStep, options.paced);

    // The game's application object, which the controller's launch runs.
    AppDelegate app;
    app.setFirstStage(options.startStage);
    // A seed makes the game's chance picks the same on every run of a script.
    if (options.seed >= 0) common::seedGameRandom(static_cast<unsigned>(options.seed));
    else if (monkeyPlays) common::seedGameRandom(static_cast<unsigned>(options.monkeySeed));
    engine::GLView* view = options.headless ? engine::GLView::createOffScreen() : engine::GLView::create("Escape");
    if (view == nullptr) {
        std::fprintf(stderr, "escape: could not create a GL view\n");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    AppController controller;
    view = controller.launch(view, launchOptions);
    if (view == nullptr) return 1;
    // Or at the first frame after the hash check finds a file damaged: the
    // run then ends as any run does, the saves written.
    tick->setStep([step = tick->getStep(), tick, &resourceCheck] {
        if (resourceCheck.broken()) tick->stopMainLoop();
        else step();
    });
    // The game turns the statistics off at launch; the option has the last word.
    director->setDisplayStats(options.stats);
    // Unattended runs read a few frames of thousands: the rest need not be
    // filled (the screenshots draw their frame whole again).
    if (options.fillShotsOnly && !view->getSurface()->setFillsWholeFrame(false)) {
        std::fprintf(stderr, "escape: --fill-shots-only: this surface always fills whole frames\n");
    }
    InputLog inputLog;
    if (scripted || monkeyPlays) inputLog.attach();
    if (scripted) view->playInputScript(std::move(script));
    if (monkeyPlays) monkey.attach(director, view);

    screenshot::LastFrame lastFrame;
    if (!options.screenshot.empty()) lastFrame.attach(director);
    ScreenshotSeries series(options.screenshotFolder, options.screenshotEvery);
    if (options.screenshotEvery > 0) series.attach(director);
    // A script without a frame count runs to its end, then a little longer.
    ScriptEndStop scriptEnd(kAfterScriptSeconds);
    const bool stopAfterScript = scripted && options.frames < 0 && !monkeyPlays;
    if (stopAfterScript) scriptEnd.attach(director);
    const int frames = framesToRun(options, stopAfterScript, view->getSurface()->isHeadless());

    // What every frame shows, hashed (--frame-hashes).
    FrameHashes hashes;
    if (!options.frameHashes.empty()) hashes.attach(director);
    // Each frame is timed from the present before it to its own, the whole
    // loop included (FrameTiming).
    FrameReport frameReport;
    FrameTiming frameTiming(&frameReport, director, tick);
    if (options.frameReport || !options.frameLog.empty()) frameTiming.attach();
    tick->run(frames);
    frameTiming.detach();
    hashes.detach(director);
    const bool resourcesWhole = resourceCheck.finish();
    monkey.detach(director);
    controller.applicationWillTerminate();

    int status = monkeyPlays ? monkey.finish() : 0;
    if (!resourcesWhole) status = 1;
    const unsigned framesDrawn = director->getTotalFrames();
    std::printf("%s\n", engine::Configuration::getInstance()->getInfo().c_str());
    std::printf("frames drawn: %u\n", framesDrawn);
    if (scripted || monkeyPlays) inputLog.print(stdout);
    if (options.frameReport) frameReport.print(stdout);
    if (!options.frameLog.empty() && !writeFrameLog(frameReport, options.frameLog)) status = 1;
    if (!options.frameHashes.empty() &&
        !writeOptionFile("--frame-hashes", options.frameHashes, [&hashes](std::FILE* out) { hashes.write(out); })) {
        status = 1;
    }
    if (!options.screenshot.empty() && !lastFrame.saveAndReport(director, options.screenshot, "escape")) {
        status = 1;
    }
    if (options.screenshotEvery > 0) {
        std::printf("screenshots in %s: %d\n", options.screenshotFolder.c_str(), series.saved());
        if (!series.error().empty()) {
            std::fprintf(stderr, "escape: --screenshot-every: %s\n", series.error().c_str());
            status = 1;
        }
    }
    std::fflush(stdout);

    lastFrame.detach(director);
    series.detach(director);
    scriptEnd.detach(director);
    // The director ends as the game would (its purge saves and lets go of
    // everything), but the surface, and with it the GL display, is kept to
    // the process's end: terminating the display unloads the GL driver, and
    // the blocks its caches still hold would read as leaks to the leak
    // checker of sanitized builds. The scene viewer keeps it for the same
    // reason.
    g_keptSurface = view->getSurface();
    g_keptSurface->retain();
    director->end();
    director->mainLoop();
    // The store has said which file and why; a run that lost progress must
    // not look like one that went right.
    if (!engine::UserDefault::isEverythingSaved()) status = 1;
    return status;
}

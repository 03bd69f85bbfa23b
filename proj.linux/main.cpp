// Entry point: makes the game's application object and a GL view, launches
// the game through the application controller and runs the frame loop; at
// the end it prints the engine configuration and the frame count (and, when
// asked, a report of the frames' times).

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
#include "StartupTrace.h"
#include "engine/core/AudioBackend.h"
#include "engine/core/BrokenInstall.h"
#include "engine/core/Configuration.h"
#include "engine/core/Device.h"
#include "engine/core/DisplayLink.h"
#include "engine/core/Log.h"
#include "engine/core/UserDefault.h"
#include "engine/platform/linux/FolderLock.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/platform/linux/PosixFiles.h"
#include "engine/platform/linux/QuitSignals.h"
#include "engine/platform/linux/RegularFile.h"
#include "engine/platform/linux/UserDefaultStoreLinux.h"
#include "engine/scene/Director.h"
#include "monkey/Monkey.h"
#include "proj.linux/app/PushPayloadOption.h"
#include "proj.linux/services/OwnEnvironment.h"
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

// Writes the file an option names; on standard error why not. The text is
// made in memory first, so that a write the disk refuses part way (full, or
// past the file-size limit) is told with its cause and leaves no cut or
// empty file behind.
bool writeOptionFile(const char* option, const std::string& path, const std::function<void(std::FILE*)>& write) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) {
        std::fprintf(stderr, "escape: %s: cannot write %s: out of memory\n", option, path.c_str());
        return false;
    }
    write(memory);
    const bool made = std::ferror(memory) == 0;
    const bool closed = std::fclose(memory) == 0;
    const std::string text = made && closed ? std::string(bytes, size) : std::string();
    std::free(bytes);
    if (!made || !closed) {
        std::fprintf(stderr, "escape: %s: cannot write %s: out of memory\n", option, path.c_str());
        return false;
    }
    std::string error;
    const int fd = engine::platform::openRegularFileForWriting(path, &error);
    if (fd < 0) {
        std::fprintf(stderr, "escape: %s: %s\n", option, error.c_str());
        return false;
    }
    bool written = engine::platform::files::writeAll(fd, text.data(), text.size());
    int cause = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written) {
        ::unlink(path.c_str());
        std::fprintf(stderr, "escape: %s: cannot write %s: %s\n", option, path.c_str(),
                     engine::platform::files::errorText(cause).c_str());
        return false;
    }
    return true;
}

// --check-frames: the frames that failed the check.
std::vector<std::uint32_t>& frameFaults() {
    static std::vector<std::uint32_t> faults;
    return faults;
}
void noteFrameFault(std::uint32_t frame) { frameFaults().push_back(frame); }

// --frame-log: every frame of the run, to its file.
bool writeFrameLog(const FrameReport& report, const std::string& path) {
    if (!writeOptionFile("--frame-log", path, [&report](std::FILE* out) { report.writeFrames(out); })) return false;
    std::printf("frame log: %s (%zu frames)\n", path.c_str(), report.frames());
    return true;
}

// What the command line asks of the run.
struct Request {
    ProgramOptions options;
    AppController::LaunchOptions launch;
    engine::platform::InputScript script;
    bool scripted = false;
    bool monkeyPlays = false;
};

// Reads the options and tries every file they name before the first frame,
// so that a long run does not fail at its end. An exit status when the run
// is not to start (a bad option, --help, a file that cannot be used).
std::optional<int> readCommandLine(int argc, char** argv, Request* request, monkey::Monkey* monkey) {
    std::string error;
    // --push-payload is the application controller's; the parser below
    // reads the rest.
    if (!takeLaunchOptions(argc, argv, &request->launch, &error)) return refuse(error);
    ProgramOptions& options = request->options;
    if (!parseProgramOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "escape: %s\n%s", error.c_str(), programUsage(argv[0]).c_str());
        return 2;
    }
    if (options.logLevel) engine::setLogThreshold(*options.logLevel);
    if (options.help) {
        std::printf("%s", programHelp(argv[0]).c_str());
        return 0;
    }
    request->scripted = !options.input.empty();
    if (request->scripted && !engine::platform::InputScript::load(options.input, &request->script, &error)) {
        return refuse(options.input + ": " + error);
    }
    // The series' folder first: the last frame may go into it.
    if (options.screenshotEvery > 0 && !prepareFolder(options.screenshotFolder, &error)) {
        return refuse("--screenshot-every: " + error);
    }
    for (const auto& [option, path] :
         {std::pair{"--frame-log", &options.frameLog}, std::pair{"--frame-hashes", &options.frameHashes},
          std::pair{"--screenshot", &options.screenshot}}) {
        if (!path->empty() && !engine::platform::isWritableAsRegularFile(*path, &error)) {
            return refuse(std::string(option) + ": " + error);
        }
    }
    // The random-tap tester plays after the script, if any, and stops the run.
    request->monkeyPlays = options.monkeySeed >= 0;
    if (request->monkeyPlays) {
        std::string firstScript;
        if (request->scripted) {
            engine::platform::readRegularFile(options.input, engine::platform::InputScript::kMaxBytes, &firstScript,
                                              &error);
        }
        if (!monkey->prepare(options, argc, argv, firstScript, &error)) return refuse("--monkey: " + error);
    }
    return std::nullopt;
}

// Whatever watches the frames on the run's behalf: the input log, the
// screenshots, the script's end, the frame hashes and the frame timing.
// Attached once the game is launched, detached before the director ends.
class RunWatchers {
public:
    RunWatchers(const Request& request, engine::Director* director, engine::platform::FrameTick* tick)
        : _request(request),
          _options(request.options),
          _director(director),
          _series(_options.screenshotFolder, _options.screenshotEvery),
          _scriptEnd(kAfterScriptSeconds),
          _timing(&_report, director, tick) {}

    // The random-tap tester, when it plays, hears the frames after the
    // input log and before the rest.
    void attach(engine::GLView* view, monkey::Monkey* monkey) {
        if (_request.scripted || _request.monkeyPlays) _inputLog.attach();
        if (_request.monkeyPlays) monkey->attach(_director, view);
        if (!_options.screenshot.empty()) _lastFrame.attach(_director);
        if (_options.screenshotEvery > 0) _series.attach(_director);
        // A script without a frame count runs to its end, then a little longer.
        if (stopsAfterScript()) _scriptEnd.attach(_director);
        if (!_options.frameHashes.empty()) _hashes.attach(_director);
        if (_options.checkFrames) engine::Director::setKeptFrameCheck(&noteFrameFault);
        // Each frame is timed from the present before it to its own, the
        // whole loop included.
        if (_options.frameReport || !_options.frameLog.empty()) _timing.attach();
        _offScreen = view->getSurface()->isHeadless();
    }

    bool stopsAfterScript() const { return _request.scripted && _options.frames < 0 && !_request.monkeyPlays; }
    int framesToRun() const { return ::framesToRun(_options, stopsAfterScript(), _offScreen); }

    // The frames' own watchers stop with the loop.
    void stopTiming() {
        _timing.detach();
        _hashes.detach(_director);
    }

    // Prints what the run asked to see at its end and writes the files it
    // named; the status, worse than `status` when one could not be written.
    int report(int status) {
        std::printf("%s\n", engine::Configuration::getInstance()->getInfo().c_str());
        // Every frame counts, those that kept the picture on screen too.
        std::printf("frames: %u\n", _director->getTotalFrames());
        if (_request.scripted || _request.monkeyPlays) _inputLog.print(stdout);
        if (_options.frameReport) _report.print(stdout);
        if (_options.checkFrames) {
            // The director has named each one in the log.
            std::printf("frames that failed the check: %zu\n", frameFaults().size());
            if (!frameFaults().empty()) status = 1;
        }
        if (!_options.frameLog.empty() && !writeFrameLog(_report, _options.frameLog)) status = 1;
        if (!_options.frameHashes.empty() &&
            !writeOptionFile("--frame-hashes", _options.frameHashes, [this](std::FILE* out) { _hashes.write(out); })) {
            status = 1;
        }
        if (!_options.screenshot.empty() && !_lastFrame.saveAndReport(_director, _options.screenshot, "escape")) {
            status = 1;
        }
        if (_options.screenshotEvery > 0) {
            std::printf("screenshots in %s: %d\n", _options.screenshotFolder.c_str(), _series.saved());
            if (!_series.error().empty()) {
                std::fprintf(stderr, "escape: --screenshot-every: %s\n", _series.error().c_str());
                status = 1;
            }
        }
        std::fflush(stdout);
        return status;
    }

    void detach() {
        _lastFrame.detach(_director);
        _series.detach(_director);
        _scriptEnd.detach(_director);
    }

private:
    const Request& _request;
    const ProgramOptions& _options;
    engine::Director* _director;
    InputLog _inputLog;
    screenshot::LastFrame _lastFrame;
    ScreenshotSeries _series;
    ScriptEndStop _scriptEnd;
    FrameHashes _hashes;
    FrameReport _report;
    FrameTiming _timing;
    bool _offScreen = true;
};

// The game's application object and its view, launched through the
// controller: null when no view could be made.
engine::GLView* launchGame(Request* request, AppDelegate* app, AppController* controller) {
    const ProgramOptions& options = request->options;
    app->setFirstStage(options.startStage);
    // A seed makes the game's chance picks the same on every run of a script.
    if (options.seed >= 0) common::seedGameRandom(static_cast<unsigned>(options.seed));
    else if (request->monkeyPlays)
        common::seedGameRandom(static_cast<unsigned>(options.monkeySeed));
    engine::GLView* view = options.headless ? engine::GLView::createOffScreen() : engine::GLView::create("Escape");
    if (view == nullptr) {
        std::fprintf(stderr, "escape: could not create a GL view\n");
        return nullptr;
    }
    startup_trace::mark("GL view made");
    view = controller->launch(view, request->launch);
    startup_trace::mark("game launched");
    if (view == nullptr) return nullptr;
    // The game turns the statistics off at launch; the option has the last word.
    engine::Director::getInstance()->setDisplayStats(options.stats);
    // Unattended runs read a few frames of thousands: the rest need not be
    // filled (the screenshots draw their frame whole again).
    if (options.fillShotsOnly && !view->getSurface()->setFillsWholeFrame(false)) {
        std::fprintf(stderr, "escape: --fill-shots-only: this surface always fills whole frames\n");
    }
    if (request->scripted) view->playInputScript(std::move(request->script));
    return view;
}

// The director ends as the game would (its purge saves and lets go of
// everything), but the surface, and with it the GL display, is kept to the
// process's end: terminating the display unloads the GL driver, and the
// blocks its caches still hold would read as leaks to the leak checker of
// sanitized builds. The scene viewer keeps it for the same reason.
void endDirector(engine::Director* director, engine::GLView* view) {
    g_keptSurface = view->getSurface();
    g_keptSurface->retain();
    director->end();
    director->mainLoop();
    // The sound device and the music's decoding thread go here, in the
    // program's order, not in a static destructor after main has returned.
    engine::AudioBackend::destroyInstance();
}

// Mesa 22's software rasteriser (llvmpipe) frees a frame's fence while its
// last rasteriser thread may still be unlocking it: now and then a run of a
// stage crashed in malloc on the heap that unlock wrote into, and
// ThreadSanitizer shows the race off screen and in a window alike. Unless
// LP_NUM_THREADS, that driver's own setting, says otherwise, the rasteriser
// draws on the calling thread; other drivers never read it. Set before any
// thread starts, as setenv is not safe beside another thread's getenv. The
// setting is the game's own: a program it starts (the link opener) gets
// the user's environment. The configuration printed at the end says which
// value the driver read and where it came from.
void avoidRasteriserFenceRace() {
    const services::OwnVariable& threads = services::setUnlessSet("LP_NUM_THREADS", "0");
    engine::Configuration::getInstance()->setValue("driver." + threads.name,
                                                   engine::Value(services::describeOrigin(threads)));
}

// Past the file-size limit (ulimit -f) a write would end the process
// unannounced; ignored, the write fails with its error, and whoever wrote
// says which file and why (a save not written ends the run with status 1).
void failWritesPastTheSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

// Two copies of the game on one save folder would each keep the progress
// in memory and write it over the other's: one opens a stage, the other,
// writing later, takes it away. The second stops here, before anything
// reads or writes the save, naming the folder; the lock goes with the
// process however it ends. A folder that cannot be made or locked is left
// to the store, which names the cause at the first save it cannot write.
bool lockSaveFolder(engine::platform::FolderLock* lock) {
    using Outcome = engine::platform::FolderLock::Outcome;
    const std::string folder = engine::UserDefaultStoreLinux::saveDirectory();
    std::string error;
    switch (lock->take(folder, &error)) {
        case Outcome::Held:
            // The saves go into the folder locked, whatever its path names
            // later (the folder renamed and another made in its place).
            engine::UserDefaultStoreLinux::useLockedFolder(folder, lock->descriptor());
            return true;
        case Outcome::InUse:
            engine::logError(
                "the save folder %s is in use by another copy of the game; this one stops (end the other, or "
                "set ENGINE_SAVE_DIR to another folder)",
                folder.c_str());
            return false;
        case Outcome::Failed: engine::logWarning("save folder not locked: %s", error.c_str()); return true;
    }
    return true;
}

// The first scene file the game could not read or build. The install is
// broken (a screen would stay black or without its controls for good): the
// run stops at the next frame, as for a damaged file the hash check finds,
// with status 1.
std::atomic<bool> g_sceneUnreadable{false};

void stopOnUnreadableScene(const std::string& file, const std::string& why) {
    if (g_sceneUnreadable.exchange(true)) return;
    // Read by the next frame's step, which a loop at rest is woken for.
    engine::DisplayLink::wake();
    engine::logError(
        "scene file %s cannot be read (%s): the install is broken and the run stops (make the resource pack "
        "again: target game-resources)",
        file.c_str(), why.c_str());
}

// The same for a picture the game asked for: a screen would lack it for
// good. Found when a scene or stage loads its pictures, before a player
// could do anything there, so the run stops at the next frame as well.
std::atomic<bool> g_pictureUnreadable{false};

void stopOnUnreadablePicture(const std::string& file, const std::string& why) {
    if (g_pictureUnreadable.exchange(true)) return;
    engine::logError(
        "picture %s cannot be read (%s): the install is broken and the run stops (make the resource pack "
        "again: target game-resources)",
        file.c_str(), why.c_str());
}

void stopOnBrokenInstall(engine::InstallFile kind, const std::string& file, const std::string& why) {
    switch (kind) {
        case engine::InstallFile::Picture: stopOnUnreadablePicture(file, why); return;
        case engine::InstallFile::SceneFile: stopOnUnreadableScene(file, why); return;
    }
}

bool installIsBroken() { return g_sceneUnreadable.load() || g_pictureUnreadable.load(); }

}  // namespace

int main(int argc, char** argv) {
    // First of all, before any thread or check: a signal from here on ends
    // the run as a closed window does, whenever it comes, with status 0.
    // The window system, started later, leaves them to us.
    startup_trace::mark("main");
    // Until the first frame a quit signal ends the run at once, whichever
    // step of the start-up it lands in (the GL view, the stage's pictures
    // and shaders): nothing has been shown, and the save on the disk is
    // whole at every moment.
    engine::platform::setQuitEndsStartUp(true);
    engine::platform::installQuitSignalHandlers();
    failWritesPastTheSizeLimit();
    Request request;
    monkey::Monkey monkey;
    if (const std::optional<int> status = readCommandLine(argc, argv, &request, &monkey)) return *status;
    avoidRasteriserFenceRace();
    engine::platform::FolderLock saveLock;
    startup_trace::mark("options read");
    if (!lockSaveFolder(&saveLock)) return 1;
    startup_trace::mark("save folder locked");

    // Before the first picture: a scene's pictures go back to the system
    // as soon as they are freed, not at the next loading trip.
    engine::Device::returnLargeBlocksAtOnce();

    // Frames that keep to a clock (a player's, or game time paced) come
    // before the work beside them; unpaced game time waits for that work at
    // every frame, and lets it run at full speed. Before the first worker.
    engine::Device::setWorkersBehindFrames(!request.options.fixedStep || request.options.paced);

    // Without its resources the game would draw black frames to the end.
    std::string resources;
    if (!findResourceFolder(&resources)) {
        engine::logError(
            "no resource folder at %s: make the resource pack (target game-resources) or set "
            "ENGINE_RESOURCE_ROOT",
            resources.c_str());
        return 1;
    }
    // A broken install stops the run at the first frame after the check,
    // beside the first frames, finds it: before a player can get stuck.
    ResourceCheck resourceCheck(resources);
    resourceCheck.start();
    engine::setBrokenInstallListener(stopOnBrokenInstall);

    // Before the director first reads the time.
    auto* tick = engine::platform::FrameTick::getInstance();
    tick->setFixedStep(request.options.fixedStep, request.options.paced);

    AppDelegate app;
    AppController controller;
    engine::GLView* view = launchGame(&request, &app, &controller);
    if (view == nullptr) return 1;
    auto* director = engine::Director::getInstance();
    // Or at the first frame after the resource check finds a file missing
    // or damaged, or the game a scene file it cannot read: the run then
    // ends as any run does, the saves written.
    bool firstPresented = false;
    tick->setStep([step = tick->getStep(), tick, director, &resourceCheck, &firstPresented] {
        if (resourceCheck.broken() || installIsBroken()) tick->stopMainLoop();
        else
            step();
        if (director->getTotalFrames() == 1 && !firstPresented) {
            firstPresented = true;
            startup_trace::mark("first frame presented");
        }
    });
    RunWatchers watchers(request, director, tick);
    watchers.attach(view, &monkey);
    // From the first frame on a quit ends the run as a close does, its
    // saves written; the loop hears one that came meanwhile before it draws.
    engine::platform::setQuitEndsStartUp(false);

    tick->run(watchers.framesToRun());

    watchers.stopTiming();
    startup_trace::mark("frames ended");
    const bool resourcesWhole = resourceCheck.finish();
    startup_trace::mark("resource check ended");
    monkey.detach(director);
    controller.applicationWillTerminate();
    startup_trace::mark("saves flushed");
    int status = request.monkeyPlays ? monkey.finish() : 0;
    if (!resourcesWhole || installIsBroken()) status = 1;
    status = watchers.report(status);
    watchers.detach();
    startup_trace::mark("report printed");
    endDirector(director, view);
    // The store has said which file and why; a run that lost progress must
    // not look like one that went right.
    if (!engine::UserDefault::isEverythingSaved()) status = 1;
    startup_trace::mark("director ended");
    return status;
}

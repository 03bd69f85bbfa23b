// scene-viewer: shows a scene file, read with the engine's default loaders,
// in a window or off screen; plays a timeline, prints the callbacks the
// file binds as they fire, plays an input script and saves a screenshot.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/platform/linux/RegularFile.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/CCBSequence.h"
#include "tools/cmdline/CommandLine.h"
#include "tools/scenecheck/SceneFileCheck.h"
#include "tools/screenshot/FrameCapture.h"
#include "tools/viewer/CallbackPrinter.h"
#include "tools/viewer/ViewerLoaders.h"

namespace {

constexpr int kDefaultHeadlessFrames = 120;

struct Options {
    std::string file;
    bool headless = false;
    int frames = -1;  // unset: until the window closes, or 120 off screen
    std::string timeline;
    const char* input = nullptr;
    std::string screenshot;
    bool stats = false;
    std::vector<sceneviewer::ClassMapping> classes;
    bool topLeft = false;
};

// One row an option; the file to show is the one positional argument.
cmdline::Table viewerTable(Options* o) {
    using cmdline::Values;
    cmdline::Table table;
    table.options = {
        {"--headless", "", "", "draw off screen, with no window", "", cmdline::flag(&o->headless)},
        {"--frames", "", "N", "stop after N frames (0: no limit; off screen 120 unless given)",
         "a whole number from 0 to 1000000", cmdline::number(&o->frames, 0, 1000000)},
        {"--timeline", "", "NAME", "play the file's timeline NAME", "", cmdline::text(&o->timeline)},
        {"--input", "", "FILE", "play the taps, keys and tilts of an input script", "",
         [o](Values values, std::string*) {
             o->input = values[0];
             return true;
         }},
        {"--screenshot", "", "OUT.png", "save the last frame", "", cmdline::text(&o->screenshot)},
        {"--stats", "", "", "show the frame statistics", "", cmdline::flag(&o->stats)},
        {"--class", "", "NAME=ENGINECLASS",
         "build the file's custom class NAME as the engine's ENGINECLASS (repeatable)", "",
         [o](Values values, std::string* error) {
             sceneviewer::ClassMapping mapping;
             if (!sceneviewer::parseClassMapping(values[0], &mapping, error)) return false;
             o->classes.push_back(mapping);
             return true;
         }},
        {"--top-left", "", "", "lay the file out from the top-left corner, as the game does", "",
         cmdline::flag(&o->topLeft)},
    };
    table.positionals = {{"FILE.ccbi", "the scene file to show", cmdline::nonEmptyText(&o->file)}};
    return table;
}

// Exits with 0 after the help; false after printing why the arguments are
// refused.
bool parseOptions(int argc, char** argv, Options& options) {
    const cmdline::Table table = viewerTable(&options);
    std::string error;
    switch (cmdline::parse(table, argc, argv, &error)) {
        case cmdline::Outcome::Parsed: return true;
        case cmdline::Outcome::Help: std::printf("%s", cmdline::help("scene-viewer", table).c_str()); std::exit(0);
        case cmdline::Outcome::Refused: break;
    }
    std::fprintf(stderr, "scene-viewer: %s\n%s", error.c_str(), cmdline::usage("scene-viewer", table).c_str());
    return false;
}

// The file's folder, absolute and ending in "/", so that the images, sheets,
// fonts and embedded files it names are found beside it.
std::string folderOf(const std::string& file) {
    std::string folder;
    const auto slash = file.find_last_of('/');
    if (slash != std::string::npos) folder = file.substr(0, slash + 1);
    if (folder.empty() || folder[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) folder = std::string(cwd) + "/" + folder;
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string timelineNames(engine::scenefile::CCBAnimationManager* manager) {
    std::string names;
    for (engine::scenefile::CCBSequence* sequence : manager->getSequences()) {
        if (!names.empty()) names += ", ";
        names += sequence->getName();
    }
    return names.empty() ? "(none)" : names;
}

bool hasTimeline(engine::scenefile::CCBAnimationManager* manager, const std::string& name) {
    for (engine::scenefile::CCBSequence* sequence : manager->getSequences()) {
        if (sequence->getName() == name) return true;
    }
    return false;
}

class ViewerApplication : public engine::Application {
public:
    explicit ViewerApplication(const Options& options) : _options(options) {}
    ~ViewerApplication() override {
        if (_reader) _reader->release();
        if (_printer) _printer->release();
    }

    bool applicationDidFinishLaunching() override {
        auto* director = engine::Director::getInstance();
        director->setDisplayStats(_options.stats);
        director->setAnimationInterval(1.0 / 60);

        const std::string folder = folderOf(_options.file);
        const auto slash = _options.file.find_last_of('/');
        const std::string path =
            folder + (slash == std::string::npos ? _options.file : _options.file.substr(slash + 1));
        engine::FileUtils::getInstance()->setSearchPaths({folder});
        _printer = new sceneviewer::CallbackPrinter(stdout);
        _reader = new engine::scenefile::CCBReader(sceneviewer::makeViewerLoaders(_printer, _options.classes), _printer,
                                                   _printer);

        // Checked first: the reader itself would wait on a FIFO, and would
        // say nothing of a file that is missing or no scene file at all.
        // It then reads the same bytes from the start, under the file's name.
        engine::Data data;
        std::string error;
        if (!scenecheck::beginSceneFile(path, _reader, &data, &error)) {
            std::fprintf(stderr, "scene-viewer: %s\n", error.c_str());
            failed = true;
            return false;
        }
        engine::Node* root = _reader->readFromData(data, _printer, director->getWinSize());
        if (!root) {
            std::fprintf(stderr, "scene-viewer: %s: cannot be read as a scene file (the log says why)\n",
                         _options.file.c_str());
            failed = true;
            return false;
        }
        engine::scenefile::CCBAnimationManager* manager = _reader->getAnimationManager();
        std::printf("timelines: %s\n", timelineNames(manager).c_str());
        if (!_options.timeline.empty() && !hasTimeline(manager, _options.timeline)) {
            std::fprintf(stderr, "scene-viewer: %s has no timeline \"%s\"; it has %s\n", _options.file.c_str(),
                         _options.timeline.c_str(), timelineNames(manager).c_str());
            failed = true;
            return false;
        }

        // The game lays its files out from the top-left corner: the root
        // there, its children below it at negative heights.
        if (_options.topLeft) root->setPosition(0, director->getWinSize().height);
        auto* scene = engine::Scene::create();
        scene->addChild(root);
        _printer->bindTimelineCallbacks(root);
        if (!_options.timeline.empty()) manager->runAnimationsForSequenceNamed(_options.timeline);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }

    bool failed = false;

private:
    const Options& _options;
    sceneviewer::CallbackPrinter* _printer = nullptr;
    engine::scenefile::CCBReader* _reader = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;

    std::string error;
    engine::platform::InputScript script;
    if (options.input != nullptr && !engine::platform::InputScript::load(options.input, &script, &error)) {
        std::fprintf(stderr, "scene-viewer: %s: %s\n", options.input, error.c_str());
        return 2;
    }
    if (!options.screenshot.empty() && !engine::platform::isWritableAsRegularFile(options.screenshot, &error)) {
        std::fprintf(stderr, "scene-viewer: --screenshot: %s\n", error.c_str());
        return 2;
    }

    ViewerApplication app(options);
    engine::GLView* view =
        options.headless ? engine::GLView::createOffScreen() : engine::GLView::create("scene-viewer");
    if (view == nullptr) {
        std::fprintf(stderr, "scene-viewer: could not create a GL view\n");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    if (options.input != nullptr) view->playInputScript(std::move(script));

    // Off screen nobody can close the window: stop after a while.
    int frames = options.frames;
    if (frames < 0) frames = view->getSurface()->isHeadless() ? kDefaultHeadlessFrames : 0;

    screenshot::LastFrame lastFrame;
    if (!options.screenshot.empty()) lastFrame.attach(director);
    app.run();
    int status = app.failed ? 1 : 0;
    if (!app.failed) {
        engine::platform::FrameTick::getInstance()->run(frames);
        // Every frame counts, those that kept the picture on screen too.
        std::printf("frames: %u\n", director->getTotalFrames());
        if (!options.screenshot.empty() && !lastFrame.saveAndReport(director, options.screenshot, "scene-viewer")) {
            status = 1;
        }
    }
    lastFrame.detach(director);
    std::fflush(stdout);
    // The director, the scene and the view are left to the process's end.
    // Ending the director would let the last view go and the GL display be
    // terminated, which unloads the GL driver: the blocks its caches hold
    // would then read as leaks to the leak checker of sanitized builds.
    return status;
}

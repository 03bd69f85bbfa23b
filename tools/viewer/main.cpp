// scene-viewer: shows a scene file, read with the engine's default loaders,
// in a window or off screen; plays a timeline, prints the callbacks the
// file binds as they fire, plays an input script and saves a screenshot.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/platform/linux/Application.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/platform/linux/Settings.h"
#include "engine/render/GL.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/CCBSequence.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "tools/viewer/CallbackPrinter.h"
#include "tools/viewer/PngFile.h"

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
};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: scene-viewer FILE.ccbi [--headless] [--frames N] [--timeline NAME] [--input FILE]\n"
                 "                    [--screenshot OUT.png] [--stats]\n");
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--frames") == 0 && hasValue) {
            char* end = nullptr;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || frames < 0 || frames > 1000000) {
                std::fprintf(stderr, "scene-viewer: --frames takes a whole number from 0 to 1000000\n");
                return false;
            }
            options.frames = static_cast<int>(frames);
        } else if (std::strcmp(arg, "--timeline") == 0 && hasValue) {
            options.timeline = argv[++i];
        } else if (std::strcmp(arg, "--input") == 0 && hasValue) {
            options.input = argv[++i];
        } else if (std::strcmp(arg, "--screenshot") == 0 && hasValue) {
            options.screenshot = argv[++i];
        } else if (std::strcmp(arg, "--stats") == 0) {
            options.stats = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(stdout);
            std::exit(0);
        } else if (arg[0] != '-' && options.file.empty()) {
            options.file = arg;
        } else {
            std::fprintf(stderr, "scene-viewer: unknown option or missing value: %s\n", arg);
            usage(stderr);
            return false;
        }
    }
    if (options.file.empty()) {
        usage(stderr);
        return false;
    }
    return true;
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

// The last frame drawn, read before it is shown (the back buffer of a
// window is undefined after the swap).
class FrameGrabber {
public:
    void attach(engine::Director* director) {
        _listener = director->getEventDispatcher()->addCustomEventListener(
            engine::Director::EVENT_AFTER_DRAW, [this](engine::EventCustom*) { grab(); });
    }
    void detach(engine::Director* director) {
        if (_listener) director->getEventDispatcher()->removeEventListener(_listener);
        _listener = nullptr;
    }
    bool save(const std::string& path, std::string* error) const {
        return sceneviewer::writePng(path, _width, _height, _rgba, error);
    }

private:
    void grab() {
        const engine::Size frame = engine::Director::getInstance()->getOpenGLView()->getFrameSize();
        _width = static_cast<int>(frame.width);
        _height = static_cast<int>(frame.height);
        std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        const std::size_t rowBytes = static_cast<std::size_t>(_width) * 4;
        _rgba.resize(bottomUp.size());
        for (int row = 0; row < _height; ++row) {
            std::memcpy(&_rgba[static_cast<std::size_t>(row) * rowBytes],
                        &bottomUp[static_cast<std::size_t>(_height - 1 - row) * rowBytes], rowBytes);
        }
    }

    engine::EventListenerCustom* _listener = nullptr;
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _rgba;
};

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
        const std::string path = folder + (slash == std::string::npos ? _options.file : _options.file.substr(slash + 1));
        engine::FileUtils::getInstance()->setSearchPaths({folder});
        _printer = new sceneviewer::CallbackPrinter(stdout);
        auto* library = engine::scenefile::NodeLoaderLibrary::create();
        _printer->registerLoaders(library);
        library->registerDefaultLoaders();
        _reader = new engine::scenefile::CCBReader(library, _printer, _printer);

        engine::Node* root = _reader->readNodeGraphFromFile(path, _printer, director->getWinSize());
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

    engine::platform::InputScript script;
    if (options.input != nullptr) {
        std::string error;
        if (!engine::platform::InputScript::load(options.input, &script, &error)) {
            std::fprintf(stderr, "scene-viewer: %s: %s\n", options.input, error.c_str());
            return 2;
        }
    }

    ViewerApplication app(options);
    engine::GLView* view = nullptr;
    if (options.headless) {
        const engine::platform::FrameSize size = engine::platform::frameSizeSetting({640, 1136});
        view = engine::GLView::createHeadless(size.width, size.height);
    } else {
        view = engine::GLView::create("scene-viewer");
    }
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

    FrameGrabber grabber;
    if (!options.screenshot.empty()) grabber.attach(director);
    app.run();
    int status = app.failed ? 1 : 0;
    if (!app.failed) {
        engine::platform::FrameTick::getInstance()->run(frames);
        std::printf("frames drawn: %u\n", director->getTotalFrames());
        if (!options.screenshot.empty()) {
            std::string error;
            if (grabber.save(options.screenshot, &error)) {
                std::printf("screenshot: %s\n", options.screenshot.c_str());
            } else {
                std::fprintf(stderr, "scene-viewer: %s: %s\n", options.screenshot.c_str(), error.c_str());
                status = 1;
            }
        }
    }
    grabber.detach(director);
    std::fflush(stdout);
    // The director, the scene and the view are left to the process's end.
    // Ending the director would let the last view go and the GL display be
    // terminated, which unloads the GL driver: the blocks its caches hold
    // would then read as leaks to the leak checker of sanitized builds.
    return status;
}

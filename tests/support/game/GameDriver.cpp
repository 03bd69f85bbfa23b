/*
 * Steps a headless game one counted frame at a time and feeds it touches, keys and tilt as a
 * window would. The constructor points process-wide services at a temporary save folder and at
 * recorders; the destructor undoes this, with the director purged while those services still
 * stand. The waiting and holding helpers build on step, which also notes scene changes and keeps
 * the frame counter they share. A tap by tag walks the scene against its drawing order and
 * projects the item's centre to frame pixels. While a record file is open, taps, finger presses
 * and tilts are also written as script lines timed from the first scene.
 */
#include "GameDriver.h"

#include <cxxabi.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include "engine/core/AudioBackend.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Device.h"
#include "engine/core/FileUtils.h"
#include "engine/core/UserDefault.h"
#include "engine/core/Vec4.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"
#include "support/GLCallLog.h"
#include "support/InputSurface.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// The same numbers as kFrameWidth and kFrameHeight, so a design unit covers one frame pixel.
constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 1136;

// Lower z is drawn first; among equal z, the child that arrived earlier.
bool drawnBefore(const engine::Node* a, const engine::Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

// An item whose parent is not a Menu counts by its own state alone, since only a menu can disable
// it from above.
bool tappable(engine::Node* node, int tag) {
    auto* item = dynamic_cast<engine::MenuItem*>(node);
    if (item == nullptr || item->getTag() != tag || !item->isEnabled()) return false;
    auto* menu = dynamic_cast<engine::Menu*>(item->getParent());
    return menu == nullptr || menu->isEnabled();
}

// The node's visible subtree walked against the drawing order (what is
// drawn last comes first), as a finger meets it.
engine::MenuItem* topMostItem(engine::Node* node, int tag) {
    // A hidden node ends the walk here, so its whole subtree is out of reach.
    if (node == nullptr || !node->isVisible()) return nullptr;
    // Sorted as a copy: the node's own child list keeps its order.
    std::vector<engine::Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(), drawnBefore);
    auto child = children.rbegin();
    // Children with z of 0 or more are drawn over the node and so are met before it, those below 0
    // after it. With children at -1, 0 and 2 the walk goes 2, 0, the node itself, then -1.
    for (; child != children.rend() && (*child)->getLocalZOrder() >= 0; ++child) {
        if (engine::MenuItem* found = topMostItem(*child, tag)) return found;
    }
    // tappable has already established the class with a dynamic_cast, so the static_cast needs no
    // check.
    if (tappable(node, tag)) return static_cast<engine::MenuItem*>(node);
    for (; child != children.rend(); ++child) {
        if (engine::MenuItem* found = topMostItem(*child, tag)) return found;
    }
    return nullptr;
}

void removeFolder(const std::string& folder) {
    // Empty when the constructor could not make a folder.
    if (folder.empty()) return;
    // The overload with an error code reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

std::string GameDriver::defaultResourceRoot() {
#ifdef GAME_RESOURCE_ROOT
    return GAME_RESOURCE_ROOT;
#else
    // Built without the definition, the driver gets an empty root and passes a null value for the
    // environment variable.
    return std::string();
#endif
}

GameDriver::GameDriver(const std::string& resourceRoot) {
    // mkdtemp replaces the six X's in place, so from here on the pattern holds the real folder
    // name.
    std::string pattern = (fs::temp_directory_path() / "gamedriver-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary save folder could be made";
        // Leaves _view and _director null: ok() is false and the destructor skips the steps that
        // need them.
        return;
    }
    _saveFolder = pattern + "/";
    // What the platform layer reads: the save folder, the writable folder
    // and the resource root, all before any of their owners is made again.
    _saveEnv.emplace("ENGINE_SAVE_DIR", _saveFolder.c_str());
    _writableEnv.emplace("ENGINE_WRITABLE_PATH", _saveFolder.c_str());
    _resourceEnv.emplace("ENGINE_RESOURCE_ROOT", resourceRoot.empty() ? nullptr : resourceRoot.c_str());
    // Kept so that the destructor can put it back for whatever runs next in the process.
    _previousLegacyPath = engine::UserDefault::getLegacyFilePath();
    engine::UserDefault::setLegacyFilePath(_saveFolder + "UserDefault.xml");
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();

    auto audio = std::make_unique<RecordingAudioBackend>();
    // The plain pointer is taken before the move, as ownership passes to the back end slot.
    _audio = audio.get();
    engine::AudioBackend::setInstance(std::move(audio));

    // The feed is process-wide: every driver starts from a device lying flat.
    engine::platform::AccelerometerFeed::getInstance()->setSample(0.0, 0.0, -1.0);

    // Links the GL forwarders that keep the software rasteriser's own
    // allocations out of leak checks.
    GLCallLog::stop();
    _director = engine::Director::getInstance();
    _log = std::make_unique<LogRecorder>();
    _events = std::make_unique<GameEventRecorder>([this] { return _frame; });

    _input = InputSurface::wrap(engine::platform::openHeadlessSurface(kFrameWidth, kFrameHeight));
    _view = engine::GLView::createWithEAGLView(_input);
    if (_view == nullptr) return;
    _director->setOpenGLView(_view);
    _view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::SHOW_ALL);
    // Almost no test frame is read: filling 640 x 1136 pixels in software
    // was nearly all of a game test's time. A screen a test reads is drawn
    // whole again (captureScreen). GAME_DRIVER_FILL_WHOLE_FRAMES=1 fills
    // every frame, to compare.
    const char* whole = std::getenv("GAME_DRIVER_FILL_WHOLE_FRAMES");
    // Only the exact value 1 keeps whole frames; unset or anything else selects the corner fill.
    if (whole == nullptr || std::string(whole) != "1") _input->setFillsWholeFrame(false);
}

GameDriver::~GameDriver() {
    if (_record != nullptr) std::fclose(_record);
    _events.reset();
    // Fingers a test left down are cancelled while the view and the scene can still take it.
    if (_view != nullptr) _view->cancelAllTouches();
    engine::Device::setAccelerometerEnabled(false);
    engine::platform::AccelerometerFeed::getInstance()->setSample(0.0, 0.0, -1.0);
    // Before the director goes: it takes its console out of the log chain.
    _log.reset();
    if (_director != nullptr) {
        // The end is carried out by the following tick, which is why one more is run, outside the
        // frame count.
        _director->end();
        _stepper.tickWithoutTime();  // the purge
    }
    // Objects still waiting in the pool are released now, while the audio back end and the user
    // defaults exist.
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    if (_audio != nullptr) engine::AudioBackend::destroyInstance();
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setLegacyFilePath(_previousLegacyPath);
    engine::FileUtils::destroyInstance();
    // Last, once the instances that were pointed at the folder are gone.
    removeFolder(_saveFolder);
}

void GameDriver::runScene(engine::Scene* scene) {
    if (_director->getRunningScene() == nullptr) {
        // The zero point for the times that record writes.
        _firstSceneFrame = _frame;
        _director->runWithScene(scene);
    } else {
        _director->replaceScene(scene);
    }
    // The first tick after a start draws nothing.
    stepUntil([&] { return _director->getRunningScene() == scene; }, 3);
}

engine::Scene* GameDriver::runningScene() const { return _director->getRunningScene(); }

// The counter goes up after the tick and before the scene is noted. In the very first step, a
// notification that asks for the frame during the tick gets 0, while a scene change seen after it
// is filed under 1.
void GameDriver::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        keepLoaderInPace();
        _stepper.step();
        ++_frame;
        noteSceneChange();
        if (_afterEachFrame) _afterEachFrame();
    }
}

// Rounded to the nearest frame: 0.99 s is 59.4 frames and steps 59, and anything under 1/120 s
// steps none.
void GameDriver::stepSeconds(double seconds) { step(static_cast<int>(std::lround(seconds * kFramesPerSecond))); }

bool GameDriver::stepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        step();
    }
    // Asked once more after the last frame, so a condition that frame fulfilled still counts. With
    // maxFrames of 0 this is the only check.
    return done();
}

void GameDriver::keepLoaderInPace() {
    engine::TextureCache* textures = _director->getTextureCache();
    // destination() rests on what was noted after the previous frame, so a loading scene is paced
    // from the frame after the one it appeared in.
    const bool loading = _loaderKeepsPace && destination() == "Loading::LoadingScene";
    // The budget is written only on entering and leaving a loading scene, not on every frame.
    if (loading != _uploadBudgetRaised) {
        textures->setUploadBudget(loading ? std::chrono::microseconds(std::chrono::seconds(10))
                                          : engine::TextureCache::kUploadBudget);
        _uploadBudgetRaised = loading;
    }
    // Limits the real time spent before one frame, so a loader that never goes idle slows the test
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (loading && !textures->isLoaderIdle() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool GameDriver::stepUntilLoaderIdle() {
    engine::TextureCache* textures = _director->getTextureCache();
    // With 5 ms of sleep per frame, the 3,000 frames allow at least 15 s of real time.
    for (int frame = 0; frame < 3000 && textures->getPendingRequestCount() > 0; ++frame) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return textures->getPendingRequestCount() == 0;
}

// The frames stepped here still count in frame() and in recorded times, although the scheduler's
// time stands still. The old scale is put back whether or not the loader finished.
bool GameDriver::holdUntilLoaderIdle() {
    engine::Scheduler* scheduler = _director->getScheduler();
    const float scale = scheduler->getTimeScale();
    scheduler->setTimeScale(0.0f);
    const bool idle = stepUntilLoaderIdle();
    scheduler->setTimeScale(scale);
    return idle;
}

void GameDriver::noteSceneChange() {
    engine::Scene* scene = _director->getRunningScene();
    if (scene == _lastScene) return;
    // Null is remembered too, so a scene that runs after a gap is noted even if it has the address
    // of the one before.
    _lastScene = scene;
    if (scene == nullptr) return;
    const engine::Node* content = scene->getChildren().empty() ? nullptr : scene->getChildren().at(0);
    _sceneChanges.push_back({_frame, className(scene), className(content), scene});
}

std::string GameDriver::currentSceneContent() const {
    return _sceneChanges.empty() ? std::string() : _sceneChanges.back().contentClass;
}

// Unlike currentSceneContent, which keeps the last noted class after its scene has gone, this
// first asks whether a scene with content is running.
std::string GameDriver::destination() const {
    engine::Scene* scene = runningScene();
    if (scene == nullptr || scene->getChildren().empty()) return "";
    return currentSceneContent();
}

engine::MenuItem* GameDriver::findMenuItem(int tag) const { return topMostItem(runningScene(), tag); }

bool GameDriver::tapTag(int tag, int holdFrames) {
    engine::MenuItem* item = findMenuItem(tag);
    if (item == nullptr) return false;
    const engine::Vec2 point = framePointOf(item);
    // Named by the layer that holds the item's menu.
    const engine::Node* owner = item->getParent() != nullptr ? item->getParent()->getParent() : nullptr;
    // Must come before tapAt, whose record call writes the waiting note out and clears it.
    noteNextInput("tag " + std::to_string(tag) + " of " + className(owner));
    tapAt(point.x, point.y, holdFrames);
    return true;
}

// Recorded before the finger goes down, so the line carries the starting frame; the last number is
// the hold in seconds, 6 frames giving 0.1000. With holdFrames of 0, down and up arrive with no
// frame between them.
void GameDriver::tapAt(float x, float y, int holdFrames) {
    record("tap %g %g %.4f", x, y, holdFrames / static_cast<double>(kFramesPerSecond));
    std::intptr_t id[] = {_nextTouchId++};
    float xs[] = {x};
    float ys[] = {y};
    _view->handleTouchesBegin(1, id, xs, ys);
    step(holdFrames);
    _view->handleTouchesEnd(1, id, xs, ys);
}

long GameDriver::fingerDown(float x, float y) {
    // An input script numbers its fingers 0 to 9.
    record("down %ld %g %g", _nextTouchId % 10, x, y);
    // Counted up only after record has read the number. Finger 12 is written as 2, and fingerUp
    // takes the same remainder, so the two lines match.
    std::intptr_t id[] = {_nextTouchId++};
    float xs[] = {x};
    float ys[] = {y};
    _view->handleTouchesBegin(1, id, xs, ys);
    return static_cast<long>(id[0]);
}

void GameDriver::fingerUp(long finger, float x, float y) {
    record("up %ld %g %g", finger % 10, x, y);
    std::intptr_t id[] = {finger};
    float xs[] = {x};
    float ys[] = {y};
    _view->handleTouchesEnd(1, id, xs, ys);
}

// Nothing is written to the input record, but the frames held still move the times of later lines.
void GameDriver::holdAndCancel(float x, float y, int holdFrames, const std::function<void()>& whileHeld) {
    std::intptr_t id[] = {_nextTouchId++};
    float xs[] = {x};
    float ys[] = {y};
    _view->handleTouchesBegin(1, id, xs, ys);
    step(holdFrames);
    if (whileHeld) whileHeld();
    _view->handleTouchesCancel(1, id, xs, ys);
}

// The tap itself steps no frame, so the defaults run at most 100 x 10 = 1,000 frames.
bool GameDriver::tapThroughTalk(const std::function<bool()>& over, int maxTaps, int framesBetween) {
    for (int taps = 0; taps < maxTaps; ++taps) {
        if (over()) return true;
        tapAt(kFrameWidth / 2.0f, kFrameHeight / 2.0f);
        step(framesBetween);
    }
    return over();
}

engine::Vec2 GameDriver::framePointOf(const engine::Node* node) const {
    const engine::Size& size = node->getContentSize();
    const engine::Vec2 world = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    // The clip transform forward, then the viewport: the reverse of what
    // the GL view and the director do with a touch.
    engine::Vec4 clip;
    _director->getClipTransform().transformVector(engine::Vec4(world.x, world.y, 0.0f, 1.0f), &clip);
    // No division by w is possible, so the point falls back to the origin.
    if (clip.w == 0) return engine::Vec2::ZERO;
    const engine::Size& design = _view->getDesignResolutionSize();
    // Clip coordinates run from -1 to 1, with y upwards, while the frame's y runs down. Clip (0,
    // 0.5) with w of 1 gives viewX 320 and viewY (1 - 0.5) / 2 x 1136 = 284.
    const float viewX = (clip.x / clip.w + 1.0f) / 2.0f * design.width;
    const float viewY = (1.0f - clip.y / clip.w) / 2.0f * design.height;
    const engine::Rect& viewport = _view->getViewPortRect();
    return engine::Vec2(viewX * _view->getScaleX() + viewport.origin.x, viewY * _view->getScaleY() + viewport.origin.y);
}

Pixels GameDriver::readScreen() {
    const bool corner = !_input->fillsWholeFrame();
    // The redraw must follow the switch to whole frames and precede the read, or the pixels
    // outside the corner would be stale.
    if (corner && _input->setFillsWholeFrame(true)) _director->redrawScene();
    Pixels pixels = readPixels(0, 0, kFrameWidth, kFrameHeight);
    if (corner) _input->setFillsWholeFrame(false);
    return pixels;
}

void GameDriver::pressKey(engine::EventKeyboard::KeyCode key, const std::function<void()>& alongWithRelease) {
    using Type = engine::platform::SurfaceEvent::Type;
    for (Type type : {Type::KEY_DOWN, Type::KEY_UP}) {
        engine::platform::SurfaceEvent event{type};
        event.key = key;
        _input->queue(event);
        // Runs with the key-up already queued but not yet stepped, so what it does shares that
        // frame.
        if (type == Type::KEY_UP && alongWithRelease) alongWithRelease();
        step();
    }
}

void GameDriver::requestClose(int times) {
    for (int i = 0; i < times; ++i) {
        _input->queue(engine::platform::SurfaceEvent{engine::platform::SurfaceEvent::Type::CLOSE});
    }
    // One step after all requests are queued, so they arrive in the same frame.
    step();
}

void GameDriver::requestCloseBetweenFrames() {
    _input->queue(engine::platform::SurfaceEvent{engine::platform::SurfaceEvent::Type::CLOSE});
    // Polling directly delivers the request without a tick, and _frame stays as it was.
    _view->pollInputEvents();
}

void GameDriver::holdTilt(double x, double y, double z, double seconds) {
    record("tilt %g %g %g", x, y, z);
    engine::platform::SurfaceEvent tilt{engine::platform::SurfaceEvent::Type::TILT};
    tilt.x = static_cast<float>(x);
    tilt.y = static_cast<float>(y);
    tilt.z = static_cast<float>(z);
    _input->queue(tilt);
    stepSeconds(seconds);
    record("tilt 0 0 -1");
    engine::platform::SurfaceEvent flat{engine::platform::SurfaceEvent::Type::TILT};
    flat.z = -1.0f;
    // Queued without a step: the flat sample waits for the next frame the caller steps.
    _input->queue(flat);
}

std::string GameDriver::className(const engine::Node* node) {
    // typeid on a dereferenced null pointer would throw. For a real node it gives the dynamic
    // class, not Node.
    if (node == nullptr) return std::string();
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    // The demangler allocates with malloc, so this is free and not delete; the name was copied out
    // above, and free accepts null.
    free(readable);
    return name;
}

void GameDriver::noteNextInput(const std::string& note) {
    if (_record != nullptr && _nextNote.empty()) _nextNote = note;
}

void GameDriver::recordInput(const std::string& path) {
    // A second call closes the first record and starts the new file empty.
    if (_record != nullptr) std::fclose(_record);
    _record = std::fopen(path.c_str(), "w");
    if (_record == nullptr) ADD_FAILURE() << "cannot write the input record " << path;
}

void GameDriver::record(const char* format, ...) {
    if (_record == nullptr) return;
    if (!_nextNote.empty()) std::fprintf(_record, "# %s\n", _nextNote.c_str());
    _nextNote.clear();
    // The program reads an action at the first frame whose clock has reached
    // its time; a frame's clock is the time of the frames before it.
    const long frames = _firstSceneFrame < 0 ? 0 : _frame - _firstSceneFrame;
    // With the first scene run at frame 0, an action at frame 90 is stamped 1.5000; before any
    // scene has run the stamp is 0.
    std::fprintf(_record, "%.4f ", static_cast<double>(frames) / kFramesPerSecond);
    va_list args;
    va_start(args, format);
    std::vfprintf(_record, format, args);
    va_end(args);
    std::fputc('\n', _record);
    // Flushed line by line, so the script so far is on file even if the test crashes.
    std::fflush(_record);
}

}  // namespace testing_support

#include "engine/platform/linux/GLView.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/TextInputDispatcher.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/InputScript.h"
#include "engine/platform/linux/Settings.h"
#include "engine/render/GL.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

constexpr platform::FrameSize kDefaultFrameSize{640, 1136};
// The platform hands over at most this many touches per report.
constexpr std::size_t kMaxTouchesPerCall = 10;
// How far one held arrow key tilts the device, in g.
constexpr double kArrowTilt = 0.5;

bool clockSeconds(double& seconds) {
    TimeOfDay now;
    if (!Clock::get()->now(now)) return false;
    seconds = static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) / 1e6;
    return true;
}

// The largest frame this context can draw into: its viewport limits. The
// context of a surface just opened is current.
platform::FrameSize largestFrame() {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    return {dims[0], dims[1]};
}

bool operator==(platform::FrameSize a, platform::FrameSize b) { return a.width == b.width && a.height == b.height; }

// A surface of the size ENGINE_FRAME_SIZE asks for when the GL can serve it
// and it is not below the smallest given, else of the default size. The log
// says why a setting was not used.
platform::GLSurface* openSizedSurface(const std::function<platform::GLSurface*(platform::FrameSize)>& open,
                                      platform::FrameSize smallest = {1, 1}) {
    const platform::FrameSize wanted = platform::frameSizeSetting(kDefaultFrameSize);
    if (wanted == kDefaultFrameSize) return open(wanted);
    if (wanted.width < smallest.width || wanted.height < smallest.height) {
        engine::log("ENGINE_FRAME_SIZE=%dx%d is smaller than a window can be (%d x %d); using %d x %d", wanted.width,
                    wanted.height, smallest.width, smallest.height, kDefaultFrameSize.width, kDefaultFrameSize.height);
        return open(kDefaultFrameSize);
    }
    platform::GLSurface* surface = open(wanted);
    const platform::FrameSize largest = surface != nullptr ? largestFrame() : platform::FrameSize{0, 0};
    if (platform::frameSizeWithin(wanted, largest, kDefaultFrameSize) == wanted) return surface;
    if (surface != nullptr) surface->release();
    return open(kDefaultFrameSize);
}

bool isPointer(platform::SurfaceEvent::Type type) {
    using Type = platform::SurfaceEvent::Type;
    return type == Type::POINTER_DOWN || type == Type::POINTER_MOVE || type == Type::POINTER_UP ||
           type == Type::POINTER_CANCEL;
}

}  // namespace

GLView* GLView::from(GLViewProtocol* view) { return dynamic_cast<GLView*>(view); }

GLView* GLView::createWithEAGLView(platform::GLSurface* surface) {
    auto* view = new (std::nothrow) GLView();
    if (view != nullptr && view->initWithEAGLView(surface)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLView* GLView::create(const std::string& viewName) {
    if (!platform::headlessRequested() && platform::isDisplayAvailable()) {
        if (GLView* view = createWithEAGLView(openSizedSurface(
                [&viewName](platform::FrameSize size) {
                    return platform::openWindowSurface(viewName, size.width, size.height);
                },
                {platform::kSmallestWindowWidth, platform::kSmallestWindowHeight}))) {
            return view;
        }
        engine::log("no window could be opened; drawing off screen");
    }
    return createOffScreen();
}

GLView* GLView::createOffScreen() {
    return createWithEAGLView(openSizedSurface(
        [](platform::FrameSize size) { return platform::openHeadlessSurface(size.width, size.height); }));
}

GLView* GLView::createHeadless(int width, int height) {
    return createWithEAGLView(platform::openHeadlessSurface(width, height));
}

GLView* GLView::createWindowed(const std::string& name, int width, int height) {
    return createWithEAGLView(platform::openWindowSurface(name, width, height));
}

bool GLView::initWithEAGLView(platform::GLSurface* surface) {
    if (surface == nullptr) return false;
    _surface = RefPtr<platform::GLSurface>::adopt(surface);
    setFrameSize(static_cast<float>(surface->getPixelWidth()), static_cast<float>(surface->getPixelHeight()));
    platform::FrameTick::getInstance()->attachView(this);
    return true;
}

GLView::~GLView() { platform::FrameTick::getInstance()->detachView(this); }

void GLView::end() {
    // Only stopped, not destroyed: end() runs from inside a frame step
    // when the director tears itself down.
    platform::FrameTick* tick = platform::FrameTick::getInstance();
    tick->stopMainLoop();
    tick->detachView(this);
    _surface.reset();
}

bool GLView::isOpenGLReady() { return _surface != nullptr; }

void GLView::swapBuffers() {
    keepFrame();
    if (_surface == nullptr) return;
    int box[4];
    const platform::SurfaceBox whole{0, 0, _surface->getPixelWidth(), _surface->getPixelHeight()};
    const auto start = std::chrono::steady_clock::now();
    _surface->present(takeFrameBoxes(box) ? platform::SurfaceBox{box[0], box[1], box[2], box[3]} : whole);
    _presentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (Director::checksKeptFrames()) checkShownPicture(whole);
}

void GLView::checkShownPicture(const platform::SurfaceBox& box) {
    platform::SurfaceBox read;
    if (!_surface->readShown(box, &read, &_shownPixels)) return;
    // The picture drawn, which the present was to show: the surface's own
    // framebuffer, bound while frames draw.
    _drawnPixels.resize(_shownPixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(read.x, read.y, read.width, read.height, GL_RGBA, GL_UNSIGNED_BYTE, _drawnPixels.data());
    bool same = true;
    for (std::size_t i = 0; i < _shownPixels.size() && same; i += 4) {
        same = std::equal(&_shownPixels[i], &_shownPixels[i] + 3, &_drawnPixels[i]);
    }
    if (same) return;
    Director* director = Director::peekInstance();
    const std::uint32_t frame = director != nullptr ? director->getTotalFrames() : 0;
    engine::log("GLView: frame %u: the window shows a picture that differs from the one drawn", frame);
    // Setting the check answers the handler set before: it is put back at once.
    const Director::KeptFrameFault fault = Director::setKeptFrameCheck(nullptr);
    Director::setKeptFrameCheck(fault);
    if (fault != nullptr) fault(frame);
}

void GLView::keepFrame() {
    // A copy: a call may remove itself.
    const auto calls = _beforePresent;
    for (const auto& [id, call] : calls) call();
}

bool GLView::keepsLastPicture() { return _surface != nullptr && _surface->keepsLastPicture(); }

int GLView::addBeforePresent(std::function<void()> call) {
    const int id = _nextBeforePresentId++;
    _beforePresent.emplace(id, std::move(call));
    return id;
}

void GLView::removeBeforePresent(int id) { _beforePresent.erase(id); }

void GLView::setIMEKeyboardState(bool open) {
    if (_surface != nullptr && !_surface->isHeadless()) _surface->setTextInputActive(open);
}

void GLView::pollInputEvents() {
    if (_surface == nullptr) return;
    std::vector<platform::SurfaceEvent> events;
    double now = 0.0;
    const bool hasTime = clockSeconds(now);
    if (_scriptPlayer && hasTime) _scriptPlayer->poll(now, events);
    _surface->pollEvents(events);
    _handledInput = !events.empty();
    handleSurfaceEvents(events);
    if (hasTime) platform::AccelerometerFeed::getInstance()->update(now);
}

void GLView::handleSurfaceEvents(const std::vector<platform::SurfaceEvent>& events) {
    using Type = platform::SurfaceEvent::Type;
    for (std::size_t i = 0; i < events.size();) {
        const platform::SurfaceEvent& event = events[i];
        if (isPointer(event.type) && _inBackground) {
            // The game is paused while the window is out of focus: a click
            // then would act only once it resumes, on a scene the player
            // no longer sees as it was. Focus comes back before a click
            // that gives it.
            ++i;
            continue;
        }
        if (isPointer(event.type)) {
            // Reports of one phase that arrive together travel together.
            std::size_t last = i + 1;
            while (last < events.size() && events[last].type == event.type && last - i < kMaxTouchesPerCall) ++last;
            handlePointers(events, i, last);
            i = last;
            continue;
        }
        ++i;
        Application* application = Application::getInstance();
        switch (event.type) {
            case Type::QUIT: _quitRequested = true; break;
            case Type::CLOSE:
                if (application == nullptr) {
                    _quitRequested = true;
                    break;
                }
                // The player is at the window, and a question the game asks
                // must be drawn: a game paused in the background comes back.
                if (_inBackground) {
                    _inBackground = false;
                    application->applicationWillEnterForeground();
                }
                if (application->applicationShouldClose()) _quitRequested = true;
                break;
            case Type::FOCUS_LOST:
                // The button-up of a held finger will not reach us now.
                cancelAllTouches();
                if (_inBackground) break;
                _inBackground = true;
                if (application != nullptr) application->applicationDidEnterBackground();
                break;
            case Type::FOCUS_GAINED:
                if (!_inBackground) break;
                _inBackground = false;
                if (application != nullptr) application->applicationWillEnterForeground();
                break;
            case Type::KEY_DOWN:
            case Type::KEY_UP: handleKey(event); break;
            case Type::TEXT:
                TextInputDispatcher::getInstance()->dispatchInsertText(event.text.data(), event.text.size());
                break;
            case Type::STICK:
                _stickX = std::clamp(event.x, -1.0f, 1.0f);
                _stickY = std::clamp(event.y, -1.0f, 1.0f);
                updateTilt();
                break;
            case Type::TILT: platform::AccelerometerFeed::getInstance()->setSample(event.x, event.y, event.z); break;
            case Type::EXPOSED:
                fitToSurface();
                if (Director* director = Director::peekInstance()) director->forgetShownPicture();
                break;
            case Type::SIGNAL: ::raise(static_cast<int>(event.pointer)); break;
            case Type::POINTER_DOWN:
            case Type::POINTER_MOVE:
            case Type::POINTER_UP:
            case Type::POINTER_CANCEL: break;
        }
    }
}

void GLView::fitToSurface() {
    const auto width = static_cast<float>(_surface->getPixelWidth());
    const auto height = static_cast<float>(_surface->getPixelHeight());
    if (!(width > 0.0f && height > 0.0f) || (width == _screenSize.width && height == _screenSize.height)) return;
    _screenSize.setSize(width, height);
    // The scenes were laid out on the canvas as it is: a frame of another
    // shape shows all of it, scaled to fit with its aspect kept, and bars
    // where the shapes differ. Cut to fit, the edges' buttons would be lost.
    const Size canvas = _designResolutionSize;
    if (canvas.width > 0.0f && canvas.height > 0.0f) {
        setDesignResolutionSize(canvas.width, canvas.height, ResolutionPolicy::SHOW_ALL);
    }
    if (Application* application = Application::getInstance()) {
        application->applicationScreenSizeChanged(static_cast<int>(width), static_cast<int>(height));
    }
}

void GLView::handlePointers(const std::vector<platform::SurfaceEvent>& events, std::size_t first, std::size_t last) {
    std::intptr_t ids[kMaxTouchesPerCall];
    float xs[kMaxTouchesPerCall];
    float ys[kMaxTouchesPerCall];
    int count = 0;
    for (std::size_t i = first; i < last && count < static_cast<int>(kMaxTouchesPerCall); ++i, ++count) {
        ids[count] = events[i].pointer;
        xs[count] = events[i].x;
        ys[count] = events[i].y;
    }
    using Type = platform::SurfaceEvent::Type;
    switch (events[first].type) {
        case Type::POINTER_DOWN: handleTouchesBegin(count, ids, xs, ys); break;
        case Type::POINTER_MOVE: handleTouchesMove(count, ids, xs, ys); break;
        case Type::POINTER_UP: handleTouchesEnd(count, ids, xs, ys); break;
        case Type::POINTER_CANCEL: handleTouchesCancel(count, ids, xs, ys); break;
        default: break;
    }
}

void GLView::handleKey(const platform::SurfaceEvent& event) {
    using KeyCode = EventKeyboard::KeyCode;
    const bool pressed = event.type == platform::SurfaceEvent::Type::KEY_DOWN;

    int arrow = -1;
    switch (event.key) {
        case KeyCode::KEY_LEFT_ARROW: arrow = 0; break;
        case KeyCode::KEY_RIGHT_ARROW: arrow = 1; break;
        case KeyCode::KEY_UP_ARROW: arrow = 2; break;
        case KeyCode::KEY_DOWN_ARROW: arrow = 3; break;
        default: break;
    }
    if (arrow >= 0 && _arrowsHeld[arrow] != pressed) {
        _arrowsHeld[arrow] = pressed;
        updateTilt();
    }

    // Editing keys also edit the text of whoever has the keyboard.
    TextInputDispatcher* ime = TextInputDispatcher::getInstance();
    if (pressed && ime->isAnyDelegateAttachedWithIME()) {
        if (event.key == KeyCode::KEY_BACKSPACE) ime->dispatchDeleteBackward();
        if (event.key == KeyCode::KEY_ENTER) ime->dispatchInsertText("\n", 1);
    }

    Director* director = Director::peekInstance();
    if (director == nullptr || director->getEventDispatcher() == nullptr) return;
    EventKeyboard keyEvent(event.key, pressed);
    director->getEventDispatcher()->dispatchEvent(&keyEvent);
}

void GLView::updateTilt() {
    const double x = (_arrowsHeld[1] ? kArrowTilt : 0.0) - (_arrowsHeld[0] ? kArrowTilt : 0.0) + _stickX;
    // The stick reports down as positive; tilting it up tilts the top away.
    const double y = (_arrowsHeld[2] ? kArrowTilt : 0.0) - (_arrowsHeld[3] ? kArrowTilt : 0.0) - _stickY;
    platform::AccelerometerFeed::getInstance()->setTilt(x, y);
}

void GLView::playInputScript(platform::InputScript script) {
    _scriptPlayer = std::make_unique<platform::InputScriptPlayer>(std::move(script));
}

bool GLView::isInputScriptFinished() const { return !_scriptPlayer || _scriptPlayer->isFinished(); }

void GLView::appendInputScript(const platform::InputScript& more) {
    if (!_scriptPlayer) _scriptPlayer = std::make_unique<platform::InputScriptPlayer>(platform::InputScript());
    _scriptPlayer->append(more);
}

double GLView::getInputScriptTime() const { return _scriptPlayer ? _scriptPlayer->elapsed() : 0.0; }

double GLView::getNextScriptActionTime() const {
    return _scriptPlayer ? _scriptPlayer->nextActionTime() : std::numeric_limits<double>::infinity();
}

float GLView::getContentScaleFactor() const { return _surface != nullptr ? _surface->getContentScaleFactor() : 1.0f; }

bool GLView::makeCurrent() { return _surface != nullptr && _surface->makeCurrent(); }

}  // namespace engine

#include "engine/platform/linux/FrameTick.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/core/Acceleration.h"
#include "engine/core/Clock.h"
#include "engine/core/EventAcceleration.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/platform/linux/QuitSignals.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine::platform {

namespace {

class RealTimePacer final : public FrameTick::Pacer {
public:
    void waitForEvent(double time, GLSurface* window) override;
    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void sleepUntil(double time) override {
        const std::chrono::duration<double> target(time);
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(target)));
    }
};

// Game time: it moves only when the tick waits, and the director's clock
// moves with it, so each frame comes at once and exactly one interval (to
// the microsecond the clock counts in) after the one before.
class FixedStepPacer final : public FrameTick::Pacer {
public:
    FixedStepPacer() { sync(); }
    double now() override { return _time; }
    void sleepUntil(double time) override {
        if (time <= _time) return;
        if (_paced) waitOnTheWall(time - _time);
        // Kept as given, so that the tick finds the time it waited for.
        _time = time;
        sync();
    }
    void setPaced(bool paced) {
        _paced = paced;
        _wallNext = {};
    }
    bool isPaced() const { return _paced; }
    ManualClock clock;

private:
    // The next frame's slot on the wall clock is one step after the last
    // one's (the first after the first frame's end); a frame that ran past
    // it starts at once and the slots go on from there.
    void waitOnTheWall(double seconds) {
        using Wall = std::chrono::steady_clock;
        if (_wallNext == Wall::time_point{}) _wallNext = Wall::now();
        _wallNext += std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(seconds));
        const Wall::time_point now = Wall::now();
        if (_wallNext <= now) {
            _wallNext = now;
            return;
        }
        std::this_thread::sleep_until(_wallNext);
    }
    bool _paced = false;
    std::chrono::steady_clock::time_point _wallNext{};
    void sync() {
        const auto micros = static_cast<std::int64_t>(std::llround(_time * 1e6));
        clock.set(micros / 1'000'000, micros % 1'000'000);
    }
    // Away from zero, as the manual clock starts.
    double _time = 1.0;
};

RealTimePacer g_realTime;
FixedStepPacer g_fixedStep;
FrameTick* g_frameTick = nullptr;

bool isUsableInterval(double seconds) { return std::isfinite(seconds) && seconds > 0.0; }

// The longest wait at rest: each ends with input read and the rest test
// asked again, so that what no wake announces (a quit signal, a window
// destroyed from outside) is seen within it.
constexpr double kLongestRestWait = 0.1;

// A wake from any thread: pending until the tick takes it.
std::mutex g_wakeMutex;
std::condition_variable g_wakeCondition;
bool g_wakePending = false;
// Set while the main thread waits on a window's events, which a wake must
// interrupt through the window system.
std::atomic<bool> g_waitingOnWindow{false};

bool takeWake() {
    std::lock_guard<std::mutex> lock(g_wakeMutex);
    const bool pending = g_wakePending;
    g_wakePending = false;
    return pending;
}

double clockSeconds() {
    TimeOfDay now;
    if (!Clock::get()->now(now)) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) / 1e6;
}

}  // namespace

void FrameTick::Pacer::waitForEvent(double time, GLSurface*) {
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        pending = g_wakePending;
    }
    if (!pending) sleepUntil(time);
}

void RealTimePacer::waitForEvent(double time, GLSurface* window) {
    const double seconds = time - now();
    if (seconds <= 0.0) return;
    if (window == nullptr) {
        std::unique_lock<std::mutex> lock(g_wakeMutex);
        g_wakeCondition.wait_for(lock, std::chrono::duration<double>(seconds), [] { return g_wakePending; });
        return;
    }
    g_waitingOnWindow = true;
    // A wake that came before the flag was up did not reach the window: it
    // is looked at after.
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        pending = g_wakePending;
    }
    if (!pending) window->waitForEvents(seconds);
    g_waitingOnWindow = false;
}

// A wake from before this tick was for none of its frames.
FrameTick::FrameTick() : _pacer(&g_realTime) { takeWake(); }

FrameTick* FrameTick::getInstance() {
    if (g_frameTick == nullptr) g_frameTick = new FrameTick();
    return g_frameTick;
}

void FrameTick::destroyInstance() {
    delete g_frameTick;
    g_frameTick = nullptr;
}

void FrameTick::setAnimationInterval(double seconds) {
    if (!isUsableInterval(seconds)) {
        engine::log("frame tick: ignoring animation interval %g", seconds);
        return;
    }
    _interval = seconds;
}

void FrameTick::detachView(GLView* view) {
    if (_view == view) _view = nullptr;
}

void FrameTick::setPacer(Pacer* pacer) { _pacer = pacer ? pacer : &g_realTime; }

void FrameTick::setFixedStep(bool fixed, bool paced) {
    g_fixedStep.setPaced(fixed && paced);
    // Back to the frame's own budget, which keepLoaderInPace lifts.
    const Director* director = Director::peekInstance();
    if (director != nullptr && director->getTextureCache() != nullptr && (!fixed || paced)) {
        director->getTextureCache()->setUploadBudget(TextureCache::kUploadBudget);
    }
    if (fixed) {
        _pacer = &g_fixedStep;
        Clock::set(&g_fixedStep.clock);
        return;
    }
    if (_pacer == &g_fixedStep) _pacer = &g_realTime;
    if (Clock::get() == &g_fixedStep.clock) Clock::set(nullptr);
}

void FrameTick::keepLoaderInPace() {
    Director* director = Director::peekInstance();
    TextureCache* textures = director != nullptr ? director->getTextureCache() : nullptr;
    if (textures == nullptr) return;
    // Every picture made in the frame that polls for it, whatever its size.
    textures->setUploadBudget(std::chrono::hours(1));
    // A loader that never finishes must not hang the run: past the deadline
    // the frame goes on, as a player's would. A quit signal ends the wait at
    // once: the loop stops before the next frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!textures->isLoaderIdle() && std::chrono::steady_clock::now() < deadline && quitSignal() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool FrameTick::isFixedStep() const { return _pacer == &g_fixedStep; }

bool FrameTick::isPaced() const { return isFixedStep() && g_fixedStep.isPaced(); }

void FrameTick::prepareFrame() {
    _frameStart = std::chrono::steady_clock::now();
    if (_view == nullptr) return;
    _view->pollInputEvents();
    _view->makeCurrent();
}

bool FrameTick::quitRequested() const {
    if (_view != nullptr && _view->isQuitRequested()) return true;
    if (quitSignal() != 0) return true;
    // The game's own way out (the back key on its title): the step would
    // tear the director down, and with it the view and the surface that
    // whoever runs the loop still holds. It is left to them, as a closed
    // window's tear-down is.
    const Director* director = Director::peekInstance();
    return director != nullptr && director->isEndRequested();
}

void FrameTick::wake() {
    {
        std::lock_guard<std::mutex> lock(g_wakeMutex);
        g_wakePending = true;
    }
    g_wakeCondition.notify_all();
    if (g_waitingOnWindow.load()) wakeSurfaceWait();
}

int FrameTick::rest(double slot, int framesLeft) {
    // ENGINE_VISIT_EVERY_FRAME=1 never rests: to compare with, or to debug a
    // loop that seems asleep.
    static const bool visitsEveryFrame = [] {
        const char* value = std::getenv("ENGINE_VISIT_EVERY_FRAME");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (visitsEveryFrame || isFixedStep() || !_restTest || AccelerometerFeed::getInstance()->isEnabled()) return -1;
    double until = std::numeric_limits<double>::infinity();
    if (_view != nullptr) {
        if (_view->hasBeforePresent() || _view->handledInputAtLastPoll()) return -1;
        // The script's clock is the director's; the wait is on the pacer's.
        const double due = _view->getNextScriptActionTime();
        if (due != std::numeric_limits<double>::infinity()) {
            const double clockNow = clockSeconds();
            if (!std::isfinite(due) || !std::isfinite(clockNow)) return -1;
            until = _pacer->now() + (due - clockNow);
        }
    }
    // Due within this slot: the step that follows takes it.
    if (until <= slot + _interval) return -1;
    if (framesLeft > 0) until = std::min(until, slot + framesLeft * _interval);
    // A wake taken here is a step owed: the test is not asked.
    if (takeWake()) return -1;
    const double quiet = _restTest();
    // Each slot passed is a frame of one interval: those whose sum stays
    // within the quiet time may pass, and the one after them steps.
    if (std::isfinite(quiet)) {
        const double slots = std::ceil(quiet / _interval) - 1.0;
        if (!(slots >= 1.0)) return -1;
        until = std::min(until, slot + slots * _interval);
    } else if (!(quiet > 0.0)) {
        return -1;
    }
    GLSurface* surface = _view != nullptr ? _view->getSurface() : nullptr;
    const auto waitStart = std::chrono::steady_clock::now();
    _pacer->waitForEvent(std::min(until, _pacer->now() + kLongestRestWait),
                         surface != nullptr && !surface->isHeadless() ? surface : nullptr);
    _waited += std::chrono::steady_clock::now() - waitStart;
    // A wait that ends on a slot's edge counts that slot, rounding aside.
    const int passed = static_cast<int>(std::floor((_pacer->now() - slot) / _interval + 1e-9));
    if (passed > 0 && _restedFrames) _restedFrames(passed);
    return passed;
}

std::chrono::steady_clock::duration FrameTick::takeWaited() {
    const auto waited = _waited;
    _waited = {};
    return waited;
}

void FrameTick::stepOnce() {
    prepareFrame();
    if (_step) _step();
}

int FrameTick::run(int maxFrames) {
    int steps = 0;
    // Frames fall on a grid of the interval, like a display's refreshes.
    double next = _pacer->now();
    bool opening = static_cast<bool>(_frameCounter);
    while (_running && (maxFrames <= 0 || steps < maxFrames)) {
        double now = _pacer->now();
        if (now < next) {
            const auto waitStart = std::chrono::steady_clock::now();
            _pacer->sleepUntil(next);
            _waited += std::chrono::steady_clock::now() - waitStart;
            continue;
        }
        // Input is pumped here even when the step would not do it (say, a
        // director stopped in the background), so that focus coming back
        // and quit requests are always seen.
        prepareFrame();
        if (quitRequested()) {
            _running = false;
            break;
        }
        if (isFixedStep() && !isPaced()) {
            keepLoaderInPace();
            // A wait a quit cut short would leave the frame unlike every
            // other run's: the run ends without it.
            if (quitSignal() != 0) {
                _running = false;
                break;
            }
        }
        if (!opening) {
            const int rested = rest(next, maxFrames > 0 ? maxFrames - steps : 0);
            if (rested >= 0) {
                // The slots waited through were refreshes that kept the
                // picture; the step, when one follows, comes at once.
                steps += rested;
                next += rested * _interval;
                continue;
            }
        }
        const unsigned drawnBefore = opening ? _frameCounter() : 0;
        if (_step) _step();
        if (opening) {
            opening = false;
            if (_frameCounter() == drawnBefore) {
                // Game time moves only while the tick waits, so there the
                // next step keeps to the grid.
                next = isFixedStep() ? next + _interval : _pacer->now();
                continue;
            }
        }
        ++steps;

        // The step may have changed the interval; the grid follows it.
        next += _interval;
        now = _pacer->now();
        if (next < now) {
            next += std::ceil((now - next) / _interval) * _interval;
        }
    }
    return steps;
}

AccelerometerFeed* AccelerometerFeed::getInstance() {
    static AccelerometerFeed feed;
    return &feed;
}

void AccelerometerFeed::setEnabled(bool enabled) {
    if (enabled && !_enabled) _restart = true;
    _enabled = enabled;
}

void AccelerometerFeed::setInterval(float seconds) {
    if (!isUsableInterval(seconds)) {
        engine::log("accelerometer: ignoring interval %g", static_cast<double>(seconds));
        return;
    }
    _interval = seconds;
}

void AccelerometerFeed::setTilt(double x, double y) {
    _x = std::clamp(x, -1.0, 1.0);
    _y = std::clamp(y, -1.0, 1.0);
    _z = -std::sqrt(std::max(0.0, 1.0 - _x * _x - _y * _y));
}

void AccelerometerFeed::setSample(double x, double y, double z) {
    _x = x;
    _y = y;
    _z = z;
}

bool AccelerometerFeed::update(double now) {
    if (!_enabled) return false;
    // Polls that land a hair early on the grid still count.
    constexpr double kSlack = 1e-6;
    if (_restart) {
        _restart = false;
        _next = now;
    }
    if (now + kSlack < _next) return false;
    _next += _interval;
    if (_next <= now) _next = now + _interval;

    Director* director = Director::peekInstance();
    EventDispatcher* dispatcher = director != nullptr ? director->getEventDispatcher() : nullptr;
    if (dispatcher == nullptr) return false;
    Acceleration sample;
    sample.x = _x;
    sample.y = _y;
    sample.z = _z;
    sample.timestamp = now;
    EventAcceleration event(sample);
    dispatcher->dispatchEvent(&event);
    return true;
}

}  // namespace engine::platform

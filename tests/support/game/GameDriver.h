#pragma once

// Drives the game as a player would, headless and frame by frame: a full
// 640 x 1136 view with the game's design resolution, a manual clock, taps
// through the GL view's touch path, keys and tilt through the platform's
// input path, and recorders for sound, log, notifications, timelines and
// scene changes. Each driver has a save folder of its own and reads the
// generated game resources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/EventKeyboard.h"
#include "engine/core/Vec2.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/LogRecorder.h"
#include "support/RecordingAudioBackend.h"
#include "support/ScopedEnv.h"
#include "support/game/GameEventRecorder.h"

namespace engine {
class Director;
class GLView;
class MenuItem;
class Node;
class Scene;
}  // namespace engine

namespace testing_support {

class InputSurface;

class GameDriver {
public:
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 1136;
    static constexpr int kFramesPerSecond = 60;

    // A running scene that changed, as seen after a stepped frame.
    struct SceneChange {
        long frame = 0;
        std::string sceneClass;          // the scene's own class, such as "engine::TransitionFade"
        std::string contentClass;        // the class of its first child (the layer a game scene holds), or ""
        engine::Scene* scene = nullptr;  // not retained: compare only while it lives
    };

    // The folder where the game's resources are generated in the build tree.
    static std::string defaultResourceRoot();

    // Sets everything up; check ok() before use. The resource root need not
    // exist.
    explicit GameDriver(const std::string& resourceRoot = defaultResourceRoot());
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    bool ok() const { return _view != nullptr; }
    engine::Director* director() const { return _director; }
    engine::GLView* view() const { return _view; }
    // The user defaults of this driver live here; it ends in "/".
    const std::string& saveFolder() const { return _saveFolder; }

    // Runs the scene first, or replaces the running one, and steps until it
    // runs (a few frames at most).
    void runScene(engine::Scene* scene);
    engine::Scene* runningScene() const;

    // Time: exact frames of 1/60 s.
    void step(int frames = 1);
    void stepSeconds(double seconds);
    // Steps until done() holds (checked before each frame) or maxFrames have
    // run; returns whether it held.
    bool stepUntil(const std::function<bool()>& done, int maxFrames);
    // Steps, a few milliseconds of real time apart, until the texture
    // loader has answered everything asked of it (it works in real time,
    // the frames in game time), however slow the machine; returns whether
    // it did within 3,000 frames.
    bool stepUntilLoaderIdle();
    // The same with game time standing still (the scheduler's time scale at
    // 0, then back to what it was): a fade or a wait that is under way has
    // not moved on when it returns, as on a machine whose loader is quick.
    bool holdUntilLoaderIdle();
    // A loading scene stays until the loader has answered for the pictures
    // its destination opens with, and a test's frames run far faster than
    // the loader works in real time: by default, before each of a loading
    // scene's frames the driver waits in real time for the loader to have
    // nothing left to do and lets that frame upload all it has, as on a
    // machine whose loader keeps pace, so that every trip lasts its designed
    // time in every run. False lets the frames run ahead of the loader.
    void setLoaderKeepsPace(bool keepsPace) { _loaderKeepsPace = keepsPace; }
    long frame() const { return _frame; }

    // Taps: a finger goes down and, holdFrames frames later, comes up where
    // it went down, through the GL view as the window would report it.
    //
    // The visible (with all its ancestors), enabled menu item with the tag
    // that is drawn on top; a menu item in a disabled menu does not count.
    engine::MenuItem* findMenuItem(int tag) const;
    // Taps the centre of findMenuItem(tag); false (and no tap) when there is
    // none.
    bool tapTag(int tag, int holdFrames = 0);
    // The same by a stage's name for the tag (GamePlayStageNNNames.h).
    template <typename Tag>
    requires std::is_enum_v<Tag>
    bool tapTag(Tag tag, int holdFrames = 0) { return tapTag(static_cast<int>(tag), holdFrames); }
    template <typename Tag>
    requires std::is_enum_v<Tag> engine::MenuItem* findMenuItem(Tag tag) const {
        return findMenuItem(static_cast<int>(tag));
    }
    // Frame pixels, origin at the top left.
    void tapAt(float x, float y, int holdFrames = 0);
    // A finger that rests there for holdFrames frames, whileHeld runs, and
    // the finger is cancelled (as when the window loses it): nothing is
    // tapped, and what a finger on a thing shows can be read meanwhile.
    void holdAndCancel(float x, float y, int holdFrames, const std::function<void()>& whileHeld);
    // A finger put down there now, left down across the frames stepped,
    // and lifted where it went down by fingerUp with what this returns:
    // several at once, each up when the test says.
    long fingerDown(float x, float y);
    void fingerUp(long finger, float x, float y);
    // Taps the centre of the screen, framesBetween frames apart, until
    // over() holds (checked before each tap) or maxTaps taps were made;
    // returns whether it held.
    bool tapThroughTalk(const std::function<bool()>& over, int maxTaps = 100, int framesBetween = 10);
    // Where a node's centre is on the frame, in pixels from the top left.
    engine::Vec2 framePointOf(const engine::Node* node) const;

    // The whole frame as the running scene shows it now, rows from the top:
    // ordinary frames fill only a corner of the surface, so the scene is
    // drawn whole once more first (no time passes).
    Pixels readScreen();

    // Keys and tilt through the window's event path: each takes effect in the
    // next stepped frame. A key press is down in one frame, up in the next.
    // alongWithRelease runs just before the frame the key comes up in:
    // what it does (a tap) arrives in that frame too.
    void pressKey(engine::EventKeyboard::KeyCode key, const std::function<void()>& alongWithRelease = {});
    void pressBack() { pressKey(engine::EventKeyboard::KeyCode::KEY_BACK); }
    void pressEscape() { pressKey(engine::EventKeyboard::KeyCode::KEY_ESCAPE); }
    // The window's close button, in the next stepped frame (which this
    // steps), pressed that many times in it (twice: a double click). Whether the window closes is the view's
    // isQuitRequested: the application (an AppDelegate the test makes) may ask first.
    void requestClose(int times = 1);
    // The close button pressed between two frames: the window's event
    // path hands the request to the game at once and no frame is stepped,
    // so that a check can ask without moving what the test plays on.
    void requestCloseBetweenFrames();
    // Runs after every frame stepped from now on (none clears it): a check
    // over every state a test walks through. It must not step.
    void setAfterEachFrame(std::function<void()> check) { _afterEachFrame = std::move(check); }
    // An accelerometer sample in g held for that long, then the device lies
    // flat again from the next frame. Samples reach listeners only while
    // the game has the accelerometer on.
    void holdTilt(double x, double y, double z, double seconds);

    RecordingAudioBackend& audio() { return *_audio; }
    LogRecorder& log() { return *_log; }
    GameEventRecorder& events() { return *_events; }
    const std::vector<SceneChange>& sceneChanges() const { return _sceneChanges; }
    // The content class of the last scene change, "" before any.
    std::string currentSceneContent() const;
    // Where the game is: the content class of the running scene; "" while
    // no scene with content runs.
    std::string destination() const;

    // Writes the taps and tilts made from now on to the file as lines of an
    // input script for the program, timed from the first scene run (the
    // program's first frame). Tests turn it on from GAME_DRIVER_RECORD_INPUT
    // so that a play-through proven by a test can be replayed by the program.
    void recordInput(const std::string& path);
    // A comment written before the next recorded action, unless one is
    // waiting already (a helper that taps through another notes first).
    void noteNextInput(const std::string& note);
    // A node's own class, readable ("" for none).
    static std::string className(const engine::Node* node);

private:
    void noteSceneChange();
    void keepLoaderInPace();
    void record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void touch(bool down, float x, float y);

    // Declared first so that they are restored last.
    std::optional<ScopedEnv> _saveEnv;
    std::optional<ScopedEnv> _writableEnv;
    std::optional<ScopedEnv> _resourceEnv;
    std::string _saveFolder;
    std::string _previousLegacyPath;

    FrameStepper _stepper;
    engine::Director* _director = nullptr;
    engine::GLView* _view = nullptr;
    InputSurface* _input = nullptr;           // the view holds it
    RecordingAudioBackend* _audio = nullptr;  // the audio back end slot owns it
    std::unique_ptr<LogRecorder> _log;
    std::unique_ptr<GameEventRecorder> _events;

    long _frame = 0;
    engine::Scene* _lastScene = nullptr;  // not retained; only compared
    std::vector<SceneChange> _sceneChanges;
    long _nextTouchId = 1;
    std::FILE* _record = nullptr;
    std::string _nextNote;
    long _firstSceneFrame = -1;
    bool _loaderKeepsPace = true;
    bool _uploadBudgetRaised = false;
    std::function<void()> _afterEachFrame;
};

// A test fixture with a fresh driver per test.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<GameDriver>();
        ASSERT_TRUE(driver->ok());
        // A folder named there gets each test's taps as an input script.
        if (const char* folder = std::getenv("GAME_DRIVER_RECORD_INPUT")) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(test->test_suite_name()) + "." + test->name();
            std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
            driver->recordInput(std::string(folder) + "/" + name + ".input");
        }
    }
    void TearDown() override { driver.reset(); }

    std::unique_ptr<GameDriver> driver;
};

}  // namespace testing_support

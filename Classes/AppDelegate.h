#pragma once

// The game's application object: the engine calls its launch hook once,
// then its background and foreground hooks as the window loses and regains
// the player. Launching fits the 640 x 1136 design canvas into the frame,
// sets up the push client and runs the splash, and has the common sounds
// preloaded once the first frame is on screen.
//
// One instance for the process; the program's entry point makes it before
// it runs the application. Main thread only.

#include "engine/core/Application.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Scene.h"

class AppDelegate : public engine::Application {
public:
    static constexpr float kDesignWidth = 640.0f;
    static constexpr float kDesignHeight = 1136.0f;
    // Frames wider than this (width / height) show the whole canvas with
    // borders; narrower ones keep the width and let the height follow.
    static constexpr double kShowAllAboveRatio = 0.74;

    AppDelegate() = default;
    ~AppDelegate() override = default;

    // Always true: the frame loop starts.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop and pauses the music and the effects.
    void applicationDidEnterBackground() override;
    // Starts the frame loop, clears the push badge, resumes the sounds.
    void applicationWillEnterForeground() override;
    // The window's close button: during a stage the player is asked first,
    // as Home asks (GamePlayLayerCommon::askBeforeClosing); anywhere else
    // nothing is lost and the window closes at once.
    bool applicationShouldClose() override;

    // Launching runs the splash; a stage from 1 to 7 given here runs that
    // stage's play scene at once instead, with its saved state reset, for
    // trying or replaying one stage. The save is left as entering the stage
    // from the title leaves it: past stage 1 the stage counts as reached.
    void setFirstStage(int stage) { _firstStage = stage; }

    // The push client's set-up. The size and scale are only logged.
    virtual void initAds(const engine::Vec2& windowSize, float adY, float scale);
    // The player opened the game from a push notification.
    void onNotificationOpened();

    // The policy for a frame: show-all above the ratio, else fixed width.
    // The ratio is taken in single precision, as the frame size is.
    static engine::ResolutionPolicy resolutionPolicyFor(float width, float height);

private:
    engine::Scene* firstScene() const;

    int _firstStage = 0;
};

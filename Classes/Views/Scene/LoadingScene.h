#pragma once

// The scene router. Nearly every change of scene fades into a loading scene
// with a destination tag; the loading scene shows the loading picture, sets
// the music the destination wants, waits, and fades into the destination.
// On the way to a play scene it drops, in the frame after its arrival, what
// the scene before used and the stage does not open with; once the
// destination is built, and again going away, it drops the
// textures and sprite frames that nothing holds any more, so each trip
// through it frees what the scene left behind used, and gives the memory
// freed back to the system.
//
// A trip takes 0.5 s of the caller's fade in, 1.5 s here and a 0.25 s fade
// out, or longer here while the loader has not answered for the pictures
// the destination opens with. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace Loading {

// Destination tags. 6 and 10 to 12 name no scene.
constexpr int gameStartTag = 0;  // the title, from the splash
constexpr int gamePlayTag = 1;   // the prologue on a first play, else the play scene
constexpr int backTitleTag = 2;  // the title, from anywhere else
constexpr int gameOverTag = 3;
constexpr int hintTag = 4;
constexpr int splashTag = 5;
constexpr int stageSelectTag = 7;
constexpr int nextStageTag = 8;
constexpr int prologueTag = 9;  // the prologue again, from the stage select
constexpr int characterListTag = 13;

// The stage tag while no stage is meant.
constexpr int noStageTag = 99;

// How long the router waits and fades, in seconds.
constexpr float kCallerFadeSeconds = 0.5f;
constexpr float kWaitSeconds = 1.5f;
constexpr float kFadeOutSeconds = 0.25f;
// The time a frame of the wait may spend deleting what the scene before left.
constexpr std::chrono::microseconds kSweepBudget{2000};
// The time a frame of the wait may spend reading the stage's close-ups'
// scene files for their pictures: a stage's all at once would overrun the
// frame, so they are read a few a frame.
constexpr std::chrono::microseconds kCloseUpReadingBudget{3000};

class LoadingScene : public engine::Layer {
public:
    // A scene holding a loading layer bound for the tag. A tag that names no
    // scene is logged and taken for the title's.
    static engine::Scene* createScene(int tag);
    // A loading layer bound for the title (tag 2); null when init fails.
    static LoadingScene* create();
    // How callers enter the router: a 0.5 s fade through black into a
    // loading scene bound for the tag. False when nothing could be started.
    // Unless a scene change was asked for in this frame already (then
    // nothing at all happens), onTheWay runs first: what the trip is for
    // in the save (the stage to play), so that a button that loses to
    // another in its frame leaves no trace.
    static bool enter(int tag, const std::function<void()>& onTheWay = {});
    // The same trip without the fade into the loading scene (the hints'
    // quick way back).
    static bool enterAtOnce(int tag);
    // The trip into a stage from its start: the stage is made the one in
    // play and its saved progress reset, as part of the change.
    static bool enterStage(int stage);

    static bool hasDestination(int tag);

    // The loading picture's files are kept for good: every trip shows them,
    // and a trip begins in the frame of the tap that asks for it, which
    // decoding them would stall. The first call has the loader decode them
    // (the splash makes it while it shows); a later one finds them cached.
    // How many it queued.
    static int keepPicturesAhead();
    // Has the loader draw the tip the loading picture shows, held from
    // then on: every trip's first frame shows it, and it takes longer to
    // draw than a frame lasts. The splash asks while it shows.
    static void prepareTipAhead();

    bool init() override;
    void onEnter() override;
    // Sets the destination's music, starts decoding the pictures its row
    // (Destinations.h) opens with and those its stages want (the scene
    // built at the end of the wait reads its own from the cache), and
    // starts the wait.
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Builds the destination and fades into it. When the destination cannot
    // be built, the title is built instead; when neither can, the loading
    // scene stays with a log line.
    void sceneChange();
    // The same, at the end of the wait, once the pictures the destination
    // opens with have been answered: the wait is a minimum, not a deadline.
    void sceneChangeOnceReady();

    int getDestinationTag() const { return _destinationTag; }
    int getStageTag() const { return _stageTag; }

protected:
    LoadingScene() = default;
    ~LoadingScene() override;

private:
    void setDestinationMusic();
    void prepareDestinationPictures();
    // Notes the texture cache's last request as the last the destination
    // opens with; what is asked for later (close-ups, profiles) is not
    // waited for.
    void markPicturesAsked();
    bool picturesReady() const;
    void waitForPictures(float dt);
    engine::Scene* buildDestination();
    // The play scene itself, not the prologue, is built at the end of the wait.
    bool buildsPlayScene() const;
    // On the way to a play scene, from the first frame after the arrival:
    // has the pictures of the stage's close-ups decoded, reading their scene
    // files a few a frame, then drops what the scene before used and the
    // stage does not open, a few textures a frame, until none is left or
    // the set-up comes.
    void dropWhatTheSceneBeforeLeft(float dt);
    void stopSweeping();

    int _destinationTag = backTitleTag;
    int _stageTag = noStageTag;
    unsigned _arrivalFrame = 0;
    bool _closeUpsPrepared = false;
    std::uint64_t _picturesAsked = 0;
};

}  // namespace Loading

#pragma once

// The ending after stage 7, told on the story screen: the bad ending (in two
// picture variants, status 0 and 1), the good ending (status 2) or the good
// ending followed, in the same scene, by the secret ending (status 3). Each
// ending marks in the save that it has been seen, plays its own music and
// ends in the game-over scene (bad) or the game-clear scene (good, secret)
// after a 3.5 s fade. The bad and good music start as the scene is built;
// the secret ending's first page and music come together 2.5 s after the
// good ending's end.

#include <string>
#include <vector>

#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/Scene/Games/StoryScene.h"

namespace engine {
class Scene;
}

namespace Ending {

class EndingScene : public Scenario::StoryScene {
public:
    // The ending statuses the stage layer chooses from.
    enum Status { StatusBad = 0, StatusBad02 = 1, StatusGood = 2, StatusSecret = 3 };

    // The ending of that status; when it cannot be built (an unknown status
    // or an unreadable story file), the scene it would have ended in, so
    // that the last stage never strands the player.
    static engine::Scene* createScene(int status);
    // Null when the ending cannot be built.
    static EndingScene* create(int status);
    // Has the texture loader decode the story screen of the ending of that
    // status, so that building it while its fade starts decodes nothing on
    // the main thread. Returns how many pictures it queued. The secret
    // screen, which follows the good ending in the same scene, is decoded
    // once the scene's fade is over: the last stage's pictures are gone by
    // then, and the good ending lasts long enough for the loader.
    static int decodePicturesAhead(int status);

    using engine::Layer::init;
    bool init(int status);
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // 0 or 1 bad, 2 good, 3 secret: the ending being told.
    int getEndingKind() const { return _endingKind; }
    // The good ending hands over to the secret ending at its end.
    bool secretFollows() const { return _secretFollows; }

protected:
    EndingScene();

    int linesOnPage(int page) const override;
    void storyEnded() override;
    void pageTurned() override;
    void lineRead() override;

private:
    bool build(int status);
    bool buildBadEnding(int status);
    bool buildGoodEnding();
    void buildSecretEnding();
    void __EndingStart();
    void letTheStagesGo(float);

    int _endingKind = 0;
    bool _secretFollows = false;
    // The secret screen's pictures, decoded ahead and kept in the texture
    // cache until the screen is built at the good ending's end (or the
    // scene goes), so that no sweep drops them before.
    common::KeptPictures _secretPictures;
    bool _secretDecodeAsked = false;
    unsigned _arrivalFrame = 0;
    // The page at which the end of a page stops all sound effects.
    int _stopPage = 0;
};

}  // namespace Ending

#pragma once

// The stage-clear scene that follows stages 1 to 6: the stage-clear music
// and animation, and when the animation ends the next stage becomes the
// stage in play. The clear itself (the next stage opened, the highest stage
// reached followed up) is written as the stage ends, before the fade into
// this scene. The result menu's "next" then plays the stage in play.

#include "Classes/Views/Scene/Games/ResultScene.h"
#include "engine/core/Macros.h"

namespace NextStage {

class NextStageScene : public ResultScene {
public:
    // The scene; the way back to the title when its file cannot be read
    // (the next stage becomes the stage in play all the same).
    static engine::Scene* createScene();
    // Null when the scene file cannot be read.
    ENGINE_CREATE_FUNC(NextStageScene)
    static constexpr const char* kSceneFile = "CCB/Options/StageClear.ccbi";
    // Has the loader decode this scene's pictures ahead and keeps them until
    // a result scene is built; how many it queued.
    static int decodePicturesAhead();

    // What clearing the stage in play writes, called as the stage ends so
    // that a game closed during the fade or the animation keeps it: the
    // first clears of stages 3 and 6 are marked, and the next stage is
    // opened and reached (the highest stage reached follows it up). After
    // the last stage nothing is opened. Writing it again changes nothing.
    static void recordStageClear();
    // The end of the clear animation: the clear is recorded (should the
    // scene have been reached otherwise than through a stage's end), stage 4
    // tells the rating prompt, and the next stage becomes the stage in play.
    static void moveOnToTheNextStage();

protected:
    NextStageScene();
    void __callEndAnime(engine::Node* node) override;

private:
    bool _clearRecorded = false;
};

}  // namespace NextStage

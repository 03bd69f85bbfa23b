#pragma once

// The stage-clear scene that follows stages 1 to 6: the stage-clear music
// and animation, and when the animation ends the next stage is opened and
// becomes the stage in play (the highest stage reached follows it up). The
// result menu's "next" then plays that stage.

#include "Classes/Views/Scene/Games/ResultScene.h"
#include "engine/core/Macros.h"

namespace NextStage {

class NextStageScene : public ResultScene {
public:
    // The scene; the way back to the title when its file cannot be read
    // (the clear is recorded all the same).
    static engine::Scene* createScene();
    // Null when the scene file cannot be read.
    ENGINE_CREATE_FUNC(NextStageScene)

    // What the end of the clear animation writes, for the stage in play:
    // the first clears of stages 3 and 6 are marked, stage 4 tells the
    // rating prompt, and the next stage is opened and made the stage in
    // play. After the last stage nothing is opened or moved on.
    static void recordStageClear();

protected:
    NextStageScene();
    void __callEndAnime(engine::Node* node) override;

private:
    bool _clearRecorded = false;
};

}  // namespace NextStage

#pragma once

// The scene after the good and the secret ending: the clear screen with the
// secret ending's music and the result menu without "next" (there is no
// stage after the last). Its animation's end changes nothing. In place of
// the stage-clear charm it shows the last picture of the ending that was
// told, saying that the story is over and which ending it was.

#include "Classes/Views/Scene/Games/ResultScene.h"
#include "engine/core/Macros.h"

namespace NextStage {

class GameClearScene : public ResultScene {
public:
    enum class Ending { Good, Secret };

    // The scene; the way back to the title when its file cannot be read.
    static engine::Scene* createScene(Ending ending = Ending::Good);
    // Null when the scene file cannot be read.
    ENGINE_CREATE_FUNC(GameClearScene)
    // Has the loader decode this scene's pictures ahead and keeps them until
    // a result scene is built; how many it queued.
    static int decodePicturesAhead();

    // Shows the ending's picture in the charm's sprite.
    void showEnding(Ending ending);

protected:
    GameClearScene();
};

}  // namespace NextStage

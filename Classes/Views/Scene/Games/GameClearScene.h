#pragma once

// The scene after the good and the secret ending: the clear screen with the
// secret ending's music and the result menu without "next" (there is no
// stage after the last). Its animation's end changes nothing.

#include "Classes/Views/Scene/Games/ResultScene.h"
#include "engine/core/Macros.h"

namespace NextStage {

class GameClearScene : public ResultScene {
public:
    // The scene; the way back to the title when its file cannot be read.
    static engine::Scene* createScene();
    // Null when the scene file cannot be read.
    ENGINE_CREATE_FUNC(GameClearScene)
    // Has the loader decode this scene's pictures ahead and keeps them until
    // a result scene is built; how many it queued.
    static int decodePicturesAhead();

protected:
    GameClearScene();
};

}  // namespace NextStage

#pragma once

// The scene after a bad ending and after a game over inside a stage: the
// bad-ending music and the result menu, whose "next" retries the stage in
// play with its items reset. Its animation's end changes nothing.

#include "Classes/Views/Scene/Games/ResultScene.h"
#include "engine/core/Macros.h"

namespace NextStage {

class GameOverScene : public ResultScene {
public:
    // The scene; the way back to the title when its file cannot be read.
    static engine::Scene* createScene();
    // Null when the scene file cannot be read.
    ENGINE_CREATE_FUNC(GameOverScene)
    static constexpr const char* kSceneFile = "CCB/Options/GameOver.ccbi";
    // Has the loader decode this scene's pictures ahead and keeps them until
    // a result scene is built; how many it queued.
    static int decodePicturesAhead();

protected:
    GameOverScene();
};

}  // namespace NextStage

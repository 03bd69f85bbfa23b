#pragma once

// The first scene of the process: the clear colour for 3.0 s, then a 0.5 s
// fade through black into the loading scene bound for the title. Leaving
// it records that the game has been launched before.

#include "engine/core/Layer.h"

namespace engine {
class Scene;
}

namespace Splash {

constexpr float kShowSeconds = 3.0f;

class SplashScene : public engine::Layer {
public:
    // Null when the scene cannot be made.
    static engine::Scene* createScene();
    static SplashScene* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void sceneChange();

protected:
    SplashScene() = default;
};

}  // namespace Splash

#pragma once

// The first scene of the process: the clear colour for 3.0 s, then a 0.5 s
// fade through black into the loading scene bound for the title. Leaving
// it records that the game has been launched before. While it shows nothing
// but the clear colour, it has the GL driver build the shader variants the
// game draws with, a few each frame, so that the fade and the scenes after
// it do not stall building them on their first draw. Its frames show
// nothing new, so a long one is not seen; the 3.0 s are a minimum, and the
// fade waits for the last variant on a driver that builds slowly.

#include <memory>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class ShaderWarmup;
class TextWarmup;
}  // namespace engine

namespace Splash {

constexpr float kShowSeconds = 3.0f;

class SplashScene : public engine::Layer {
public:
    // Null when the scene cannot be made.
    static engine::Scene* createScene();
    static SplashScene* create();

    bool init() override;
    void onEnter() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void update(float delta) override;
    void sceneChange();

    // Wall time the warm-up may take in one frame; a variant the driver
    // has to build from nothing takes longer, and is then the frame's one.
    static constexpr double kWarmupSecondsPerFrame = 0.008;

protected:
    SplashScene();
    ~SplashScene() override;

private:
    std::unique_ptr<engine::ShaderWarmup> _warmup;
    std::unique_ptr<engine::TextWarmup> _textWarmup;
    bool _firstFrameShown = false;
    // The shown time passed while the warm-up was still building.
    bool _changeWhenWarm = false;

    void endWarmup();
};

}  // namespace Splash

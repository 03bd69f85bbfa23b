#pragma once

// The scene of a stage in play: it holds the stage's script layer, sets up
// the stage's sounds, and purges what the stage loaded when it goes.

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace GamePlay {

class GamePlayLayerCommon;

class GamePlayScene : public engine::Layer {
public:
    // The play scene of the stage in play. A stage outside 1..7 leads to
    // the title instead (logged); a stage whose script the game does not
    // have yet shows a stand-in.
    static engine::Scene* createScene();
    static GamePlayScene* create();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    int getStageTag() const { return _stageTag; }
    GamePlayLayerCommon* getStageLayer() const;

    // The script layer of a stage, or null when the game has none for it.
    static GamePlayLayerCommon* createStageLayer(int stage);

protected:
    GamePlayScene() = default;
    ~GamePlayScene() override;

private:
    int _stageTag = 1;
};

}  // namespace GamePlay

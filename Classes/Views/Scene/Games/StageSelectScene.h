#pragma once

// The stage select: the prologue and every opened stage can be started
// again, and the home button (or the back key) leads back to the title. Opened stages' buttons
// get their own pictures; closed ones keep the scene file's and do nothing
// but the button sound. Scene changes go through the loading scene with a
// 0.5 s fade through black.

#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace StageSelect {

class CCBGameSelect;

class StageSelectScene : public engine::Layer {
public:
    // The buttons' tags: 0 the prologue, 1..7 the stages, and home.
    static constexpr int item00Tag = 0;
    static constexpr int homeTag = 9;

    static engine::Scene* createScene();
    ENGINE_CREATE_FUNC(StageSelectScene)
    static constexpr const char* kSceneFile = "CCB/Options/StageSelect.ccbi";
    // The opened stages' buttons, whether or not the file names every frame.
    static constexpr const char* kSheet = "Plists/Options/StageSelect.plist";

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void setStageButton(int stage);
    void menuCallback(engine::Ref* sender);
    // The platform's back key (escape on a keyboard) does what the home
    // button does.
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;

    CCBGameSelect* getSelect() const { return _select; }

protected:
    StageSelectScene() = default;

private:
    void choose(int tag);

    CCBGameSelect* _select = nullptr;  // a child
};

}  // namespace StageSelect

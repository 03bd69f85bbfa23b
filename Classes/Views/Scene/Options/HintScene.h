#pragma once

// The hint scene: one button per stage and one for the hidden mice, each
// opening that hint's box over the scene (boxes stack when tapped again),
// and a button straight back to the title.
//
// Main thread only.

#include "engine/scene/Layer.h"

namespace engine {
class MenuItemSprite;
class Scene;
}  // namespace engine

namespace Hint {

class CCBHint;

class HintScene : public engine::Layer {
public:
    // Tags of the hint menu's buttons.
    static constexpr int kLastHint = 8;
    static constexpr int kAdsTag = 10;
    static constexpr int kTopTag = 90;

    // A scene holding a new hint layer; null when it cannot be built.
    static engine::Scene* createScene();
    static HintScene* create();
    static constexpr const char* kMainFile = "CCB/Options/HintMain.ccbi";
    static constexpr const char* kSheet = "Plists/Options/Hint.plist";
    ~HintScene() override;

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // A tap on a button of the hint menu.
    void __callBackMenu(engine::Ref* sender);
    // The box of a hint number 1..8 over the scene.
    void __openHint(int number);
    // The platform's back key (escape on a keyboard): the box on top
    // closes; without one, the scene does what its top button does.
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;

    CCBHint* getHintNode() const { return _hint; }
    int getLastTapped() const { return _lastTapped; }

private:
    HintScene() = default;
    void __callItem(int number);
    void __callTop();
    void __setHintButtons();
    void __setHintButton(int number);
    engine::MenuItemSprite* __getHintButton(int number) const;

    CCBHint* _hint = nullptr;  // a child
    int _lastTapped = 0;
};

}  // namespace Hint

#pragma once

// The prologue: six pages of story before stage 1, told on the story
// screen. It starts with its own music 2 s after the fade into it has
// ended. At its end it fades for 1.5 s straight into stage 1's play scene
// on a first play (the highest stage reached is still 1); otherwise, seen
// again from the stage select, it goes back there through the loading
// scene.

#include "Classes/Views/Scene/Games/StoryScene.h"

namespace engine {
class Scene;
}

namespace Prologue {

class PrologueScene : public Scenario::StoryScene {
public:
    static constexpr const char* kStoryFile = "CCB/Games/Scenario/Prologue.ccbi";
    static constexpr const char* kTextFile = "Games/PrologueText.plist";
    static constexpr int kPageCount = 6;

    // Null when the prologue cannot be built (its story files unreadable).
    static engine::Scene* createScene();
    static PrologueScene* create();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

protected:
    PrologueScene();

    int linesOnPage(int page) const override;
    void storyEnded() override;
    void pageTurned() override;
};

}  // namespace Prologue

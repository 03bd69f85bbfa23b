/*
 * Declares the stage's hooks into the shared game layer. The progress state (_step, _talkNext,
 * _stageEnd) is inherited, and only the three found flags are kept here. Hooks with an empty body
 * are events to which this stage has no answer.
 */
#pragma once

// Stage 1: the Barn's room. The player takes the bag and the quorvane from
// the box, hands both to the character, finds the mouse, and the stage ends.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage01Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage01Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage01Layer)

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void callBackOnEnterFinish() override;
    // Nothing follows a lifted cover here, because the stage moves on through talks and taps.
    void callBackFadeOutLayer() override {}
    void callBackFadeInLayer() override;
    void callBackLayerItems(int locationTag, int itemTag) override;
    void callBackLayerAnime(int, int) override {}
    void callBackLayerOpen(int, int) override {}
    void callBackLayerClose(int, int) override {}
    void textLoadStart() override {}
    void textLoadEnd() override {}
    void textAllLoadEnd() override;
    void callBackItemsOpen(int) override {}
    void callBackItemsClose(int tag) override;
    void callBackLocationChange(int locationTag) override;

    void __barnItemEvents(int itemTag);
    void __callBackNezumiClose(engine::Node* profile);

    int getStep() const { return _step; }

protected:
    GamePlayStage01Layer() = default;

private:
    // The base stores the step as a plain int; this pair converts it, so the stage's code compares
    // named steps only.
    Stage01Step step() const { return static_cast<Stage01Step>(_step); }
    void setStep(Stage01Step next) { _step = static_cast<int>(next); }
    void tapBox();
    void tapBag();
    void tapCharacter();
    void tapMouse();

    // Each goes from false to true once and keeps its find from being given twice.
    bool _quorvaneTaken = false;
    bool _bagTaken = false;
    bool _nezumiFound = false;
};

}  // namespace GamePlay

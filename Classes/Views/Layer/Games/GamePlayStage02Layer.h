#pragma once

// Stage 2: the way to the king's castle. After the phantom forest's notice,
// a talk in the Barn's room, a flashback in the frog village and a return
// to the room, the player tilts the cart aside to free a carrot, sets the
// carrot before the rabbit's burrow in the forest, catches the rabbit with
// the bag, follows it to the king's castle and meets the king. Mouse 2
// hides in the Barn, mouse 5 at the castle.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage02Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage02Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage02Layer)

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void callBackOnEnterFinish() override;
    void callBackFadeOutLayer() override;
    void callBackFadeInLayer() override;
    void callBackLayerItems(int locationTag, int itemTag) override;
    void callBackLayerAnime(int locationTag, int tag) override;
    void callBackLayerOpen(int, int) override {}
    void callBackLayerClose(int locationTag, int tag) override;
    void textLoadStart() override {}
    void textLoadEnd() override {}
    void textAllLoadEnd() override;
    void callBackItemsOpen(int) override {}
    void callBackItemsClose(int tag) override;
    void callBackLocationChange(int) override {}

    void __barnItemEvents(int itemTag);
    void __phantomForestItemEvents(int itemTag);
    void __castleOfKingItemEvents(int itemTag);
    // The tilt close-up moved the cart.
    void __callBackCartMoved(bool moved);

    int getStep() const { return _step; }

protected:
    GamePlayStage02Layer() = default;

private:
    Stage02Step step() const { return static_cast<Stage02Step>(_step); }
    void setStep(Stage02Step next) { _step = static_cast<int>(next); }
    // Screen black: what changes behind the cover at each step.
    void swapBehindCover();
    void openBarnRoom();
    void openCartCloseUp();
    void takeCarrot();
    void openBurrowCloseUp();
    void openDeepForest();
    void openHollowTree();
    void tapBurrow();
    // A mouse tapped for the first time in any play: it is saved, the
    // common talk starts, and its profile follows when the talk ends.
    void findNezumi(int number, bool& known, const char* notification);

    bool _nezumi2Known = false;
    bool _nezumi5Known = false;
    bool _carrotTaken = false;
    bool _cartMoved = false;
    bool _carrotSet = false;
    bool _rabbitCaught = false;
    bool _castleNoticeShown = false;
};

}  // namespace GamePlay

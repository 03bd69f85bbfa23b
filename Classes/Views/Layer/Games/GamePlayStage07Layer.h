#pragma once

// Stage 7, the last: it starts in the witch's castle with every place open.
// The mayor is visited, the Barn's padlock gives a key and the key opens the
// box in the stall. On the way the player may find the closet key, the
// shoes and outfit in the closet and a perfume; what was found decides the
// ending. Two mice hide in the witch's castle.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage07Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage07Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage07Layer)

    // The stage's items; item 1 is in the header from the start.
    static constexpr int kPadlockKey = 16;
    static constexpr int kPerfume = 17;
    static constexpr int kOutfit = 18;
    static constexpr int kShoes = 19;
    static constexpr int kClosetKey = 20;
    // Its mice.
    static constexpr int kClosetRoomMouse = 11;
    static constexpr int kPerfumeRoomMouse = 9;

    bool init() override;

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
    void callBackLocationChange(int locationTag) override;
    // The last stage ends in an ending, whose pictures its verdict had
    // decoded ahead: there is no stage-clear scene to prepare.
    void prepareStageEnd() override {}

    // A tap in each place, by the tapped object's tag.
    void __barnItemEvents(int itemTag);
    void __phantomForestItemEvents(int itemTag);
    void __castleOfKingItemEvents(int itemTag);
    void __frogVillageItemEvents(int itemTag);
    void __castleOfWitchItemEvents(int itemTag);

    // What the close-ups report.
    void __callBackLockOpened();
    void __callBackKey();
    void __callBackShoes();
    void __callBackOutfit();

    // The ending from what was found: 0 without both shoes and outfit, 1
    // with them, 2 with the perfume too, 3 when the mayor was also visited.
    void __updateBranch();

    int getStep() const { return _step; }
    int getBranch() const { return _branch; }

protected:
    GamePlayStage07Layer() = default;

private:
    Stage07Step step() const { return static_cast<Stage07Step>(_step); }
    Stage07Branch branch() const { return static_cast<Stage07Branch>(_branch); }
    void setBranch(Stage07Branch branch) { _branch = static_cast<int>(branch); }
    void setSubRoomBackButton(bool visible, const char* caller);
    void openPadlock();
    void openClosetOrTryIt();
    void openPerfumeRoom();
    // The right room's closet as the player left it: shut until the key
    // opened it, then open with what is still inside.
    void showCloset();
    void openClosetKeyRoom();
    void tapBarnEdy();
    void tapMayor();

    bool _nezumi9Known = false;
    bool _nezumi11Known = false;
    bool _moveOn = false;
    bool _lockOpened = false;
    bool _keyTaken = false;
    bool _closetKeyTaken = false;
    bool _closetOpened = false;
    bool _shoesTaken = false;
    bool _outfitTaken = false;
    bool _perfumeTaken = false;
    bool _mayorVisited = false;
    int _branch = 0;
};

}  // namespace GamePlay

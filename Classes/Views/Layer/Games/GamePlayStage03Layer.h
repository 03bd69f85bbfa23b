#pragma once

// Stage 3: errands among four places. It starts in the king's throne room
// and opens the frog village; the pawn's cat, a handle and a toy from the
// Barn, wheat and bread, and the player's own item catch the bird with the
// letter, the princess takes it, and the stage ends back in the Barn. Two
// mice hide here, one in the village and one in the throne room.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage03Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage03Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage03Layer)

    // The stage's items; the bag is in the header from the start.
    static constexpr int kBag = 1;
    static constexpr int kHandle = 5;
    static constexpr int kToy = 6;
    static constexpr int kHelmet = 7;
    static constexpr int kWheat = 8;
    static constexpr int kBread = 9;
    static constexpr int kBird = 10;
    // Its mice.
    static constexpr int kVillageMouse = 3;
    static constexpr int kCastleMouse = 6;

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

    // A tap in each place, by the tapped object's tag.
    void __barnItemEvents(int itemTag);
    void __phantomForestItemEvents(int itemTag);
    void __castleOfKingItemEvents(int itemTag);
    void __frogVillageItemEvents(int itemTag);

    int getStep() const { return _step; }

protected:
    GamePlayStage03Layer() = default;

private:
    // What the script does in steps that take more than a line.
    Stage03Step step() const { return static_cast<Stage03Step>(_step); }
    void openBarnCupboardCloseUp();
    void tapBarnBox();
    void tapBarnSocket();
    // The stall's cupboard as the player left it: open with the handle in
    // once it is fitted, the toy on its floor until taken; in every stall
    // room open, or the one given.
    void showStallCupboard(engine::Node* room = nullptr);
    void tapForestTree();
    void openThroneRoom();
    void tapPawnInCastle();
    bool pawnAway() const;
    bool pawnBareheaded() const;
    void tapMouseInCastle();
    void tapCatInVillage();
    void tapMouseInVillage();
    void tapBaker();
    // The village without the pawn: its "after" look once its mouse is
    // found, its first look before.
    void postVillageWithoutPawn();
    void setSubRoomBackButton(bool visible, const char* caller);

    bool _nezumi3Known = false;
    bool _nezumi6Known = false;
    bool _handleTaken = false;
    bool _handleSet = false;
    bool _toyTaken = false;
    bool _item9Given = false;
    bool _panSet = false;
    bool _catShown = false;
    bool _pawnShown = false;
    bool _birdCaught = false;
};

}  // namespace GamePlay

#pragma once

// Stage 4: the mayor's letter. It starts in the king's castle; the frog
// village's mayor gives a letter for Edy in the Barn, the Barn's puzzle box
// gives a photo and a match, Edy looks at the photo, the match burns three
// papers, and what they hid goes back to the mayor. Mouse 4 hides in the
// village's bakery.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage04Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage04Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage04Layer)

    // The stage's items; item 1 is in the header from the start.
    static constexpr int kLetter = 11;
    static constexpr int kPhoto = 12;
    static constexpr int kMatch = 13;
    static constexpr int kMap = 14;
    static constexpr int kVillageMouse = 4;

    bool init() override;

    void callBackOnEnterFinish() override;
    void callBackFadeOutLayer() override {}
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

    // A tap in each place, by the tapped object's tag.
    void __barnItemEvents(int itemTag);
    void __phantomForestItemEvents(int itemTag);
    void __castleOfKingItemEvents(int itemTag);
    void __frogVillageItemEvents(int itemTag);

    // The puzzle box's reports.
    void __callBackPhoto();
    void __callBackMatch();
    void __callBackGimmick();

    int getStep() const { return _step; }
    int getPaperCount() const { return _paperCount; }

protected:
    GamePlayStage04Layer() = default;

private:
    Stage04Step step() const { return static_cast<Stage04Step>(_step); }
    void openBarnStall();
    void tapEdy();
    void openPapersCloseUp();
    void openPuzzleBox();
    void tapPapers();
    void tapMayor();

    bool _nezumi4Known = false;
    bool _photoTaken = false;
    bool _matchTaken = false;
    bool _boxOpened = false;
    int _paperCount = 0;
};

}  // namespace GamePlay

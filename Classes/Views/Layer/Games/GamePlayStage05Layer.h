#pragma once

// Stage 5: the way into the witch's castle. It starts in the phantom
// forest: Ziru opens the hollow tree, whose carving tells where the things
// on the four stumps of the deep forest must stand; set right, they open a
// path to the witch's castle. There the Barn's ladder and the match light
// two candles, and the levers and the picture matching each bring out a
// snake; with both snakes out the stage ends. One mouse hides in the
// forest.

#include <array>

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage05Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage05Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage05Layer)

    // The stage's items: the bag and the match are in the header from the
    // start; the ladder comes from the Barn.
    static constexpr int kBag = 1;
    static constexpr int kMatch = 13;
    static constexpr int kLadder = 15;
    static constexpr int kForestMouse = 7;
    static constexpr int kStumps = 4;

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
    void callBackLocationChange(int) override {}

    // A tap in each place, by the tapped object's tag.
    void __barnItemEvents(int itemTag);
    void __phantomForestItemEvents(int itemTag);
    void __castleOfKingItemEvents(int itemTag);
    void __frogVillageItemEvents(int itemTag);
    void __castleOfWitchItemEvents(int itemTag);

    // A stump's close-up tells where its thing stands now (1 to 4).
    void __callBackItemCount(int closeUpNumber, int position);
    // The levers / the picture matching are solved.
    void __callBackTopSnake();
    void __callBackBottomSnake();

    int getStep() const { return _step; }
    int getStumpPosition(int closeUpNumber) const { return _positions.at(closeUpNumber - 1); }
    bool isGimmickOpened() const { return _gimmickOpened; }

protected:
    GamePlayStage05Layer();

private:
    // One side of the witch's hall: where the ladder can stand under a
    // candle. The notifications' names end in the side's letter.
    struct Side {
        bool ladder = false;
        bool candle = false;
        char letter = 'L';
    };

    Stage05Step step() const { return static_cast<Stage05Step>(_step); }
    // The stumps' things are compared with the carving as a close-up closes.
    void checkStumps();
    void openStumpCloseUp(int closeUpNumber);
    void openDeepForest();
    void openHollowTree();
    void leaveForWitchCastle();
    void tapZiru();
    void tapMouse();
    void tapUnderCandle(Side& side);
    void tapLadder(Side& side);
    void snakeOut(bool& solved, bool otherSolved, const char* firstName, const char* secondName);
    void setSubRoomBackButton(bool visible, const char* caller);
    // The deep forest shows each stump's thing on its top, at the corner
    // the player turned it to.
    void showStumpThings();

    bool _nezumi7Known = false;
    bool _ladderGiven = false;
    bool _closeUpSeen = false;
    bool _uroOpened = false;
    bool _gimmickOpened = false;
    std::array<int, kStumps> _positions{1, 1, 1, 1};
    std::array<int, kStumps> _targets{};
    bool _topSnake = false;
    bool _bottomSnake = false;
    Side _left{false, false, 'L'};
    Side _right{false, false, 'R'};
};

}  // namespace GamePlay

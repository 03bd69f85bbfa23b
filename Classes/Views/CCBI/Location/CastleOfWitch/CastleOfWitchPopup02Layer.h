#pragma once

// The witch's picture matching of stage 5: sixteen frames, each showing one
// of four pictures ("a" to "d"). A tap on a frame shows its next picture
// ("d" wraps to "a"); when every frame shows "c" the gimmick is solved:
// taps stop and the back button goes, and half a second later the owner is
// told and the close-up closes.
//
// The pictures always start from the same table; the owner shows a solved
// puzzle with setSolved and setMatchedPictures.

#include <array>

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Location/PuzzlePopup.h"

namespace CastleOfWitch {

using CCBCOWPuzzle = common::CCBPuzzle<"CCBCOWPuzzle">;
using CCBCOWPuzzleLoader = common::SceneFileRootLoader<CCBCOWPuzzle, engine::scenefile::LayerLoader>;

class CastleOfWitchPopup02Layer : public common::PuzzlePopup {
public:
    static constexpr int kPriority = -130;
    static constexpr int kFirstTileTag = 101;
    static constexpr int kPictures = 4;
    // The picture every frame must show.
    static constexpr int kMatchedPicture = 3;
    // The picture (1 to 4) of frames 1 to 16 when the close-up opens.
    static constexpr std::array<int, 16> kStartPictures{1, 3, 4, 2, 4, 3, 1, 3, 2, 2, 4, 1, 4, 1, 1, 4};

    static CastleOfWitchPopup02Layer* create();

    template <class T, class Owner>
    void setCallBackGimmick(T* target, void (Owner::*handler)()) {
        _gimmick = common::Handler<>(target, handler);
    }
    void setSolved(bool solved) { _solved = solved; }
    // Shows the matching picture in every frame; the table is left as it is.
    void setMatchedPictures();

    void __itemEvents(engine::Ref* sender) override;
    // Tells the owner, then closes.
    void __callBackGimmick();

    int pictureOf(int tile) const;
    bool isSolved() const { return _solved; }

protected:
    CastleOfWitchPopup02Layer();

    engine::scenefile::NodeLoader* rootLoader() const override { return CCBCOWPuzzleLoader::loader(); }
    void showPiece(int tile) override { __setPicture(tile, pictureOf(tile)); }

private:
    void __setPicture(int tile, int picture);
    int matchedTiles() const;

    common::Handler<> _gimmick;
    bool _solved = false;
    std::array<int, 16> _pictures = kStartPictures;
};

}  // namespace CastleOfWitch

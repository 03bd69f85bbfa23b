#pragma once

// The Barn's box of stage 4, whose lid is a picture cut into sixteen
// pieces, each turned by some quarter turns. A tap turns a piece a quarter
// on; once all stand upright the box opens ("OpenBox") and the owner is
// told. Inside lie a photo and a match, each taken once, each reported.
//
// The turns always start from the same table; a script that opens the box
// again restores what was done before with the state timelines below,
// which also set what they show (so a restored box goes on from there).

#include <array>

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Location/PuzzlePopup.h"

namespace Barn {

using CCBBarnBox = common::CCBPuzzle<"CCBBarnBox">;
using CCBBarnBoxLoader = common::SceneFileRootLoader<CCBBarnBox, engine::scenefile::LayerLoader>;

class BarnSubPopup03Layer : public common::PuzzlePopup {
public:
    static constexpr int kPriority = -134;
    static constexpr int kPhotoTag = 100;
    static constexpr int kMatchTag = 99;
    static constexpr int kFirstPieceTag = 101;
    // Quarter turns of pieces 1 to 16 when the box is opened; 0 is upright.
    static constexpr std::array<int, 16> kStartTurns{2, 1, 2, 3, 1, 1, 2, 3, 3, 1, 2, 3, 2, 1, 2, 3};

    static BarnSubPopup03Layer* create();

    template <class T, class Owner>
    void setCallBackPhoto(T* target, void (Owner::*handler)()) {
        _photo = common::Handler<>(target, handler);
    }
    template <class T, class Owner>
    void setCallBackMatch(T* target, void (Owner::*handler)()) {
        _match = common::Handler<>(target, handler);
    }
    template <class T, class Owner>
    void setCallBackGimmick(T* target, void (Owner::*handler)()) {
        _gimmick = common::Handler<>(target, handler);
    }

    // State timelines for the owner: the box open with the match taken,
    // the photo taken, nothing taken, both taken.
    void __callGetMatchTimeline();
    void __callGetPhotoTimeline();
    void __callOpenBoxAfterTimeline();
    void __callAfterTimeline();

    void __itemEvents(engine::Ref* sender) override;

    int turnsOf(int piece) const;
    bool isSolved() const { return _solved; }

protected:
    BarnSubPopup03Layer();

    engine::scenefile::NodeLoader* rootLoader() const override { return CCBBarnBoxLoader::loader(); }
    // The piece turned by its quarter turns.
    void showPiece(int piece) override;

private:
    void takePhoto();
    void takeMatch();
    void turnPiece(int piece);
    int uprightPieces() const;

    common::Handler<> _photo;
    common::Handler<> _match;
    common::Handler<> _gimmick;
    bool _photoTaken = false;
    bool _matchTaken = false;
    bool _solved = false;
    std::array<int, 16> _turns = kStartTurns;
};

}  // namespace Barn

/*
 * Runs a picture puzzle on a lid and the taking of two things behind it. Each tap goes through
 * __itemEvents, which tries the photo, then the match, then a piece. A piece tap stores the new
 * turn, redraws the piece and counts the upright ones; when all are upright the lid opens and the
 * owner is called. The three flags decide which taps still count, and the restorers set them
 * together with the picture.
 */
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopup03Layer.h"

#include "Classes/Common/Autoreleased.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/sprites/Sprite.h"

namespace Barn {

namespace {
constexpr const char* kFile = "CCB/Games/Location/Barn/sub001Stage04Popup03.ccbi";
constexpr int kQuarters = 4;
}  // namespace

BarnSubPopup03Layer::BarnSubPopup03Layer() : PuzzlePopup("BarnSubPopup03Layer", kFile) {}

BarnSubPopup03Layer* BarnSubPopup03Layer::create() {
    auto* box = new BarnSubPopup03Layer();
    return common::autoreleasedIf(box, box->init(kPriority));
}

int BarnSubPopup03Layer::turnsOf(int piece) const {
    if (piece < 1 || piece > common::CCBPuzzlePieces::kPieces) return 0;
    return _turns[static_cast<std::size_t>(piece - 1)];
}

void BarnSubPopup03Layer::showPiece(int piece) {
    engine::Sprite* sprite = this->piece(piece);
    if (sprite == nullptr) {
        engine::logError("BarnSubPopup03Layer: piece %d is missing from the file", piece);
        return;
    }
    // The angle is set from the stored turns, not added to the old one, so drawing a piece again
    // does no harm; 3 turns give 270 degrees.
    sprite->setRotation(static_cast<float>(turnsOf(piece) * 90));
}

// The restorers mark what they show, so that a later tap on what is left
// ends in the picture with both things gone rather than bringing the other
// one back.
void BarnSubPopup03Layer::__callGetMatchTimeline() {
    _solved = _matchTaken = true;
    runTimeline("GetMatch");
}

void BarnSubPopup03Layer::__callGetPhotoTimeline() {
    _solved = _photoTaken = true;
    runTimeline("GetPhoto");
}

void BarnSubPopup03Layer::__callOpenBoxAfterTimeline() {
    _solved = true;
    runTimeline("OpenBoxAfter");
}

void BarnSubPopup03Layer::__callAfterTimeline() {
    _solved = _photoTaken = _matchTaken = true;
    runTimeline("AfterTimeline");
}

void BarnSubPopup03Layer::__itemEvents(engine::Ref* sender) {
    if (!isTouchEnabled()) return;
    const int tag = common::senderTag(sender);
    engine::log("BarnSubPopup03Layer::__itemEvents tag[%d]", tag);
    // The owner may close the box in its answer.
    const engine::RefPtr keep(this);
    if (tag == kPhotoTag && !_photoTaken) {
        takePhoto();
        return;
    }
    if (tag == kMatchTag && !_matchTaken) {
        takeMatch();
        return;
    }
    // The photo and match are checked above this line, so they can still be taken once the lid's
    // pieces no longer turn.
    if (_solved) return;
    // Tags 101 to 116 become pieces 1 to 16. Tags 99 and 100, left over when a thing is already
    // taken, give -1 and 0 and are refused below.
    const int piece = tag - kFirstPieceTag + 1;
    if (piece < 1 || piece > common::CCBPuzzlePieces::kPieces) return;
    turnPiece(piece);
}

void BarnSubPopup03Layer::takePhoto() {
    _photoTaken = true;
    runTimeline("GetPhoto");
    // With the match already gone, the timeline for both taken follows at once, so the picture
    // does not end with the match back in place.
    if (_matchTaken) runTimeline("AfterTimeline");
    _photo.callOrLog("__callBackPhoto:: non _handler");
}

void BarnSubPopup03Layer::takeMatch() {
    _matchTaken = true;
    runTimeline(_photoTaken ? "AfterTimeline" : "GetMatch");
    _match.callOrLog("__callBackMatch:: non _handler");
}

void BarnSubPopup03Layer::turnPiece(int piece) {
    Sounds::playSE("Sounds/SE/pazuru.mp3");
    int& turns = _turns[static_cast<std::size_t>(piece - 1)];
    // Pieces turn one way only: one that starts at 1 passes 2 and 3 before it is upright, one that
    // starts at 3 needs a single tap.
    turns = (turns + 1) % kQuarters;
    showPiece(piece);

    const int upright = uprightPieces();
    engine::log("BarnSubPopup03Layer::__itemEvents : default Tag flagCnt:%d", upright);
    if (upright != common::CCBPuzzlePieces::kPieces || _solved) return;
    _solved = true;
    // __itemEvents drops taps while touch is off, so the photo and match cannot be taken until it
    // is enabled again.
    setTouchEnabled(false);
    runTimeline("OpenBox");
    _gimmick.callOrLog("__callBackGimmick:: non _handler");
}

// Counts afresh after each turn, since a further tap takes an upright piece out of place. The
// start table holds no 0, so the count begins at none.
int BarnSubPopup03Layer::uprightPieces() const {
    int upright = 0;
    for (int turns : _turns) {
        engine::log("BarnSubPopup03Layer::__itemEvents : default Tag Flag:[ %d ]", turns);
        if (turns == 0) ++upright;
    }
    return upright;
}

}  // namespace Barn

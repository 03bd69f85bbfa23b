/*
 * Turns pictures in a grid of frames until all of them show the same one. The table of current
 * pictures is the truth: a tap advances one entry, redraws that frame from it and recounts the
 * whole table. When the count is full, input is locked and a delayed action reports to the owner
 * and hides the close-up. For a puzzle solved earlier, the owner sets the solved flag and has the
 * matching picture drawn without touching the table.
 */
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchPopup02Layer.h"

#include <string>

#include "Classes/Common/Autoreleased.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace CastleOfWitch {

namespace {
constexpr const char* kFile = "CCB/Games/Location/CastleOfWitch/mainPopup01.ccbi";
constexpr const char* kPictureSheet = "Plists/Games/Location/CastleOfWitch/CastleOfWitch06.plist";
constexpr const char* kPictureLetters[] = {"a", "b", "c", "d"};
constexpr float kReportDelay = 0.5f;
}  // namespace

CastleOfWitchPopup02Layer::CastleOfWitchPopup02Layer() : PuzzlePopup("CastleOfWitchPopup02Layer", kFile) {}

CastleOfWitchPopup02Layer* CastleOfWitchPopup02Layer::create() {
    auto* closeUp = new CastleOfWitchPopup02Layer();
    return common::autoreleasedIf(closeUp, closeUp->init(kPriority));
}

// Frames count from 1. A frame out of range gives 0, which __setPicture rejects, so showPiece
// draws nothing for it.
int CastleOfWitchPopup02Layer::pictureOf(int tile) const {
    if (tile < 1 || tile > common::CCBPuzzlePieces::kPieces) return 0;
    return _pictures[static_cast<std::size_t>(tile - 1)];
}

// Use this together with setSolved(true). The table still holds the start pictures, so a tap on
// frame 1 would otherwise go on from 1 and show "b" instead of "d".
void CastleOfWitchPopup02Layer::setMatchedPictures() {
    for (int tile = 1; tile <= common::CCBPuzzlePieces::kPieces; ++tile) __setPicture(tile, kMatchedPicture);
}

// Picture 4 on frame 5 becomes "picturematching_d_5.png". The range check comes first because the
// picture number indexes the letters.
void CastleOfWitchPopup02Layer::__setPicture(int tile, int picture) {
    if (tile < 1 || tile > common::CCBPuzzlePieces::kPieces || picture < 1 || picture > kPictures) return;
    const std::string frame = engine::formatString("picturematching_%s_%d.png", kPictureLetters[picture - 1], tile);
    engine::log("objectString.c_str() [%s]", frame.c_str());
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kPictureSheet);
    common::setImageFrame(piece(tile), frame, "CastleOfWitchPopup02Layer::__changePicture");
}

void CastleOfWitchPopup02Layer::__itemEvents(engine::Ref* sender) {
    if (!isTouchEnabled()) return;
    const int tag = common::senderTag(sender);
    engine::log("CastleOfWitchPopup02Layer::__itemEvents tag[%d]", tag);
    // setSolved leaves touch enabled, so this test is what stops taps on a restored puzzle.
    if (_solved) return;
    // Tag 101 is frame 1, and tag 116 is frame 16.
    const int tile = tag - kFirstTileTag + 1;
    // Only the frames' buttons turn pictures; anything else the file may
    // hold is ignored before it sounds or changes anything.
    if (tile < 1 || tile > common::CCBPuzzlePieces::kPieces) {
        engine::log("CastleOfWitchPopup02Layer::__itemEvents : tag[%d] is no frame; ignored", tag);
        return;
    }
    Sounds::playSE("Sounds/SE/pazuru.mp3");
    // A reference, so that the new picture is stored in the table before it is drawn and counted.
    int& picture = _pictures[static_cast<std::size_t>(tile - 1)];
    picture = picture < kPictures ? picture + 1 : 1;
    __setPicture(tile, picture);

    // The start table already holds three matching frames (2, 6 and 8), and a match is lost again
    // when its frame is tapped.
    const int matched = matchedTiles();
    engine::log("CastleOfWitchPopup02Layer::__itemEvents : default Tag flagCnt:%d", matched);
    if (matched != common::CCBPuzzlePieces::kPieces) return;
    engine::log("CastleOfWitchPopup02Layer::__itemEvents : gimmick open");
    _solved = true;
    setTouchEnabled(false);
    // Closed by hand during the wait, the close-up would take the report
    // with it and the matched pictures would count for nothing.
    __setArrowVisible(false);
    runAction(engine::Sequence::create(engine::DelayTime::create(kReportDelay),
                                       engine::CallFunc::create([this] { __callBackGimmick(); }), nullptr));
}

int CastleOfWitchPopup02Layer::matchedTiles() const {
    int matched = 0;
    for (int picture : _pictures) {
        engine::log("CastleOfWitchPopup02Layer::__itemEvents : default Tag Flag:[ %d ]", picture);
        if (picture == kMatchedPicture) ++matched;
    }
    return matched;
}

void CastleOfWitchPopup02Layer::__callBackGimmick() {
    // Holds the close-up through the owner's answer, as hide still runs on it afterwards.
    const engine::RefPtr keep(this);
    _gimmick.callOrLog("__callBackGimmick:: non _handler");
    hide();
}

}  // namespace CastleOfWitch

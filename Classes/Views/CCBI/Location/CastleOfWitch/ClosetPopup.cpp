/*
 * Shows a closet whose door and two items are tapped by tag, and picks the timeline that fits what
 * has been taken. Two flags hold that state. The owner sets them through a restorer on opening,
 * and later taps set them by taking an item, which also calls that item's handler.
 */
#include "Classes/Views/CCBI/Location/CastleOfWitch/ClosetPopup.h"

#include "Classes/Common/Autoreleased.h"
#include "Classes/Common/SenderTag.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"

namespace CastleOfWitch {

namespace {
constexpr const char* kFile = "CCB/Games/Location/CastleOfWitch/sub003Popup01.ccbi";
}

ClosetPopup* ClosetPopup::create(int priority) {
    auto* closet = new ClosetPopup();
    return common::autoreleasedIf(closet, closet->init(priority));
}

bool ClosetPopup::initAsDetail() {
    engine::logTrace("ClosetPopup::initAsDetail");
    return readNodeGraphFromFile(kFile, &ClosetPopup::__callBackEvents, &ClosetPopup::__callBackAnime);
}

void ClosetPopup::__callBackAnime(engine::Node*) {}

// "TapDoor" opens the door on both things; "TapDoorAfter" is the open
// closet with both gone, the picture that taking the second thing ends in.
const char* ClosetPopup::doorTimeline(bool shoesTaken, bool outfitTaken) {
    // The case with both taken must come first, or the shoes test would catch it.
    if (shoesTaken && outfitTaken) return "TapDoorAfter";
    if (shoesTaken) return "TapDoorGetShoes";
    if (outfitTaken) return "TapDoorGetOutfit";
    return "TapDoor";
}

// Leaves both flags alone, so it suits a closet from which nothing has been taken.
void ClosetPopup::__callTapDoorTimeline() { runTimeline("TapDoor"); }

// Restoring sets the flag without calling the handler, so the owner isn't told of the same item
// twice.
void ClosetPopup::restoreGetShoes() {
    _shoesTaken = true;
    runTimeline("TapDoorGetShoesAfter");
}

void ClosetPopup::restoreGetOutfit() {
    _outfitTaken = true;
    runTimeline("TapDoorGetOutfitAfter");
}

void ClosetPopup::restoreGetBoth() {
    _shoesTaken = _outfitTaken = true;
    runTimeline("TapDoorAfter");
}

void ClosetPopup::__callBackEvents(engine::Ref* sender) {
    engine::logTrace("ClosetPopup::__callBackEvents");
    // The owner may close the closet in its answer.
    const engine::RefPtr keep(this);
    switch (common::senderTag(sender)) {
        case kShoesTag:
            if (!_shoesTaken) takeShoes();
            break;
        case kOutfitTag:
            if (!_outfitTaken) takeOutfit();
            break;
        case kDoorTag: runTimeline(doorTimeline(_shoesTaken, _outfitTaken)); break;
        default: break;
    }
}

// The flag is set before the handler runs, so a repeated tap can't report the shoes again. With
// the outfit already gone "AfterTimeline" plays, otherwise "TapDoorGetShoes".
void ClosetPopup::takeShoes() {
    _shoesTaken = true;
    runTimeline(_outfitTaken ? "AfterTimeline" : "TapDoorGetShoes");
    _shoes.callOrLog("__callBackShoes:: non _handler");
}

void ClosetPopup::takeOutfit() {
    _outfitTaken = true;
    runTimeline(_shoesTaken ? "AfterTimeline" : "TapDoorGetOutfit");
    _outfit.callOrLog("__callBackOutfit:: non _handler");
}

}  // namespace CastleOfWitch

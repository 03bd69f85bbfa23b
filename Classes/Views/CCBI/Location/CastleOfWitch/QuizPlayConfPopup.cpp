/*
 * Builds the confirmation box over its veil, plays its opening when shown and routes the taps of
 * its buttons through one handler. A failed read fails init, which is why show can use the box
 * without a check.
 */
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizPlayConfPopup.h"

#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"

namespace CastleOfWitch {

namespace {
constexpr const char* kBoxFile = "CCB/Games/Location/CastleOfWitch/sub001Popup01.ccbi";
}  // namespace

bool QuizPlayConfPopup::init() {
    if (!initFullScreen(kTouchPriority)) return false;
    _box = readCastleFile<CCBCOWLever>(kBoxFile, "itemNode", "QuizPlayConfPopup::init");
    if (_box == nullptr) return false;
    _box->setMenuSelector(this, &QuizPlayConfPopup::__itemEvents);
    addBoxOnGreyVeil(_box);
    return true;
}

void QuizPlayConfPopup::show() {
    engine::logTrace("QuizPlayConfPopup::show");
    _box->runTimeline("showBox");
    PopupBase::show();
}

void QuizPlayConfPopup::__itemEvents(engine::Ref* sender) {
    // The owner's answer may take the box away; it still closes itself.
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    if (common::senderTag(sender) == kAcceptTag && _play) _play(sender);
    // The accept handler has run by now and may have removed the pop-up, so it hides only while it
    // still has a parent.
    if (getParent() != nullptr) hide();
}

}  // namespace CastleOfWitch

#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizPlayConfPopup.h"

#include "Classes/Common/RetainGuard.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Log.h"

namespace CastleOfWitch {

namespace {
constexpr const char* kBoxFile = "CCB/Games/Location/CastleOfWitch/sub001Popup01.ccbi";
// The box hangs from just under the top of the window.
constexpr float kBoxDrop = 100;
constexpr float kBoxAnchorY = 1.01f;
}  // namespace

bool QuizPlayConfPopup::init() {
    if (!initFullScreen(kTouchPriority)) return false;
    engine::LayerColor* veil = addGreyVeil();
    _box = readCastleFile<CCBCOWLever>(kBoxFile, "itemNode", "QuizPlayConfPopup::init");
    if (_box == nullptr) return false;
    _box->setMenuSelector(this, &QuizPlayConfPopup::__itemEvents);
    veil->addChild(_box);
    _box->setAnchorPoint(engine::Vec2(0, kBoxAnchorY));
    _box->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height - kBoxDrop));
    return true;
}

void QuizPlayConfPopup::show() {
    engine::log("QuizPlayConfPopup::show");
    _box->runTimeline("showBox");
    PopupBase::show();
}

void QuizPlayConfPopup::__itemEvents(engine::Ref* sender) {
    // The owner's answer may take the box away; it still closes itself.
    common::RetainGuard keep(this);
    Sounds::playSEButton();
    if (common::senderTag(sender) == kAcceptTag && _play) _play(sender);
    if (getParent() != nullptr) hide();
}

}  // namespace CastleOfWitch

/*
 * Runs a padlocked close-up from one tap handler, which sorts taps by tag into the key, the lock
 * picture and the dials. A dial tap stores the new digit, redraws it and compares all the dials
 * with the combination. A full match marks the lock open, plays the opening timeline and calls the
 * gimmick handler. A tap on the key stops further taps, calls the key handler and hides the
 * close-up. Both handlers come from the owner and must be set before the taps they answer.
 */
#include "Classes/Views/CCBI/Location/Barn/BarnKeyBox.h"

#include <string>

#include "Classes/Common/Autoreleased.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "GameAnswers.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace Barn {

namespace {
constexpr const char* kFile = "CCB/Games/Location/Barn/sub001Stage07Popup02.ccbi";
constexpr const char* kDigitSheet = "Plists/Games/Location/Barn/BarnStage0702.plist";
constexpr int kDigits = 10;
// The same numbers the Barn's clues show.
constexpr const auto& kCombination = answers::barnPadlockCombination;
// turnDial indexes the combination with the positions of _digits, so a shorter one would be read
// past its end.
static_assert(kCombination.size() == BarnKeyBox::kDials);
}  // namespace

BarnKeyBox* BarnKeyBox::create(int priority) {
    auto* box = new BarnKeyBox();
    return common::autoreleasedIf(box, box->init(priority));
}

bool BarnKeyBox::initAsDetail() {
    engine::logTrace("BarnKeyBox::initAsDetail");
    return readNodeGraphFromFile(kFile, &BarnKeyBox::__callBackEvents, &BarnKeyBox::__callBackAnime);
}

void BarnKeyBox::__callBackAnime(engine::Node*) { engine::logTrace("BarnKeyBox::__callBackAnime"); }

// The restorers mark the lock open, so that the dials, hidden by the
// picture, could not open it a second time.
void BarnKeyBox::__callOpenKeyLockAfterTimeline() {
    _opened = true;
    runTimeline("OpenKeyLockAfter");
}

void BarnKeyBox::__callAfterTimeline() {
    _opened = true;
    runTimeline("AfterTimeline");
}

int BarnKeyBox::digitOf(int dial) const {
    // A dial outside 1 to 4 reads as 0, the same as a dial not yet turned.
    if (dial < 1 || dial > kDials) return 0;
    return _digits[static_cast<std::size_t>(dial - 1)];
}

void BarnKeyBox::__callBackEvents(engine::Ref* sender) {
    if (!_itemsEnabled) return;
    const int tag = common::senderTag(sender);
    engine::logTrace("BarnKeyBox::__callBackEvents");
    engine::log("BarnKeyBox::__itemEvents tag[%d]", tag);
    if (tag == kKeyTag) {
        // Cleared before the owner is called, so that a second tap cannot report the key again.
        _itemsEnabled = false;
        // The owner's answer and the close both drop references to the box.
        const engine::RefPtr keep(this);
        _key.callOrLog("__callBackKey:: non _handler");
        hide();
        return;
    }
    if (tag == kLockTag) {
        runTimeline("UpKeyLock");
        return;
    }
    // Tags 41 to 44 become dials 1 to 4: tag 43 gives 43 - 41 + 1 = 3. Other tags fall outside the
    // range and are ignored.
    const int dial = tag - kFirstDialTag + 1;
    if (dial >= 1 && dial <= kDials && !_opened) turnDial(dial);
}

void BarnKeyBox::turnDial(int dial) {
    Sounds::playSE("Sounds/SE/dial.mp3");
    int& digit = _digits[static_cast<std::size_t>(dial - 1)];
    digit = (digit + 1) % kDigits;
    // showDigit reads the digit back through digitOf, so the new value must be stored first.
    showDigit(dial);

    int matches = 0;
    for (std::size_t i = 0; i < _digits.size(); ++i) {
        engine::log("BarnKeyBox::__itemEvents : dial %d shows %d, opens at %d", static_cast<int>(i + 1), _digits[i],
                    kCombination[i]);
        if (_digits[i] == kCombination[i]) ++matches;
    }
    engine::log("BarnKeyBox::__itemEvents : default Tag flagCnt:%d", matches);
    if (matches != kDials) return;
    engine::log("BarnKeyBox::__itemEvents : gimmick open");
    // From here on __callBackEvents turns no dial, so the gimmick is not reported twice by further
    // taps.
    _opened = true;
    runTimeline("OpenKeyLock");
    const engine::RefPtr keep(this);
    _gimmick.callOrLog("__callBackGimmick:: non _handler");
}

engine::Sprite* BarnKeyBox::dialSprite(int dial) const {
    const common::CCBPopupDetails* root = getPopupDetails();
    if (root == nullptr) return nullptr;
    // The index is unchecked: callers must pass a dial from 1 to 4, as turnDial does.
    const std::array<engine::Sprite*, kDials> dials{root->numItem01, root->numItem02, root->numItem03, root->numItem04};
    return dials[static_cast<std::size_t>(dial - 1)];
}

void BarnKeyBox::showDigit(int dial) {
    const std::string frame = engine::formatString("naya_nankinzyou_%d.png", digitOf(dial));
    engine::log("objectString.c_str() [%s]", frame.c_str());
    // The sheet is registered before its frame is asked for by name; a dial at 7 asks for
    // "naya_nankinzyou_7.png".
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kDigitSheet);
    common::setImageFrame(dialSprite(dial), frame, "BarnKeyBox::showDigit");
}

}  // namespace Barn

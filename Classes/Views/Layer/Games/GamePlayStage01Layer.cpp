/*
 * Runs stage 1 as a short chain of steps held in the inherited _step. Taps arrive in
 * callBackLayerItems and go to the tap methods, which check the step and the found flags before
 * they act. A talk that should move the stage on sets _talkNext before it is loaded, and
 * textAllLoadEnd acts only on that flag. Handing over both items brings out the mouse, and closing
 * the mouse's profile starts the last talk, after which the fade ends the stage.
 */
#include "Classes/Views/Layer/Games/GamePlayStage01Layer.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Views/CCBI/Common/HelpArrow.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 1;
constexpr int kBag = 1;
constexpr int kQuorvane = 2;
constexpr int kMouse = 1;
constexpr int kHelpArrowTag = 15;
constexpr int kHelpArrowZ = 10;
constexpr int kProfileTag = 31;
}  // namespace

bool GamePlayStage01Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    moveLocation(kLocationBarn, 0);

    // Stage 1 is played inside the room: it is a plain child, never shown as
    // a pop-up, so it has no way out, and the arrows have nowhere to go.
    keepPlayerInPlace();
    if (auto* room = Barn::BarnSub01Layer::create()) {
        room->__setArrowVisible(false);
        room->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
        room->setCallBackAnime(this, &GamePlayLayerCommon::__callBackLayerAnime);
        addChild(room);
    } else {
        logMissingLayer(kSubRoomTag);
    }
    // Starts hidden; callBackLocationChange finds it again by its tag.
    if (auto* arrow = common::HelpArrow::create()) {
        addChild(arrow, kHelpArrowZ, kHelpArrowTag);
        arrow->setVisible(false);
    }
    return true;
}

void GamePlayStage01Layer::onEnter() { GamePlayLayerCommon::onEnter(); }
void GamePlayStage01Layer::onEnterTransitionDidFinish() { GamePlayLayerCommon::onEnterTransitionDidFinish(); }
void GamePlayStage01Layer::onExit() { GamePlayLayerCommon::onExit(); }

void GamePlayStage01Layer::callBackOnEnterFinish() { startScript("GamePlayStage01Layer::callBackOnEnterFinish"); }

void GamePlayStage01Layer::callBackLayerItems(int locationTag, int itemTag) {
    if (locationTag == kLocationBarn) __barnItemEvents(itemTag);
}

void GamePlayStage01Layer::__barnItemEvents(int itemTag) {
    switch (static_cast<Stage01Tag>(itemTag)) {
        case Stage01Tag::Box: tapBox(); break;
        case Stage01Tag::Bag: tapBag(); break;
        // The name is passed only once the quorvane has been taken, so the close-up gets a
        // different argument before and after.
        case Stage01Tag::BoxCloseUp: openBarnBoxCloseUp(_quorvaneTaken ? "GetQuorvaneAfter" : nullptr); break;
        case Stage01Tag::Ziru: tapCharacter(); break;
        case Stage01Tag::Mouse: tapMouse(); break;
        default: break;
    }
}

void GamePlayStage01Layer::tapBox() {
    // A tap for which this returns true is used up by the lid; the quorvane needs a tap for which
    // it returns false.
    if (openBarnBoxLid()) return;
    if (!_quorvaneTaken) {
        _quorvaneTaken = true;
        common::GameEvents::postNotification("S01BarnGetQuorvane");
        addKeyItemWithText(kQuorvane, getStageTextFileName(), "BarnGetItem01");
    }
}

void GamePlayStage01Layer::tapBag() {
    if (_bagTaken) return;
    _bagTaken = true;
    common::GameEvents::postNotification("S01BarnGetBagTimeline");
    addKeyItemWithText(kBag, getStageTextFileName(), "BarnGetItem02");
}

// Bag and quorvane may be found in either order, but both are needed. With one missing, a hint
// talk is loaded without _talkNext, so its end does not move the stage on.
void GamePlayStage01Layer::tapCharacter() {
    if (step() != Stage01Step::Start) return;
    if (_bagTaken && _quorvaneTaken) {
        common::GameEvents::postNotification("S01BarnAfterTimeline");
        removeKeyItem(kBag);
        removeKeyItem(kQuorvane);
        setStep(Stage01Step::ZiruGotThings);
        // Must be set before the talk is loaded, since textAllLoadEnd ignores an end without it.
        _talkNext = true;
        loadStageText("t002");
    } else {
        loadStageText("BarnZiru01");
    }
}

void GamePlayStage01Layer::tapMouse() {
    if (step() != Stage01Step::ZiruGotThings || _nezumiFound) return;
    _nezumiFound = true;
    // The step has to change before the profile opens: __callBackNezumiClose acts only at
    // MouseFound.
    setStep(Stage01Step::MouseFound);
    _talkNext = true;
    // The first mouse is told of in the stage's own words, under the talks.
    showNezumiProfile(kMouse, getStageTextFileName(), "BarnGetNezumi01", kProfileTag,
                      common::NodeHandler(this, &GamePlayStage01Layer::__callBackNezumiClose));
    common::GameEvents::postNotification("S01BarnAfterTimeline");
    common::DataManager::getInstance()->setCollectionFlag(kMouse, true);
}

void GamePlayStage01Layer::__callBackNezumiClose(engine::Node*) {
    // Moving on to Farewell below makes a repeated close do nothing.
    if (step() != Stage01Step::MouseFound) return;
    setStep(Stage01Step::Farewell);
    _talkNext = true;
    _stageEnd = true;
    loadStageText("t003");
}

// Clears _talkNext first, so one talk moves the stage on once. After t002 the step is
// ZiruGotThings and the mouse's timeline is posted; after t003 _stageEnd is set and the fade
// begins.
void GamePlayStage01Layer::textAllLoadEnd() {
    if (!_talkNext) return;
    _talkNext = false;
    _firstTalk = false;
    if (step() == Stage01Step::ZiruGotThings) common::GameEvents::postNotification("S01BarnMouseTimeline");
    if (_stageEnd) fadeInLayer();
}

// The covered screen has two uses: at the end the open flag is stored before the stage is left,
// otherwise the cover is simply lifted again.
void GamePlayStage01Layer::callBackFadeInLayer() {
    if (_stageEnd) {
        common::DataManager::getInstance()->setOpenStageFlag(kStage, true);
        __endStage();
    } else {
        fadeOutLayer();
    }
}

void GamePlayStage01Layer::callBackItemsClose(int) {
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage01Layer::callBackLocationChange(int) {
    if (auto* arrow = getChildByTag(kHelpArrowTag)) arrow->setVisible(false);
}

}  // namespace GamePlay

/*
 * Drives stage 2 as a chain of steps moved on by talks, fades and taps. When a talk marked with
 * _talkNext ends, textAllLoadEnd may raise the cover; callBackFadeInLayer then swaps layers behind
 * it, and callBackFadeOutLayer starts the next talk. That cycle carries the opening from the Barn
 * to the flashback and back, and later runs from the castle gate to the farewell. Between the two,
 * taps are sorted by location: the carrot from the Barn draws out the rabbit in the forest, and
 * the rabbit opens the way to the castle.
 */
#include "Classes/Views/Layer/Games/GamePlayStage02Layer.h"

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/GameRandom.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubAccelerometerLayer.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/Location/FrogVillage/sFrogVillageLayer.h"
#include "Classes/Views/Layer/Games/Location/PhantomForest/sPhantomForestLayer.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 2;

// Items: the bag is in the header from the start.
constexpr int kBag = 1;
constexpr int kCarrot = 3;
constexpr int kRabbit = 4;
constexpr int kBarnMouse = 2;
constexpr int kCastleMouse = 5;

// Used as both z order and tag for the cart and the hollow tree.
constexpr int kCloseUpZAndTag = 11;
constexpr int kCloseUpPriority = -132;
constexpr int kBurrowPriority = -130;
constexpr const char* kCartFile = "CCB/Games/Location/Barn/sub001Stage02Popup02.ccbi";
}  // namespace

bool GamePlayStage02Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    setLocationLayer(kLocationBarn, 0, false);

    // The Barn's room as the backdrop of the opening talk: without handlers
    // it ignores taps until the script opens it properly.
    if (auto* backdrop = Barn::BarnSub01Layer::create()) {
        backdrop->__setArrowVisible(false);
        addChild(backdrop, kSubRoomZ, kSubRoomTag);
        backdrop->show();
    } else {
        logMissingLayer(kSubRoomTag);
    }
    // Room name and touch stay off through the opening; textAllLoadEnd turns them on again when
    // the BackInBarn talk ends.
    setRoomNameVisible(false);
    setArrowVisible(false);
    setTouchFlag(false);

    auto* data = common::DataManager::getInstance();
    // Read once here. findNezumi hands these on by reference, together with the mouse's number.
    _nezumi2Known = data->getCollectionFlag(kBarnMouse);
    _nezumi5Known = data->getCollectionFlag(kCastleMouse);
    return true;
}

void GamePlayStage02Layer::onEnter() { GamePlayLayerCommon::onEnter(); }
void GamePlayStage02Layer::onEnterTransitionDidFinish() { GamePlayLayerCommon::onEnterTransitionDidFinish(); }
void GamePlayStage02Layer::onExit() { GamePlayLayerCommon::onExit(); }

// Puts up the notice for the forest first; the opening talk waits for its end, which is reported
// as an animation carrying kNewLocationTag.
void GamePlayStage02Layer::callBackOnEnterFinish() {
    engine::logTrace("GamePlayStage02Layer::callBackOnEnterFinish");
    auto* notice = common::NewLocationLayer::create(kLocationPhantomForest);
    if (notice == nullptr) {
        // Without the notice nothing would ever start the stage.
        logMissingLayer(kNewLocationTag);
        // Makes the same call the notice's end would lead to, with the tag that callBackLayerAnime
        // waits for.
        callBackLayerAnime(_locationTag, kNewLocationTag);
        return;
    }
    addChild(notice, kNewLocationTag, kNewLocationTag);
    notice->setCallBackEnd(this, &GamePlayLayerCommon::__callBackLayerAnime);
}

void GamePlayStage02Layer::callBackLayerAnime(int, int tag) {
    // Lets the stage start once only: after setStep below the step is no longer BeforeStart, so
    // later animations pass without effect.
    if (step() != Stage02Step::BeforeStart || tag != kNewLocationTag) return;
    Sounds::playBgmCurrent();
    Sounds::setBgmVolumeFull();
    setStep(Stage02Step::Start);
    _firstTalk = true;
    _talkNext = true;
    loadStageText("t001-1");
}

// Decides what the end of a talk means. Talks loaded without _talkNext, such as Edy's chatter, go
// to the last branch; the others are told apart by flags first and then by step. RabbitTracked has
// no branch, so its talk just ends.
void GamePlayStage02Layer::textAllLoadEnd() {
    if (_talkNext) {
        _talkNext = false;
        // Has to be asked before the steps: the first talk runs at step Start, which has no branch
        // of its own below.
        if (_firstTalk) {
            _firstTalk = false;
            fadeInLayer();
        } else if (_stageEnd) {
            fadeInLayer();
        } else if (step() == Stage02Step::Flashback || step() == Stage02Step::AtCastleGate) {
            fadeInLayer();
        } else if (step() == Stage02Step::BackInBarn) {
            // The opening is over and the player takes control. The room looked up here is the one
            // swapBehindCover opened after the flashback.
            setRoomNameVisible(true);
            if (auto* room =
                    common::childOfClass<common::subLayer>(this, kSubRoomTag, "GamePlayStage02Layer::textAllLoadEnd")) {
                room->__setArrowVisible(true);
            }
            setTouchFlag(true);
        } else if (step() == Stage02Step::RabbitCaught) {
            // The bag leaves the bar only as it comes back with the rabbit
            // in it: the talk says the rabbit hopped into it.
            removeKeyItem(kBag);
            // The step stays RabbitCaught, which is what callBackItemsClose looks for when the
            // item's close-up is closed.
            addKeyItemWithText(kRabbit, getStageTextFileName(), "PhantomForestGetItem01");
        }
    } else {
        showFoundMouseProfile();
    }
}

void GamePlayStage02Layer::callBackFadeInLayer() {
    // Returns without lifting the cover, so the stage is left while the screen is still covered.
    if (_stageEnd) {
        __endStage();
        return;
    }
    // The swap has to come between the two fades; after fadeOutLayer the change of layers would be
    // seen.
    swapBehindCover();
    fadeOutLayer();
}

// Works on the step whose talk has just ended and does not change it. At Start, for example, it
// puts up the flashback, and callBackFadeOutLayer still finds Start and goes on to Flashback from
// there.
void GamePlayStage02Layer::swapBehindCover() {
    switch (step()) {
        case Stage02Step::Start: {
            // The backdrop goes for good: the room opened at the next step
            // takes its tag, and two rooms under one tag would leave the
            // lookups after the flashback to chance.
            if (auto* backdrop = common::childOfClass<common::PopupBase>(this, kSubRoomTag,
                                                                         "GamePlayStage02Layer::callBackFadeInLayer")) {
                backdrop->hide();
            }
            // The flashback is a picture: a frog village without handlers.
            if (auto* flashback = FrogVillage::sFrogVillageLayer::create()) {
                // Stage 2 makes no frog village among its own locations, so this tag is free and
                // finds just the flashback when it is removed.
                flashback->setTag(kLocationFrogVillage);
                addChild(flashback);
            } else {
                logMissingLayer(kLocationFrogVillage);
            }
            break;
        }
        case Stage02Step::Flashback: {
            Sounds::stopBgm();
            if (common::childOfClass<FrogVillage::sFrogVillageLayer>(this, kLocationFrogVillage,
                                                                     "GamePlayStage02Layer::callBackFadeInLayer")) {
                removeChildByTag(kLocationFrogVillage, true);
            }
            if (auto* room = addScriptLayer(Barn::BarnSub01Layer::create(), kSubRoomTag)) {
                // The arrow stays hidden while t001-3 is told; textAllLoadEnd shows it afterwards.
                room->__setArrowVisible(false);
                room->show();
            }
            break;
        }
        case Stage02Step::AtCastleGate: {
            // The throne room, only to be looked at during the last talk.
            if (auto* throneRoom = CastleOfKing::CastleOfKingSub01Layer::create()) {
                addChild(throneRoom, kSubRoomZ, kSubRoomTag);
                throneRoom->__setArrowVisible(false);
                throneRoom->show();
            } else {
                logMissingLayer(kSubRoomTag);
            }
            break;
        }
        default: break;
    }
}

// The other half of swapBehindCover: with the new scene in view, it starts the music where the
// scene needs it and hands talkOn the next step with its talk. Steps without a case leave the game
// to the player.
void GamePlayStage02Layer::callBackFadeOutLayer() {
    switch (step()) {
        case Stage02Step::Start:
            Sounds::playBgmLocationFrogVillage02();
            Sounds::setBgmVolumeFull();
            talkOn(Stage02Step::Flashback, "t001-2");
            break;
        case Stage02Step::Flashback:
            Sounds::playBgmLocation(kLocationBarn);
            Sounds::setBgmVolumeFull();
            talkOn(Stage02Step::BackInBarn, "t001-3");
            break;
        case Stage02Step::AtCastleGate:
            // Set before the talk, so that the end of t004 raises the cover and
            // callBackFadeInLayer then ends the stage.
            _stageEnd = true;
            talkOn(Stage02Step::Farewell, "t004");
            break;
        default: break;
    }
}

void GamePlayStage02Layer::callBackItemsClose(int) {
    if (_stageEnd) fadeInLayer();
    // The rabbit's close-up has closed: the way to the castle is open.
    if (_castleNoticeShown || step() != Stage02Step::RabbitCaught) return;
    // The step stays RabbitCaught until the gate is tapped, so without this flag each item closed
    // in between would bring the notice up again.
    _castleNoticeShown = true;
    if (auto* notice = common::NewLocationLayer::create(kLocationCastleOfKing)) {
        addChild(notice, kNewLocationTag, kNewLocationTag);
    } else {
        logMissingLayer(kNewLocationTag);
    }
    // Passing true extends the stage: the count goes from 2 to 3, and the arrows now reach the
    // castle as well.
    setLocationLayer(kLocationPhantomForest, 0, true);
}

void GamePlayStage02Layer::callBackLayerClose(int locationTag, int tag) {
    // Leaving the deep forest, whose music was the flashback's.
    if (locationTag == kLocationPhantomForest && tag == kSubRoomTag) Sounds::playBgmLocation(kLocationPhantomForest);
}

void GamePlayStage02Layer::callBackLayerItems(int locationTag, int itemTag) {
    switch (locationTag) {
        case kLocationBarn: __barnItemEvents(itemTag); break;
        case kLocationPhantomForest: __phantomForestItemEvents(itemTag); break;
        case kLocationCastleOfKing: __castleOfKingItemEvents(itemTag); break;
        default: break;
    }
}

void GamePlayStage02Layer::__barnItemEvents(int itemTag) {
    switch (static_cast<Stage02Tag>(itemTag)) {
        case Stage02Tag::BarnEdy:
            // Edy's chatter: one of two lines, an even chance each.
            loadStageText(common::gameRandom()() % 6 < 3 ? "BarnEdy02" : "BarnEdy01");
            break;
        case Stage02Tag::BarnRoom: openBarnRoom(); break;
        case Stage02Tag::BarnMouse: findNezumi(kBarnMouse, _nezumi2Known, "S02BarnAfterTimeline"); break;
        case Stage02Tag::BarnCart: openCartCloseUp(); break;
        case Stage02Tag::BarnBoxCloseUp: openBarnBoxCloseUp(); break;
        case Stage02Tag::BarnBox: openBarnBoxLid(); break;
        case Stage02Tag::BarnCarrot: takeCarrot(); break;
        default: break;
    }
}

// Each opening builds a new room, so what happened to the cart has to be applied again from
// _cartMoved before it is shown.
void GamePlayStage02Layer::openBarnRoom() {
    auto* room = addPlainScriptLayer(Barn::BarnSub01Layer::create());
    if (room == nullptr) return;
    if (_cartMoved) room->__callAfterTimeline();
    room->show();
}

void GamePlayStage02Layer::openCartCloseUp() {
    auto* cart = addScriptLayer(Barn::BarnSubAccelerometerLayer::create(kCartFile, kCloseUpPriority), kCloseUpZAndTag);
    if (cart == nullptr) return;
    cart->setCallBackMoved(this, &GamePlayStage02Layer::__callBackCartMoved);
    // A new close-up knows nothing of earlier visits, so its look is rebuilt from the two flags:
    // untouched, moved with the carrot still there, or moved and emptied.
    if (_cartMoved) {
        if (_carrotTaken) {
            cart->__callGetNinzinAfterTimeline();
            cart->setDone(true);
            cart->setCarrotTaken(true);
        } else {
            cart->__callNotGetNinzinTimeline();
        }
    }
    cart->show();
}

// The argument is not used; any report counts as moved. From here on takeCarrot gives the carrot.
void GamePlayStage02Layer::__callBackCartMoved(bool) {
    _cartMoved = true;
    common::GameEvents::postNotification("S02BarnAfterTimelineNezumi");
}

void GamePlayStage02Layer::takeCarrot() {
    // The carrot can be had only after the cart has moved, and only once.
    if (!_cartMoved || _carrotTaken) return;
    _carrotTaken = true;
    common::GameEvents::postNotification("S02NotGetNinzinGet");
    addKeyItemWithText(kCarrot, getStageTextFileName(), "BarnGetItem01");
}

void GamePlayStage02Layer::__phantomForestItemEvents(int itemTag) {
    constexpr int kFirstStumpTag = static_cast<int>(Stage02Tag::ForestStump1);
    if (itemTag >= kFirstStumpTag && itemTag <= static_cast<int>(Stage02Tag::ForestStump4)) {
        // Turns the tag into a stump number from 1: the first stump's tag gives 0 + 1 = 1. This
        // relies on the four stump tags being consecutive.
        openStumpCloseUp(itemTag - kFirstStumpTag + 1);
        return;
    }
    switch (static_cast<Stage02Tag>(itemTag)) {
        case Stage02Tag::ForestBush:
            // The first tap on the bush after the opening tells of the rabbit's trail and changes
            // the step; later taps open the burrow instead.
            if (step() == Stage02Step::BackInBarn) {
                talkOn(Stage02Step::RabbitTracked, "t002-1");
                common::GameEvents::postNotification("S02PFAfterTimeline");
            } else {
                openBurrowCloseUp();
            }
            break;
        case Stage02Tag::ForestDeep: openDeepForest(); break;
        case Stage02Tag::ForestHollowTree: openHollowTree(); break;
        case Stage02Tag::ForestBurrow: tapBurrow(); break;
        default: break;
    }
}

void GamePlayStage02Layer::openBurrowCloseUp() {
    auto* burrow = addScriptLayer(PhantomForest::PhantomForestPopup01Layer::create(kBurrowPriority), kSubRoomTag);
    if (burrow == nullptr) return;
    // Once the rabbit is caught both flags are true, so it has to be tested before the carrot.
    if (_rabbitCaught) {
        burrow->__callGotRabbitTimeline();
    } else if (_carrotSet) {
        burrow->__callDidNotGetRabbitTimeline();
    }
    burrow->show();
}

void GamePlayStage02Layer::openDeepForest() {
    // Replaces the forest's music; callBackLayerClose brings it back when the room is closed.
    Sounds::playBgmLocationFrogVillage02();
    if (auto* room = addScriptLayer(PhantomForest::PhantomForestSub01Layer::create(), kSubRoomTag)) room->show();
}

void GamePlayStage02Layer::openHollowTree() {
    auto* tree = PhantomForest::PFSubPopup02Layer::create(kCloseUpPriority);
    if (tree == nullptr) {
        logMissingLayer(kCloseUpZAndTag);
        return;
    }
    tree->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
    tree->setCallBackAnime(this, &GamePlayLayerCommon::__callBackLayerAnime);
    addChild(tree, kCloseUpZAndTag, kCloseUpZAndTag);
    tree->show();
}

// The carrot goes down first; then the bag catches the rabbit it draws out.
void GamePlayStage02Layer::tapBurrow() {
    // Needs two taps with different items chosen. The first, with the carrot toggled, lays it down
    // and returns; only a later tap with the bag toggled gets past that block and catches the
    // rabbit.
    if (_rabbitCaught) return;
    if (!_carrotSet) {
        if (!isKeyItemToggled(kCarrot)) return;
        _carrotSet = true;
        common::GameEvents::postNotification("S02PFSetCarrot");
        removeKeyItem(kCarrot);
        return;
    }
    if (!isKeyItemToggled(kBag)) return;
    _rabbitCaught = true;
    setStep(Stage02Step::RabbitCaught);
    // With the step already at RabbitCaught, this makes the end of t002-2 exchange the bag for the
    // rabbit in textAllLoadEnd.
    _talkNext = true;
    loadStageText("t002-2");
    common::GameEvents::postNotification("S02PFGetRabbit");
    // The rabbit shows the way: the path it opens stays in the forest once
    // the burrow's close-up is closed.
    if (auto* forest = common::childOfClass<PhantomForest::sPhantomForestLayer>(this, kLocationPhantomForest,
                                                                                "GamePlayStage02Layer::tapBurrow")) {
        forest->runRootTimeline("OpenPath");
    }
}

void GamePlayStage02Layer::__castleOfKingItemEvents(int itemTag) {
    switch (static_cast<Stage02Tag>(itemTag)) {
        case Stage02Tag::CastleMouse: findNezumi(kCastleMouse, _nezumi5Known, "S02COKAfterTimeline"); break;
        case Stage02Tag::CastleGate:
            // The gate answers only between catching the rabbit and the talk t003; that talk's end
            // begins the cycle that leads to the throne room and the farewell.
            if (step() != Stage02Step::RabbitCaught) break;
            talkOn(Stage02Step::AtCastleGate, "t003");
            break;
        default: break;
    }
}

// The notification is posted only when findMouse returns true, so the scene's timeline follows its
// answer and not the tap itself.
void GamePlayStage02Layer::findNezumi(int number, bool& known, const char* notification) {
    if (findMouse(number, known)) common::GameEvents::postNotification(notification);
}

}  // namespace GamePlay

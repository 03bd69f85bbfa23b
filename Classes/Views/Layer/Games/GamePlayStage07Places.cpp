// Stage 7's taps in each of its five places: the Barn's stall with the
// padlocked box, the witch's castle with the closet, the perfume and two
// mice, the mayor in the frog village, and the forest and king's castle,
// which only talk.
#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Location/Barn/BarnKeyBox.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubAccelerometerLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/ClosetPopup.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/GamePlayStage07Layer.h"

namespace GamePlay {

namespace {
constexpr int kCloseUpPriority = -132;
constexpr int kClosetPriority = -133;
constexpr int kTiltPriority = -134;
constexpr int kPlaceCloseUpTag = 11;  // also its z
// The tilted picture and the perfume room share 12 as z and tag: they never
// meet, one hanging in the Barn's stall and the other in the witch's castle;
// the closet's looks find the perfume room by its tag and its class.
constexpr int kTiltTag = 12;         // also its z
constexpr int kPerfumeRoomTag = 12;  // also its z
// The right room's looks of its closet, laid over it: open, and the outfit
// and the shoes inside.
constexpr int kClosetOpenTag = 43;
constexpr int kClosetOutfitTag = 44;
constexpr int kClosetShoesTag = 45;
constexpr int kClosetTag = 13;  // also its z
constexpr const char* kShelfFile = "CCB/Games/Location/Barn/sub001Stage07Popup03.ccbi";
constexpr const char* kTiltFile = "CCB/Games/Location/Barn/sub001Stage07Popup04.ccbi";

void post(const char* name) { common::GameEvents::postNotification(name); }

// A close-up that tells only of its opening and closing.
template <class CloseUp>
void giveOpenAndClose(CloseUp* closeUp, GamePlayLayerCommon* owner) {
    closeUp->setCallBackOpen(owner, &GamePlayLayerCommon::__callBackLayerOpen);
    closeUp->setCallBackClose(owner, &GamePlayLayerCommon::__callBackLayerClose);
}
}  // namespace

// The Barn: Edy, Ziru, and the stall with its padlocked box, shelf, lidded
// box and cart.
void GamePlayStage07Layer::__barnItemEvents(int itemTag) {
    switch (static_cast<Stage07Tag>(itemTag)) {
        case Stage07Tag::BarnChest:
            if (step() != Stage07Step::PadlockKeyOut || !isKeyItemToggled(kPadlockKey)) break;
            talkOn(Stage07Step::ChestOpened, "t005-1");
            post("S07BarnAfterTimeline");
            removeKeyItem(kPadlockKey);
            break;
        case Stage07Tag::BarnStall:
            if (auto* stall = addScriptLayer(Barn::BarnSub01Layer::create(), kSubRoomTag)) {
                // Once the key is out, the padlocked box stands open and Ziru
                // has gone, as the talk about the key left the stall.
                if (step() >= Stage07Step::PadlockKeyOut) stall->__callDefaultTimeline();
                stall->show();
            }
            break;
        case Stage07Tag::BarnPadlockedBox:
            if (step() == Stage07Step::EdyAskedForKey) openPadlock();
            break;
        case Stage07Tag::BarnShelf:
            if (step() != Stage07Step::EdyAskedForKey) break;
            if (auto* shelf =
                    addScriptLayer(Barn::BarnSubPopup02Layer::create(kShelfFile, kCloseUpPriority), kPlaceCloseUpTag)) {
                shelf->show();
            }
            break;
        case Stage07Tag::BarnBoxCloseUp: openBarnBoxCloseUp(); break;
        case Stage07Tag::BarnZiru:
            if (step() == Stage07Step::EdyAskedForKey) loadStageText("BarnZiru01");
            break;
        case Stage07Tag::BarnEdy: tapBarnEdy(); break;
        case Stage07Tag::BarnPicture:
            if (auto* cart = Barn::BarnSubAccelerometerLayer::create(kTiltFile, kTiltPriority)) {
                giveOpenAndClose(cart, this);
                cart->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
                addChild(cart, kTiltTag, kTiltTag);
                cart->show();
            } else {
                logMissingLayer(kTiltTag);
            }
            break;
        case Stage07Tag::BarnBox: openBarnBoxLid(); break;
        default: break;
    }
}

void GamePlayStage07Layer::tapBarnEdy() {
    if (step() >= Stage07Step::ArrivedInVillage && step() <= Stage07Step::WalkedToBarn) {
        Sounds::playBgmLocationBarn03();
        Sounds::setBgmVolumeFull();
        talkOn(Stage07Step::EdyAskedForKey, "t003");
        setSubRoomBackButton(false, "GamePlayStage07Layer::tapBarnEdy");
    } else {
        loadStageText(step() == Stage07Step::Start ? "BarnEdy01" : "BarnEdy02");
    }
}

void GamePlayStage07Layer::openPadlock() {
    auto* padlock = Barn::BarnKeyBox::create(kCloseUpPriority);
    if (padlock == nullptr) {
        logMissingLayer(kPlaceCloseUpTag);
        return;
    }
    giveOpenAndClose(padlock, this);
    padlock->setCallBackGimmick(this, &GamePlayStage07Layer::__callBackLockOpened);
    padlock->setCallBackKey(this, &GamePlayStage07Layer::__callBackKey);
    addChild(padlock, kPlaceCloseUpTag, kPlaceCloseUpTag);
    if (_lockOpened) padlock->__callOpenKeyLockAfterTimeline();
    if (_keyTaken) padlock->__callAfterTimeline();
    padlock->show();
}

// The witch's castle: the hall, the left room with the closet key, the
// closet and a mouse, the right room with the perfume and a mouse.
void GamePlayStage07Layer::__castleOfWitchItemEvents(int itemTag) {
    switch (static_cast<Stage07Tag>(itemTag)) {
        case Stage07Tag::WitchHall:
            if (auto* hall = addScriptLayer(CastleOfWitch::CastleOfWitchSub01Layer::create(), kSubRoomTag))
                hall->show();
            break;
        case Stage07Tag::WitchLeftRoom: openClosetKeyRoom(); break;
        case Stage07Tag::WitchRightRoom: openPerfumeRoom(); break;
        case Stage07Tag::WitchLeftRoomMouse:
            if (findMouse(kClosetRoomMouse, _nezumi11Known)) {
                post(_closetKeyTaken ? "S07COWS02AfterTimeline" : "S07COWS02GetNezumiTimeline");
            }
            break;
        case Stage07Tag::WitchClosetKey:
            if (_closetKeyTaken) break;
            _closetKeyTaken = true;
            addKeyItemWithText(kClosetKey, getStageTextFileName(), "CastleOfWitchGetItem01");
            post(_nezumi11Known ? "S07COWS02AfterTimeline" : "S07COWS02GetKeyTimeline");
            break;
        case Stage07Tag::WitchCloset: openClosetOrTryIt(); break;
        case Stage07Tag::WitchPerfume:
            if (_perfumeTaken) break;
            _perfumeTaken = true;
            __updateBranch();
            addKeyItemWithText(kPerfume, getStageTextFileName(), "CastleOfWitchGetItem04");
            post(_nezumi9Known ? "S07COWS03AfterTimeline" : "S07COWS03GetPerfume");
            break;
        case Stage07Tag::WitchRightRoomMouse:
            if (findMouse(kPerfumeRoomMouse, _nezumi9Known)) {
                post(_perfumeTaken ? "S07COWS03AfterTimeline" : "S07COWS03GetNezumi");
            }
            break;
        default: break;
    }
}

void GamePlayStage07Layer::openClosetKeyRoom() {
    auto* room = addScriptLayer(CastleOfWitch::CastleOfWitchSub02Layer::create(), kPlaceCloseUpTag);
    if (room == nullptr) return;
    if (_nezumi11Known) {
        if (_closetKeyTaken) {
            room->__callAfterTimeline();
        } else {
            room->__callGetNezumiTimeline();
        }
    } else if (_closetKeyTaken) {
        room->__callGetKeyTimeline();
    }
    room->show();
}

void GamePlayStage07Layer::openPerfumeRoom() {
    auto* room = addScriptLayer(CastleOfWitch::CastleOfWitchSub03Layer::create(), kPerfumeRoomTag);
    if (room == nullptr) return;
    if (_nezumi9Known) {
        if (_perfumeTaken) {
            room->__callAfterTimeline();
        } else {
            room->__callGetNezumiTimeline();
        }
    } else if (_perfumeTaken) {
        room->__callGetPerfumeTimeline();
    }
    showCloset();
    room->show();
}

void GamePlayStage07Layer::showCloset() {
    engine::Node* room = getChildByTag(kPerfumeRoomTag);
    if (dynamic_cast<CastleOfWitch::CastleOfWitchSub03Layer*>(room) == nullptr) return;
    showRoomLook(room, kClosetOpenTag, _closetOpened);
    showRoomLook(room, kClosetOutfitTag, _closetOpened && !_outfitTaken);
    showRoomLook(room, kClosetShoesTag, _closetOpened && !_shoesTaken);
}

void GamePlayStage07Layer::openClosetOrTryIt() {
    if (!_closetOpened) {
        if (!isKeyItemToggled(kClosetKey)) {
            loadStageText("CastleOfWitchZiru01");
            return;
        }
        Sounds::playSE("Sounds/SE/dial.mp3");
        _closetOpened = true;
        showCloset();
        loadStageText("CastleOfWitchZiru02");
        removeKeyItem(kClosetKey);
        return;
    }
    auto* closet = CastleOfWitch::ClosetPopup::create(kClosetPriority);
    if (closet == nullptr) {
        logMissingLayer(kClosetTag);
        return;
    }
    giveOpenAndClose(closet, this);
    closet->setCallBackShoes(this, &GamePlayStage07Layer::__callBackShoes);
    closet->setCallBackOutfit(this, &GamePlayStage07Layer::__callBackOutfit);
    addChild(closet, kClosetTag, kClosetTag);
    if (_shoesTaken && _outfitTaken) {
        closet->restoreGetBoth();
    } else if (_shoesTaken) {
        closet->restoreGetShoes();
    } else if (_outfitTaken) {
        closet->restoreGetOutfit();
    } else {
        closet->__callTapDoorTimeline();
    }
    closet->show();
}

// The frog village: the bakery, and the mayor the stage sends the player to.
void GamePlayStage07Layer::__frogVillageItemEvents(int itemTag) {
    switch (static_cast<Stage07Tag>(itemTag)) {
        case Stage07Tag::VillageBakery:
            if (auto* bakery = addScriptLayer(FrogVillage::FrogVillageSub01Layer::create(), kSubRoomTag))
                bakery->show();
            break;
        case Stage07Tag::VillageBaker:
            loadStageText(_mayorVisited ? "FrogVillageBaker02" : "FrogVillageBaker01");
            break;
        case Stage07Tag::VillageMayor: tapMayor(); break;
        default: break;
    }
}

void GamePlayStage07Layer::tapMayor() {
    if (_mayorVisited) {
        loadStageText("FrogVillageMayor02");
    } else if (step() == Stage07Step::ArrivedInVillage) {
        _mayorVisited = true;
        __updateBranch();
        talkOn(Stage07Step::MayorTold, "t002-2");
    } else {
        loadStageText("FrogVillageMayor01");
    }
}

// The phantom forest: the deep forest, its stumps and hollow tree, and the
// path that leads back to the witch's castle.
void GamePlayStage07Layer::__phantomForestItemEvents(int itemTag) {
    switch (static_cast<Stage07Tag>(itemTag)) {
        case Stage07Tag::ForestDeep:
            Sounds::playBgmLocationFrogVillage02();
            if (auto* deep = addScriptLayer(PhantomForest::PhantomForestSub01Layer::create(), kSubRoomTag))
                deep->show();
            break;
        case Stage07Tag::ForestStump1:
        case Stage07Tag::ForestStump2:
        case Stage07Tag::ForestStump3:
        case Stage07Tag::ForestStump4:
            // The stumps are only looked at in this stage.
            openStumpCloseUp(itemTag - static_cast<int>(Stage07Tag::ForestStump1) + 1, kPlaceCloseUpTag);
            break;
        case Stage07Tag::ForestHollowTree:
            if (auto* hollow =
                    addScriptLayer(PhantomForest::PFSubPopup02Layer::create(kCloseUpPriority), kPlaceCloseUpTag)) {
                hollow->__callAfterTimeline();
                hollow->show();
            }
            break;
        case Stage07Tag::ForestPathToWitch:
            // The path out of the deep forest comes out at the witch's castle.
            if (auto* deep = common::childOfClass<common::subLayer>(
                    this, kSubRoomTag, "GamePlayStage07Layer::__phantomForestItemEvents")) {
                deep->hide();
            }
            Sounds::playSE("Sounds/SE/small_footsteps.mp3");
            moveLocation(kLocationCastleOfWitch, 0);
            resetLayerOpen(1);
            break;
        default: break;
    }
}

// The king's castle: the throne room, whose people only talk.
void GamePlayStage07Layer::__castleOfKingItemEvents(int itemTag) { talkInCastleOfKing(itemTag); }

}  // namespace GamePlay

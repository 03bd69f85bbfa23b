// Stage 3's taps in each of its four places: the Barn's box and cupboard,
// the forest's tree and stumps, the throne room, and the frog village with
// its bakery.
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/GamePlayStage03Layer.h"

namespace GamePlay {

namespace {
constexpr int kCloseUpPriority = -132;
constexpr int kPlaceCloseUpTag = 11;  // also its z
constexpr const char* kCupboardFile = "CCB/Games/Location/Barn/sub001Stage03Popup02.ccbi";

void post(const char* name) { common::GameEvents::postNotification(name); }
}  // namespace

// The Barn: Edy, the stall, and in the stall the box with the handle and the
// cupboard whose socket takes it.
void GamePlayStage03Layer::__barnItemEvents(int itemTag) {
    switch (itemTag) {
        case 1: loadStageText("BarnEdy01"); break;
        case 2:
            if (auto* room = addPlainScriptLayer(Barn::BarnSub01Layer::create())) room->show();
            break;
        case 20: openBarnCupboardCloseUp(); break;
        case 22: openBarnBoxCloseUp(_handleTaken ? "GetTotteAfter" : nullptr); break;
        case 31: tapBarnBox(); break;
        case 32: tapBarnSocket(); break;
        default: break;
    }
}

void GamePlayStage03Layer::openBarnCupboardCloseUp() {
    auto* closeUp = addScriptLayer(Barn::BarnSubPopup02Layer::create(kCupboardFile, kCloseUpPriority), kPlaceCloseUpTag);
    if (closeUp == nullptr) return;
    if (_handleSet) closeUp->__callSetTotteAfterTimeline();
    if (_toyTaken) closeUp->__callGetOmotyaAfterTimeline();
    closeUp->show();
}

void GamePlayStage03Layer::tapBarnBox() {
    if (openBarnBoxLid()) return;
    if (!_handleTaken) {
        _handleTaken = true;
        post("S03BarnGetTotte");
        addKeyItemWithText(kHandle, getStageTextFileName(), "BarnGetItem01");
    }
}

void GamePlayStage03Layer::tapBarnSocket() {
    if (!_handleSet) {
        if (!isKeyItemToggled(kHandle)) return;
        _handleSet = true;
        removeKeyItem(kHandle);
        post("S03BarnSetTotte");
    } else if (!_toyTaken) {
        _toyTaken = true;
        post("S03BarnGetOmotya");
        addKeyItemWithText(kToy, getStageTextFileName(), "BarnGetItem02");
    }
}

// The phantom forest: Ziru, the deep forest with its stumps and hollow
// tree, and the tall tree where the bird sits.
void GamePlayStage03Layer::__phantomForestItemEvents(int itemTag) {
    switch (itemTag) {
        case 1:
            if (_step == 1) {
                talkOn(4, "t002");
            } else if (_step <= 23) {
                loadStageText("PhantomForestZiru01");
            }
            break;
        case 2:
            Sounds::playBgmLocationFrogVillage02();
            if (auto* room = addScriptLayer(PhantomForest::PhantomForestSub01Layer::create(), kSubRoomTag)) room->show();
            break;
        case 3: tapForestTree(); break;
        case 20:
        case 21:
        case 22:
        case 23:
            openStumpCloseUp(itemTag - 19);
            break;
        case 24:
            // The hollow tree is a look only: it tells nobody it opened or closed.
            if (auto* hollow = PhantomForest::PFSubPopup02Layer::create(kCloseUpPriority)) {
                hollow->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
                hollow->setCallBackAnime(this, &GamePlayLayerCommon::__callBackLayerAnime);
                addChild(hollow, kPlaceCloseUpTag, kPlaceCloseUpTag);
                hollow->show();
            } else {
                logMissingLayer(kPlaceCloseUpTag);
            }
            break;
        default: break;
    }
}

void GamePlayStage03Layer::tapForestTree() {
    if (_step != 22 || _birdCaught) return;
    if (!_panSet) {
        if (!isKeyItemToggled(kBread)) return;
        _panSet = true;
        post("S03PFSetPan");
        removeKeyItem(kBread);
    } else if (isKeyItemToggled(kBag)) {
        _birdCaught = true;
        removeKeyItem(kBag);
        addKeyItemWithText(kBird, getStageTextFileName(), "PhantomForestGetItem01");
        post("S03PFGetTori");
    }
}

// The king's castle: its gate leads to the throne room with the king, the
// princess, the pawn and a mouse.
void GamePlayStage03Layer::__castleOfKingItemEvents(int itemTag) {
    switch (itemTag) {
        case 1: openThroneRoom(); break;
        case 21: loadStageText("CastleOfKingKing01"); break;
        case 22:
            if (_step == 24 && isKeyItemToggled(kBird)) {
                talkOn(26, "t012");
                removeKeyItem(kBird);
            } else {
                loadStageText("CastleOfKingPrincess01");
            }
            break;
        case 23: tapPawnInCastle(); break;
        case 24: tapMouseInCastle(); break;
        default: break;
    }
}

void GamePlayStage03Layer::openThroneRoom() {
    auto* room = addScriptLayer(CastleOfKing::CastleOfKingSub01Layer::create(), kSubRoomTag);
    if (room == nullptr) return;
    // The pawn is out from sending the player to the cat until he has his
    // helmet back.
    if (_step >= 14 && _step <= 16) {
        if (_nezumi6Known) {
            room->__callNonePawnAfterTimeline();
        } else {
            room->__callNonePawnTimeline();
        }
    } else if (_nezumi6Known) {
        room->__callAfterTimeline();
    } else {
        room->__callDefaultTimeline();
    }
    room->show();
}

void GamePlayStage03Layer::tapPawnInCastle() {
    if (_step == 7) {
        talkOn(9, "t004");
        _catShown = true;
        _pawnShown = false;
        post(_nezumi3Known ? "S03FVCatAfterTimeline" : "S03FVCatTimeline");
    } else if (_step >= 9 && _step <= 11) {
        loadStageText("CastleOfKingPawn02");
    } else if (_step < 7 || _step > 19) {
        loadStageText("CastleOfKingPawn01");
    }
}

void GamePlayStage03Layer::tapMouseInCastle() {
    if (!findMouse(kCastleMouse, _nezumi6Known)) return;
    // The pawn counts as away from his errand for the cat until the bread
    // is given away, whatever the room showed on opening.
    const bool pawnHome = _step <= 7 || (_step >= 9 && _step <= 11) || _step > 19;
    post(pawnHome ? "S03COKAfterTimeline" : "S03COKNonePawnAfterTimeline");
}

// The frog village: the bakery with the baker, and by the pond the pawn,
// the cat and a mouse.
void GamePlayStage03Layer::__frogVillageItemEvents(int itemTag) {
    switch (itemTag) {
        case 1:
            if (auto* room = addScriptLayer(FrogVillage::FrogVillageSub01Layer::create(), kSubRoomTag)) {
                if (_item9Given) room->__callAfterTimeline();
                room->show();
            }
            break;
        case 2:
            if (!_pawnShown || _step != 14) break;
            talkOn(16, "t007");
            _pawnShown = false;
            removeKeyItem(kHelmet);
            postVillageWithoutPawn();
            break;
        case 3: tapCatInVillage(); break;
        case 4: tapMouseInVillage(); break;
        case 20: tapBaker(); break;
        default: break;
    }
}

void GamePlayStage03Layer::tapCatInVillage() {
    if (!_catShown) return;
    if (_step == 9) {
        talkOn(11, "t005");
    } else if (_step == 11 && isKeyItemToggled(kToy)) {
        talkOn(14, "t006");
        _catShown = false;
        _pawnShown = true;
        removeKeyItem(kToy);
        post(_nezumi3Known ? "S03FVPawnAfterTimeline" : "S03FVPawnTimeline");
    } else {
        loadStageText("FrogVillageCat02");
    }
}

void GamePlayStage03Layer::tapMouseInVillage() {
    if (!findMouse(kVillageMouse, _nezumi3Known)) return;
    // The village as it is now, without the mouse.
    if (_catShown && !_pawnShown) {
        post("S03FVCatAfterTimeline");
    } else if (_pawnShown && !_catShown) {
        post("S03FVPawnAfterTimeline");
    } else {
        post("S03FVAfterTimeline");
    }
}

void GamePlayStage03Layer::tapBaker() {
    if (_step <= 3) {
        loadStageText("FrogVillageBaker01");
    } else if (_step == 4) {
        talkOn(7, "t003");
    } else if (_step >= 7 && _step <= 16) {
        if (isKeyItemToggled(kWheat)) {
            talkOn(18, "t008");
            removeKeyItem(kWheat);
            // The player stays in the bakery until the bread is handed over.
            setSubRoomBackButton(false, "GamePlayStage03Layer::tapBaker");
        } else {
            loadStageText("FrogVillageBaker02");
        }
    } else if (_step > 18) {
        loadStageText("FrogVillageBaker03");
    }
}

}  // namespace GamePlay

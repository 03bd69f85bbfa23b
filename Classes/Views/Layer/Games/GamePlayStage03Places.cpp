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
// The stall's looks of its cupboard, laid over it: open with the handle in,
// and the toy on its floor.
constexpr int kStallCupboardOpenTag = 223;
constexpr int kStallCupboardToyTag = 224;

void post(const char* name) { common::GameEvents::postNotification(name); }
}  // namespace

// The Barn: Edy, the stall, and in the stall the box with the handle and the
// cupboard whose socket takes it.
void GamePlayStage03Layer::__barnItemEvents(int itemTag) {
    switch (static_cast<Stage03Tag>(itemTag)) {
        case Stage03Tag::BarnEdy: loadStageText("BarnEdy01"); break;
        case Stage03Tag::BarnStall:
            if (auto* room = addPlainScriptLayer(Barn::BarnSub01Layer::create())) {
                showStallCupboard(room);
                room->show();
            }
            break;
        case Stage03Tag::BarnCupboard: openBarnCupboardCloseUp(); break;
        case Stage03Tag::BarnBoxCloseUp: openBarnBoxCloseUp(_handleTaken ? "GetTotteAfter" : nullptr); break;
        case Stage03Tag::BarnBox: tapBarnBox(); break;
        case Stage03Tag::BarnSocket: tapBarnSocket(); break;
        default: break;
    }
}

void GamePlayStage03Layer::openBarnCupboardCloseUp() {
    auto* closeUp =
        addScriptLayer(Barn::BarnSubPopup02Layer::create(kCupboardFile, kCloseUpPriority), kPlaceCloseUpTag);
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
        showStallCupboard();
    } else if (!_toyTaken) {
        _toyTaken = true;
        post("S03BarnGetOmotya");
        showStallCupboard();
        addKeyItemWithText(kToy, getStageTextFileName(), "BarnGetItem02");
    }
}

void GamePlayStage03Layer::showStallCupboard(engine::Node* room) {
    if (room == nullptr) {
        for (engine::Node* child : getChildren()) {
            if (dynamic_cast<Barn::BarnSub01Layer*>(child) != nullptr) showStallCupboard(child);
        }
        return;
    }
    showRoomLook(room, kStallCupboardOpenTag, _handleSet);
    showRoomLook(room, kStallCupboardToyTag, _handleSet && !_toyTaken);
}

// The phantom forest: Ziru, the deep forest with its stumps and hollow
// tree, and the tall tree where the bird sits.
void GamePlayStage03Layer::__phantomForestItemEvents(int itemTag) {
    switch (static_cast<Stage03Tag>(itemTag)) {
        case Stage03Tag::ForestZiru:
            if (step() == Stage03Step::Start) {
                talkOn(Stage03Step::ZiruSentToBaker, "t002");
            } else if (step() < Stage03Step::BirdCaught) {
                loadStageText("PhantomForestZiru01");
            }
            break;
        case Stage03Tag::ForestDeep:
            Sounds::playBgmLocationFrogVillage02();
            if (auto* room = addScriptLayer(PhantomForest::PhantomForestSub01Layer::create(), kSubRoomTag))
                room->show();
            break;
        case Stage03Tag::ForestTree: tapForestTree(); break;
        case Stage03Tag::ForestStump1:
        case Stage03Tag::ForestStump2:
        case Stage03Tag::ForestStump3:
        case Stage03Tag::ForestStump4:
            openStumpCloseUp(itemTag - static_cast<int>(Stage03Tag::ForestStump1) + 1);
            break;
        case Stage03Tag::ForestHollowTree:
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
    if (step() != Stage03Step::BirdInTheTree || _birdCaught) return;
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
    switch (static_cast<Stage03Tag>(itemTag)) {
        case Stage03Tag::CastleThroneRoom: openThroneRoom(); break;
        case Stage03Tag::CastleKing: loadStageText("CastleOfKingKing01"); break;
        case Stage03Tag::CastlePrincess:
            if (step() == Stage03Step::BirdCaught && isKeyItemToggled(kBird)) {
                talkOn(Stage03Step::PrincessGotBird, "t012");
                removeKeyItem(kBird);
            } else {
                loadStageText("CastleOfKingPrincess01");
            }
            break;
        case Stage03Tag::CastlePawn: tapPawnInCastle(); break;
        case Stage03Tag::CastleMouse: tapMouseInCastle(); break;
        default: break;
    }
}

void GamePlayStage03Layer::openThroneRoom() {
    auto* room = addScriptLayer(CastleOfKing::CastleOfKingSub01Layer::create(), kSubRoomTag);
    if (room == nullptr) return;
    if (pawnAway()) {
        if (_nezumi6Known) {
            room->__callNonePawnAfterTimeline();
        } else {
            room->__callNonePawnTimeline();
        }
    } else if (pawnBareheaded()) {
        if (_nezumi6Known) {
            room->__callBarePawnAfterTimeline();
        } else {
            room->__callBarePawnTimeline();
        }
    } else if (_nezumi6Known) {
        room->__callAfterTimeline();
    } else {
        room->__callDefaultTimeline();
    }
    room->show();
}

// From the cat giving up the helmet until the bread is given away the pawn
// is out on his errands: first waiting in the village for his helmet, then
// with the wheat he was to bring the baker. The throne room shows him gone,
// and he neither answers a tap there nor comes back when its mouse is found.
bool GamePlayStage03Layer::pawnAway() const {
    return step() >= Stage03Step::CatGaveHelmet && step() < Stage03Step::BreadTaken;
}

// The cat took the pawn's helmet before the stage began (the baker heard him
// grumble about it that morning): until the helmet comes back he stands in
// the throne room bareheaded.
bool GamePlayStage03Layer::pawnBareheaded() const { return step() < Stage03Step::CatGaveHelmet; }

void GamePlayStage03Layer::tapPawnInCastle() {
    if (step() == Stage03Step::BakerSentToPawn) {
        talkOn(Stage03Step::PawnSentToCat, "t004");
        _catShown = true;
        _pawnShown = false;
        post(_nezumi3Known ? "S03FVCatAfterTimeline" : "S03FVCatTimeline");
    } else if (step() >= Stage03Step::PawnSentToCat && step() <= Stage03Step::CatAskedForToy) {
        loadStageText("CastleOfKingPawn02");
    } else if (step() < Stage03Step::BakerSentToPawn || step() >= Stage03Step::BreadTaken) {
        loadStageText("CastleOfKingPawn01");
    }
}

void GamePlayStage03Layer::tapMouseInCastle() {
    if (!findMouse(kCastleMouse, _nezumi6Known)) return;
    if (pawnAway()) {
        post("S03COKNonePawnAfterTimeline");
    } else {
        post(pawnBareheaded() ? "S03COKBarePawnAfterTimeline" : "S03COKAfterTimeline");
    }
}

// The frog village: the bakery with the baker, and by the pond the pawn,
// the cat and a mouse.
void GamePlayStage03Layer::__frogVillageItemEvents(int itemTag) {
    switch (static_cast<Stage03Tag>(itemTag)) {
        case Stage03Tag::VillageBakery:
            if (auto* room = addScriptLayer(FrogVillage::FrogVillageSub01Layer::create(), kSubRoomTag)) {
                if (_item9Given) room->__callAfterTimeline();
                room->show();
            }
            break;
        case Stage03Tag::VillagePawn:
            if (!_pawnShown || step() != Stage03Step::CatGaveHelmet) break;
            talkOn(Stage03Step::PawnGaveWheat, "t007");
            _pawnShown = false;
            removeKeyItem(kHelmet);
            postVillageWithoutPawn();
            break;
        case Stage03Tag::VillageCat: tapCatInVillage(); break;
        case Stage03Tag::VillageMouse: tapMouseInVillage(); break;
        case Stage03Tag::VillageBaker: tapBaker(); break;
        default: break;
    }
}

void GamePlayStage03Layer::tapCatInVillage() {
    if (!_catShown) return;
    if (step() == Stage03Step::PawnSentToCat) {
        talkOn(Stage03Step::CatAskedForToy, "t005");
    } else if (step() == Stage03Step::CatAskedForToy && isKeyItemToggled(kToy)) {
        talkOn(Stage03Step::CatGaveHelmet, "t006");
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
    if (step() <= Stage03Step::Start) {
        loadStageText("FrogVillageBaker01");
    } else if (step() == Stage03Step::ZiruSentToBaker) {
        talkOn(Stage03Step::BakerSentToPawn, "t003");
    } else if (step() >= Stage03Step::BakerSentToPawn && step() <= Stage03Step::PawnGaveWheat) {
        if (isKeyItemToggled(kWheat)) {
            talkOn(Stage03Step::BakerGaveBread, "t008");
            removeKeyItem(kWheat);
            // The player stays in the bakery until the bread is handed over.
            setSubRoomBackButton(false, "GamePlayStage03Layer::tapBaker");
        } else {
            loadStageText("FrogVillageBaker02");
        }
    } else if (step() > Stage03Step::BakerGaveBread) {
        loadStageText("FrogVillageBaker03");
    }
}

}  // namespace GamePlay

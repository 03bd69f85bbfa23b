// Stage 5's taps in each of its five places: the Barn with the ladder, the
// forest with Ziru, its mouse and the deep forest's stumps and hollow tree,
// the two visits-only places, and the witch's hall with its candles, levers
// and pictures.
#include <string>

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/COWLeverGimmick.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchPopup02Layer.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "Classes/Views/Layer/Games/GamePlayStage05Layer.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kCloseUpPriority = -132;
constexpr int kGimmickPriority = -130;
constexpr int kPlaceCloseUpTag = 11;  // also its z
constexpr int kStumpCloseUpTag = 12;  // also its z

void post(const std::string& name) { common::GameEvents::postNotification(name.c_str()); }

// A close-up that only says when it opens and closes, at the sub-room's
// place.
template <class CloseUp>
CloseUp* addGimmick(GamePlayLayerCommon* stage, CloseUp* closeUp) {
    if (closeUp == nullptr) {
        engine::logError("GamePlayStage05Layer: the gimmick close-up could not be made; skipped");
        return nullptr;
    }
    closeUp->setCallBackOpen(stage, &GamePlayLayerCommon::__callBackLayerOpen);
    closeUp->setCallBackClose(stage, &GamePlayLayerCommon::__callBackLayerClose);
    stage->addChild(closeUp, kSubRoomZ, kSubRoomTag);
    return closeUp;
}
}  // namespace

// The Barn: Edy, the ladder, and the stall with the box.
void GamePlayStage05Layer::__barnItemEvents(int itemTag) {
    switch (static_cast<Stage05Tag>(itemTag)) {
        case Stage05Tag::BarnLadder:
            if (_ladderGiven) break;
            _ladderGiven = true;
            addKeyItemWithText(kLadder, getStageTextFileName(), "BarnGetItem01");
            post("S05BarnAfterTimeline");
            break;
        case Stage05Tag::BarnStall:
            if (auto* room = addScriptLayer(Barn::BarnSub01Layer::create(), kSubRoomTag)) room->show();
            break;
        case Stage05Tag::BarnBoxCloseUp: openBarnBoxCloseUp(); break;
        case Stage05Tag::BarnEdy: loadStageText("BarnEdy01"); break;
        case Stage05Tag::BarnBox: openBarnBoxLid(); break;
        default: break;
    }
}

// The phantom forest: the mouse, Ziru, and the deep forest with its four
// stumps, the hollow tree and, once open, the path to the witch's castle.
void GamePlayStage05Layer::__phantomForestItemEvents(int itemTag) {
    switch (static_cast<Stage05Tag>(itemTag)) {
        case Stage05Tag::ForestMouse: tapMouse(); break;
        case Stage05Tag::ForestDeep: openDeepForest(); break;
        case Stage05Tag::ForestStump1:
        case Stage05Tag::ForestStump2:
        case Stage05Tag::ForestStump3:
        case Stage05Tag::ForestStump4:
            openStumpCloseUp(itemTag - static_cast<int>(Stage05Tag::ForestStump1) + 1);
            break;
        case Stage05Tag::ForestHollowTree: openHollowTree(); break;
        case Stage05Tag::ForestPathToWitch: leaveForWitchCastle(); break;
        case Stage05Tag::ForestZiru: tapZiru(); break;
        default: break;
    }
}

void GamePlayStage05Layer::tapMouse() {
    if (findMouse(kForestMouse, _nezumi7Known)) post("S05PFAfterTimeline");
}

void GamePlayStage05Layer::openDeepForest() {
    Sounds::playBgmLocationFrogVillage02();
    auto* room = addScriptLayer(PhantomForest::PhantomForestSub01Layer::create(), kSubRoomTag);
    if (room == nullptr) return;
    if (_uroOpened) room->__callOpenKinokawaAfterTimeline();
    if (_gimmickOpened) room->__callAfterTimeline();
    showStumpThings();
    room->show();
}

void GamePlayStage05Layer::showStumpThings() {
    // From a stump's centre (x right, y up), where its thing sits on the
    // top for each position: back left, back right, front right, front
    // left, the corners the close-up shows from above, in its turning order.
    constexpr float kOnTop[][2] = {{-22, 18}, {22, 18}, {22, 8}, {-22, 8}};
    constexpr int kFirstThingTag = 61;
    engine::Node* room = getChildByTag(kSubRoomTag);
    if (dynamic_cast<PhantomForest::PhantomForestSub01Layer*>(room) == nullptr) return;
    for (int stump = 0; stump < kStumps; ++stump) {
        engine::Node* top = findInRoom(room, static_cast<int>(Stage05Tag::ForestStump1) + stump);
        engine::Node* thing = findInRoom(room, kFirstThingTag + stump);
        const int position = _positions.at(static_cast<std::size_t>(stump));
        if (top == nullptr || thing == nullptr || position < 1 || position > 4) continue;
        const float* offset = kOnTop[position - 1];
        thing->setPosition(top->getPosition() + engine::Vec2(offset[0], offset[1]));
    }
}

void GamePlayStage05Layer::openStumpCloseUp(int closeUpNumber) {
    auto* stump = PhantomForest::PFSubPopup01Layer::create(closeUpNumber, _positions.at(closeUpNumber - 1));
    if (stump == nullptr) {
        logMissingLayer(kStumpCloseUpTag);
        return;
    }
    stump->setCallBackOpen(this, &GamePlayLayerCommon::__callBackLayerOpen);
    stump->setCallBackClose(this, &GamePlayLayerCommon::__callBackLayerClose);
    stump->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
    stump->setCallBackItemCount(this, &GamePlayStage05Layer::__callBackItemCount);
    // The things turn only once Ziru has opened the hollow tree, and no more
    // once the path is open.
    stump->setEnabled(!_gimmickOpened && step() >= Stage05Step::ZiruOpensHollow);
    addChild(stump, kStumpCloseUpTag, kStumpCloseUpTag);
    stump->show();
    if (step() == Stage05Step::Start && !_closeUpSeen) {
        _closeUpSeen = true;
        talkOn(Stage05Step::StumpSeen, "t002");
    }
}

void GamePlayStage05Layer::openHollowTree() {
    auto* hollow = addScriptLayer(PhantomForest::PFSubPopup02Layer::create(kCloseUpPriority), kPlaceCloseUpTag);
    if (hollow == nullptr) return;
    if (_uroOpened) hollow->__callAfterTimeline();
    hollow->show();
}

void GamePlayStage05Layer::leaveForWitchCastle() {
    if (auto* room =
            common::childOfClass<common::subLayer>(this, kSubRoomTag, "GamePlayStage05Layer::leaveForWitchCastle")) {
        room->hide();
    }
    Sounds::playSE("Sounds/SE/small_footsteps.mp3");
    moveLocation(kLocationCastleOfWitch, 0);
    resetLayerOpen(1);
}

void GamePlayStage05Layer::tapZiru() {
    if (step() == Stage05Step::StumpSeen) {
        talkOn(Stage05Step::ZiruOpensHollow, "t003");
    } else if (step() <= Stage05Step::ZiruOpensHollow) {
        loadStageText("PhantomForestZiru01");
    } else {
        loadStageText("PhantomForestZiru02");
    }
}

// The king's castle and the frog village are only visited in this stage.
void GamePlayStage05Layer::__castleOfKingItemEvents(int itemTag) { talkInCastleOfKing(itemTag); }

void GamePlayStage05Layer::__frogVillageItemEvents(int itemTag) {
    switch (static_cast<Stage05Tag>(itemTag)) {
        case Stage05Tag::VillageBakery:
            if (auto* room = addScriptLayer(FrogVillage::FrogVillageSub01Layer::create(), kSubRoomTag)) room->show();
            break;
        case Stage05Tag::VillageMayor: loadStageText("FrogVillageMayor01"); break;
        case Stage05Tag::VillageBaker: loadStageText("FrogVillageBaker01"); break;
        default: break;
    }
}

// The witch's hall: on each side a place under a candle and the ladder
// standing there; the levers and the pictures.
void GamePlayStage05Layer::__castleOfWitchItemEvents(int itemTag) {
    switch (static_cast<Stage05Tag>(itemTag)) {
        case Stage05Tag::WitchUnderLeftCandle: tapUnderCandle(_left); break;
        case Stage05Tag::WitchUnderRightCandle: tapUnderCandle(_right); break;
        case Stage05Tag::WitchLeftLadder: tapLadder(_left); break;
        case Stage05Tag::WitchRightLadder: tapLadder(_right); break;
        case Stage05Tag::WitchLevers:
            if (auto* levers = addGimmick(this, CastleOfWitch::COWLeverGimmick::create(kGimmickPriority))) {
                levers->setCallBackGimmick(this, &GamePlayStage05Layer::__callBackTopSnake);
                if (_topSnake) {
                    levers->setSolved();
                } else {
                    levers->setLevers();
                }
                levers->show();
            }
            break;
        case Stage05Tag::WitchPictures:
            if (auto* pictures = addGimmick(this, CastleOfWitch::CastleOfWitchPopup02Layer::create())) {
                pictures->setCallBackGimmick(this, &GamePlayStage05Layer::__callBackBottomSnake);
                if (_bottomSnake) {
                    pictures->setSolved(true);
                    pictures->setMatchedPictures();
                }
                pictures->show();
            }
            break;
        default: break;
    }
}

void GamePlayStage05Layer::tapUnderCandle(Side& side) {
    if (!side.ladder) {
        if (!isKeyItemToggled(kLadder)) {
            loadStageText("CastleOfWitchZiru01");
            return;
        }
        side.ladder = true;
        removeKeyItem(kLadder);
        post(std::string(side.candle ? "S05COWSetHashigoIgnition" : "S05COWSetHashigo") + side.letter);
    } else if (!side.candle && isKeyItemToggled(kMatch)) {
        side.candle = true;
        post(std::string("S05COWCandleIgnition") + side.letter);
    }
}

void GamePlayStage05Layer::tapLadder(Side& side) {
    if (!side.ladder) return;
    side.ladder = false;
    addKeyItem(kLadder);
    post(std::string(side.candle ? "S05COWIgnitionHashigoGet" : "S05COWHashigoGet") + side.letter);
}

}  // namespace GamePlay

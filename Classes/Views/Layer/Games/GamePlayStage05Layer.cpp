// Stage 5's course: the start in the forest, what the ends of talks, fades
// and close-ups move on, the stumps' check and the two snakes. The taps in
// each place are in GamePlayStage05Places.cpp.
#include "Classes/Views/Layer/Games/GamePlayStage05Layer.h"

#include <string>

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "GameAnswers.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 5;
constexpr int kStumpCloseUpTag = 12;
// The snakes' timeline of the witch's castle reports this tag as it ends.
constexpr int kSnakesTag = 5;

void post(const char* name) { common::GameEvents::postNotification(name); }
}  // namespace

// The stumps' answer is the one the hollow tree's carving shows.
GamePlayStage05Layer::GamePlayStage05Layer() {
    static_assert(answers::forestTargets.size() == kStumps, "one target per stump");
    for (int stump = 0; stump < kStumps; ++stump) _targets.at(stump) = answers::forestTargets.at(stump);
}

bool GamePlayStage05Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    moveLocation(kLocationPhantomForest, 0);
    _nezumi7Known = common::DataManager::getInstance()->getCollectionFlag(kForestMouse);
    return true;
}

void GamePlayStage05Layer::callBackOnEnterFinish() {
    // A mouse found in an earlier play is gone from the forest.
    if (_nezumi7Known) post("S05PFAfterTimeline");
    startScript("GamePlayStage05Layer::callBackOnEnterFinish");
}

void GamePlayStage05Layer::textAllLoadEnd() {
    if (!scriptTalkEnded()) return;
    switch (step()) {
        case Stage05Step::ZiruOpensHollow:
            _uroOpened = true;
            post("S05PFtapUro");
            post("S05PFOpenKinokawaAfter");
            talkOn(Stage05Step::HollowOpened, "t004");
            break;
        case Stage05Step::PathOpened:
            Sounds::stopBgm();
            if (auto* notice = common::NewLocationLayer::create(kLocationCastleOfWitch)) {
                notice->setCallBackEnd(this, &GamePlayLayerCommon::__callBackLayerAnime);
                addChild(notice, kNewLocationTag, kNewLocationTag);
            } else {
                logMissingLayer(kNewLocationTag);
            }
            break;
        case Stage05Step::InWitchCastle: resetLayerOpen(1); break;
        default: break;
    }
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage05Layer::callBackFadeInLayer() {
    if (_stageEnd) {
        __endStage();
        return;
    }
    if (step() == Stage05Step::PathOpened && _gimmickOpened) {
        // Behind the black the deep forest gives way to the witch's castle.
        if (auto* room = common::childOfClass<common::subLayer>(this, kSubRoomTag,
                                                                "GamePlayStage05Layer::callBackFadeInLayer")) {
            room->hide();
        }
        setLocationLayer(kLocationCastleOfWitch, 0, true);
    }
    fadeOutLayer();
}

void GamePlayStage05Layer::callBackFadeOutLayer() {
    if (step() == Stage05Step::PathOpened) talkOn(Stage05Step::InWitchCastle, "t006");
}

void GamePlayStage05Layer::callBackItemsClose(int) {
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage05Layer::callBackLayerAnime(int locationTag, int tag) {
    engine::log("GamePlayStage05Layer::callBackLayerAnime layerTag:%d tag:%d", locationTag, tag);
    if (locationTag == kLocationPhantomForest && tag == kNewLocationTag && step() == Stage05Step::PathOpened &&
        !_gimmickOpened) {
        _gimmickOpened = true;
        fadeInLayer();
    } else if (locationTag == kLocationPhantomForest && tag == kSubRoomTag && step() == Stage05Step::HollowOpened) {
        talkOn(Stage05Step::PathOpened, "t005");
    } else if (locationTag == kLocationCastleOfWitch && tag == kSnakesTag && step() == Stage05Step::InWitchCastle) {
        _stageEnd = true;
        talkOn(Stage05Step::SnakesOut, "t007");
    }
}

void GamePlayStage05Layer::callBackLayerClose(int locationTag, int tag) {
    engine::log("GamePlayStage05Layer::callBackLayerClose layerTag:%d tag:%d", locationTag, tag);
    if (locationTag != kLocationPhantomForest) return;
    if (tag == kStumpCloseUpTag && !_gimmickOpened) {
        checkStumps();
    } else if (tag == kSubRoomTag) {
        Sounds::playBgmLocation(kLocationPhantomForest);
    }
}

void GamePlayStage05Layer::checkStumps() {
    // Only the deep forest hears the gimmick open and reports its end; with
    // touches off and nobody to answer, the stage could not go on.
    if (common::childOfClass<PhantomForest::PhantomForestSub01Layer>(this, kSubRoomTag,
                                                                     "GamePlayStage05Layer::checkStumps") == nullptr) {
        engine::log("GamePlayStage05Layer::checkStumps: the deep forest is not open; the stumps wait");
        return;
    }
    int matching = 0;
    for (int stump = 0; stump < kStumps; ++stump) {
        engine::log("GamePlayStage05Layer::__itemEvents : default Tag Flag:[ %d ]", _positions.at(stump));
        if (_positions.at(stump) == _targets.at(stump)) ++matching;
    }
    engine::log("GamePlayStage05Layer::__itemEvents : default Tag flagCnt:%d", matching);
    if (matching != kStumps) return;
    Sounds::stopBgm();
    Sounds::stopAllSE();
    setTouchFlag(false);
    setSubRoomBackButton(false, "GamePlayStage05Layer::checkStumps");
    post("S05PFOpenGimic");
}

void GamePlayStage05Layer::setSubRoomBackButton(bool visible, const char* caller) {
    if (auto* room = common::childOfClass<common::subLayer>(this, kSubRoomTag, caller))
        room->__setArrowVisible(visible);
}

void GamePlayStage05Layer::__callBackItemCount(int closeUpNumber, int position) {
    if (closeUpNumber < 1 || closeUpNumber > kStumps) {
        engine::log("GamePlayStage05Layer::__callBackItemCount: no stump %d", closeUpNumber);
        return;
    }
    _positions.at(closeUpNumber - 1) = position;
    showStumpThings();
}

void GamePlayStage05Layer::snakeOut(bool& solved, bool otherSolved, const char* firstName, const char* secondName) {
    solved = true;
    if (otherSolved) {
        // The second snake: the castle's timeline ends the stage, and only
        // while the player is still in the hall does it hear of it.
        post(secondName);
        setTouchFlag(false);
        keepPlayerInPlace();
    } else {
        post(firstName);
    }
}

void GamePlayStage05Layer::__callBackTopSnake() {
    snakeOut(_topSnake, _bottomSnake, "S05COWTopSnakeVisible01", "S05COWTopSnakeVisible02");
}

void GamePlayStage05Layer::__callBackBottomSnake() {
    snakeOut(_bottomSnake, _topSnake, "S05COWBottomSnakeVisible01", "S05COWBottomSnakeVisible02");
}

void GamePlayStage05Layer::callBackLayerItems(int locationTag, int itemTag) {
    switch (locationTag) {
        case kLocationBarn: __barnItemEvents(itemTag); break;
        case kLocationPhantomForest: __phantomForestItemEvents(itemTag); break;
        case kLocationCastleOfKing: __castleOfKingItemEvents(itemTag); break;
        case kLocationFrogVillage: __frogVillageItemEvents(itemTag); break;
        case kLocationCastleOfWitch: __castleOfWitchItemEvents(itemTag); break;
        default: break;
    }
}

}  // namespace GamePlay

// Stage 7's course: the start in the witch's hall, what the ends of talks,
// fades and close-ups move on, the branch kept from the finds, and the
// ending it calls. The taps in each place are in GamePlayStage07Places.cpp.
#include "Classes/Views/Layer/Games/GamePlayStage07Layer.h"

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 7;
// The mayor's news and the walk to the Barn take a slower black.
constexpr float kSlowFade = 2.0f;
// The stall with Ziru in it and the padlocked box's padlock open.
constexpr const char* kStallPadlockOpen = "PadlockOpenTimeline";
}  // namespace

bool GamePlayStage07Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    moveLocation(kLocationCastleOfWitch, 0);
    // The stage opens in the hall; its way out shows once the first talk
    // has ended.
    if (auto* hall = addScriptLayer(CastleOfWitch::CastleOfWitchSub01Layer::create(), kSubRoomTag)) {
        hall->__setArrowVisible(false);
        hall->show();
    }
    auto* data = common::DataManager::getInstance();
    _nezumi9Known = data->getCollectionFlag(kPerfumeRoomMouse);
    _nezumi11Known = data->getCollectionFlag(kClosetRoomMouse);
    return true;
}

void GamePlayStage07Layer::callBackOnEnterFinish() { startScript("GamePlayStage07Layer::callBackOnEnterFinish"); }

void GamePlayStage07Layer::__updateBranch() {
    if (!(_shoesTaken && _outfitTaken)) {
        setBranch(Stage07Branch::WithoutOutfit);
    } else if (!_perfumeTaken) {
        setBranch(Stage07Branch::Outfit);
    } else {
        setBranch(_mayorVisited ? Stage07Branch::OutfitPerfumeAndMayor : Stage07Branch::OutfitAndPerfume);
    }
}

void GamePlayStage07Layer::setSubRoomBackButton(bool visible, const char* caller) {
    if (auto* room = common::childOfClass<common::subLayer>(this, kSubRoomTag, caller))
        room->__setArrowVisible(visible);
}

void GamePlayStage07Layer::textAllLoadEnd() {
    if (!scriptTalkEnded()) return;
    if (_stageEnd) {
        fadeInLayer();
        return;
    }
    constexpr const char* kCaller = "GamePlayStage07Layer::textAllLoadEnd";
    switch (step()) {
        case Stage07Step::Start: setSubRoomBackButton(true, kCaller); break;
        case Stage07Step::MayorTold: fadeInLayerWithTime(kSlowFade); break;
        case Stage07Step::EdyAskedForKey:
            // The stall keeps the player until the padlock's key is out.
            if (auto* stall = common::childOfClass<Barn::BarnSub01Layer>(this, kSubRoomTag, kCaller)) {
                stall->__setArrowVisible(false);
                stall->__callAfterTimeline();
            }
            break;
        case Stage07Step::PadlockKeyOut:
            if (auto* stall = common::childOfClass<Barn::BarnSub01Layer>(this, kSubRoomTag, kCaller)) {
                stall->__setArrowVisible(true);
                stall->__callDefaultTimeline();
            }
            break;
        case Stage07Step::ChestOpened:
            if (branch() != Stage07Branch::WithoutOutfit) {
                talkOn(Stage07Step::OutfitShown, "t005-2");
                removeKeyItem(kOutfit);
                removeKeyItem(kShoes);
            } else {
                _moveOn = true;
            }
            break;
        case Stage07Step::OutfitShown:
            if (branch() == Stage07Branch::Outfit) {
                _moveOn = true;
            } else {
                talkOn(Stage07Step::PerfumeShown, "t005-3");
                removeKeyItem(kPerfume);
            }
            break;
        case Stage07Step::PerfumeShown: _moveOn = true; break;
        case Stage07Step::BackInVillage: fadeInLayer(); break;
        case Stage07Step::VillageVerdict:
            _stageEnd = true;
            prepareEnding(_branch);
            talkOn(Stage07Step::Farewell, branch() == Stage07Branch::OutfitPerfumeAndMayor ? "t007-a" : "t007-b");
            break;
        default: break;
    }
    if (_moveOn) fadeInLayer();
}

void GamePlayStage07Layer::callBackFadeInLayer() {
    engine::logTrace("GamePlayStage07Layer::callBackFadeInLayer");
    if (_stageEnd) {
        callEnding(_branch);
        return;
    }
    if (_moveOn) moveLocation(kLocationFrogVillage, 0);
    if (step() == Stage07Step::MayorTold) {
        fadeOutLayerWithTime(kSlowFade);
    } else {
        fadeOutLayer();
    }
}

void GamePlayStage07Layer::callBackFadeOutLayer() {
    if (step() == Stage07Step::BackInVillage) {
        _step = static_cast<int>(Stage07Step::VillageVerdict);
        _talkNext = true;
        _stageEnd = true;
        switch (branch()) {
            case Stage07Branch::Outfit: loadStageText("t006-2-c"); break;
            case Stage07Branch::OutfitAndPerfume:
            case Stage07Branch::OutfitPerfumeAndMayor:
                // The good endings have one more talk before the black.
                _stageEnd = false;
                loadStageText("t006-2-a");
                break;
            default: loadStageText("t006-2-b"); break;
        }
    } else if (step() == Stage07Step::MayorTold) {
        talkOn(Stage07Step::WalkedToBarn, "t002-3");
    }
    if (_moveOn) {
        _moveOn = false;
        talkOn(Stage07Step::BackInVillage, branch() != Stage07Branch::WithoutOutfit ? "t006-1-a" : "t006-1-b");
    }
}

void GamePlayStage07Layer::callBackItemsClose(int) {
    if (_stageEnd) fadeInLayer();
    if (step() == Stage07Step::EdyAskedForKey && _keyTaken) talkOn(Stage07Step::PadlockKeyOut, "t004");
}

void GamePlayStage07Layer::callBackLayerAnime(int, int) {
    engine::logTrace("GamePlayStage07Layer::callBackLayerAnime");
}

void GamePlayStage07Layer::callBackLayerClose(int locationTag, int tag) {
    if (locationTag == kLocationPhantomForest && tag == kSubRoomTag) Sounds::playBgmLocation(kLocationPhantomForest);
    // Once the padlock's key is out, the Barn's rooms close onto no arrows:
    // the stall's box is the way on.
    if (locationTag == kLocationBarn && step() >= Stage07Step::PadlockKeyOut) setArrowVisible(false);
}

void GamePlayStage07Layer::callBackLocationChange(int locationTag) {
    if (locationTag == kLocationFrogVillage && step() == Stage07Step::Start)
        talkOn(Stage07Step::ArrivedInVillage, "t002-1");
}

void GamePlayStage07Layer::callBackLayerItems(int locationTag, int itemTag) {
    switch (locationTag) {
        case kLocationBarn: __barnItemEvents(itemTag); break;
        case kLocationPhantomForest: __phantomForestItemEvents(itemTag); break;
        case kLocationCastleOfKing: __castleOfKingItemEvents(itemTag); break;
        case kLocationFrogVillage: __frogVillageItemEvents(itemTag); break;
        case kLocationCastleOfWitch: __castleOfWitchItemEvents(itemTag); break;
        default: break;
    }
}

// The padlock opens in its close-up over the stall, whose box shows the
// open padlock from now on; Ziru is still there, the player kept in.
void GamePlayStage07Layer::__callBackLockOpened() {
    _lockOpened = true;
    if (auto* stall = common::childOfClass<Barn::BarnSub01Layer>(this, kSubRoomTag,
                                                                 "GamePlayStage07Layer::__callBackLockOpened")) {
        stall->runTimeline(kStallPadlockOpen);
    }
}

void GamePlayStage07Layer::__callBackKey() {
    _keyTaken = true;
    addKeyItemWithText(kPadlockKey, getStageTextFileName(), "BarnGetItem01");
}

void GamePlayStage07Layer::__callBackShoes() {
    _shoesTaken = true;
    __updateBranch();
    showCloset();
    addKeyItemWithText(kShoes, getStageTextFileName(), "CastleOfWitchGetItem02");
}

void GamePlayStage07Layer::__callBackOutfit() {
    _outfitTaken = true;
    __updateBranch();
    showCloset();
    addKeyItemWithText(kOutfit, getStageTextFileName(), "CastleOfWitchGetItem03");
}

}  // namespace GamePlay

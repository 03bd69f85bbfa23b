// Stage 3's course: the start in the throne room, what the ends of talks,
// fades and close-ups move on, and the end in the Barn. The taps in each
// place are in GamePlayStage03Places.cpp.
#include "Classes/Views/Layer/Games/GamePlayStage03Layer.h"

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 3;
// Serves as both the notice's z order and its tag; callBackLayerAnime compares against it to
// recognise this layer's end.
constexpr int kNoticeTag = 301;
}  // namespace

// The collection flags are read before the throne room is built, because they choose which look it
// opens with. A mouse already collected gives the look that tapMouseInCastle switches to once the
// mouse is found.
bool GamePlayStage03Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    auto* data = common::DataManager::getInstance();
    _nezumi3Known = data->getCollectionFlag(kVillageMouse);
    _nezumi6Known = data->getCollectionFlag(kCastleMouse);
    moveLocation(kLocationCastleOfKing, 0);

    // The stage starts in the throne room, with no way out until the frog
    // village has been announced; the pawn has already lost his helmet.
    if (auto* room = addScriptLayer(CastleOfKing::CastleOfKingSub01Layer::create(), kSubRoomTag)) {
        room->__setArrowVisible(false);
        if (_nezumi6Known) {
            room->__callBarePawnAfterTimeline();
        } else {
            room->__callBarePawnTimeline();
        }
        room->show();
    }
    setArrowVisible(false);
    return true;
}

void GamePlayStage03Layer::callBackOnEnterFinish() { startScript("GamePlayStage03Layer::callBackOnEnterFinish"); }

// Runs the step whose talk has just ended: talkOn is given the new step together with its text, so
// t008 started with BakerGaveBread arrives here as that case. Steps without a case wait for a tap,
// a fade or a change of place.
void GamePlayStage03Layer::textAllLoadEnd() {
    if (!scriptTalkEnded()) return;
    // _stageEnd is set further down, in the HomeInBarn case, so this fade waits for the next talk,
    // t014, to end. By then the step is Farewell, which has no case below.
    if (_stageEnd) fadeInLayer();
    switch (step()) {
        case Stage03Step::Start:
            Sounds::stopBgm();
            if (auto* notice = common::NewLocationLayer::create(kLocationFrogVillage)) {
                notice->setCallBackEnd(this, &GamePlayLayerCommon::__callBackLayerAnime);
                addChild(notice, kNoticeTag, kNoticeTag);
            } else {
                logMissingLayer(kNoticeTag);
            }
            break;
        case Stage03Step::CatGaveHelmet:
            addKeyItemWithText(kHelmet, getStageTextFileName(), "FrogVillageGetItem01");
            break;
        case Stage03Step::PawnGaveWheat:
            addKeyItemWithText(kWheat, getStageTextFileName(), "FrogVillageGetItem02");
            break;
        case Stage03Step::BakerGaveBread:
            // The step is already BakerGaveBread while t008 is being told. This flag marks that
            // the bread has been handed over, and without it the item and fade callbacks do not
            // close the bakery.
            _item9Given = true;
            addKeyItemWithText(kBread, getStageTextFileName(), "FrogVillageGetItem03");
            postVillageWithoutPawn();
            break;
        case Stage03Step::PrincessGotBird: fadeInLayer(); break;
        case Stage03Step::HomeInBarn:
            _stageEnd = true;
            common::GameEvents::postNotification("S03BarnAfterTimeline");
            talkOn(Stage03Step::Farewell, "t014");
            break;
        default: break;
    }
}

void GamePlayStage03Layer::postVillageWithoutPawn() {
    common::GameEvents::postNotification(_nezumi3Known ? "S03FVAfterTimeline" : "S03FVDefaultTimeline");
}

void GamePlayStage03Layer::setSubRoomBackButton(bool visible, const char* caller) {
    if (auto* room = common::childOfClass<common::subLayer>(this, kSubRoomTag, caller))
        room->__setArrowVisible(visible);
}

void GamePlayStage03Layer::callBackLayerAnime(int, int tag) {
    // The village's notice has ended: the throne room may be left now.
    if (step() != Stage03Step::Start || tag != kNoticeTag) return;
    // The music was stopped for the notice, and the player is still in the throne room.
    Sounds::playBgmLocation(kLocationCastleOfKing);
    setSubRoomBackButton(true, "GamePlayStage03Layer::callBackLayerAnime");
}

// Runs while the screen is black and then uncovers it. For the bread the chain is: item window
// closes, fadeInLayer, the bakery is hidden here, fadeOutLayer, then callBackFadeOutLayer starts
// t009.
void GamePlayStage03Layer::callBackFadeInLayer() {
    // Tested before the steps and left without fadeOutLayer, so the stage ends with the screen
    // still covered.
    if (_stageEnd) {
        __endStage();
        return;
    }
    if (step() == Stage03Step::PrincessGotBird) {
        // Home to the Barn behind the black.
        moveLocation(kLocationBarn, 0);
        Sounds::playBgmLocationBarn02();
        Sounds::setBgmVolumeFull();
        if (auto* room = Barn::BarnSub01Layer::create()) {
            addChild(room, kSubRoomZ, kSubRoomTag);
            // No way out of the room: the last two talks, t013 and t014, follow here.
            room->__setArrowVisible(false);
            // Home again, the box and the cupboard are as they were left.
            showBarnBoxLid(room);
            showStallCupboard(room);
            room->show();
        } else {
            logMissingLayer(kSubRoomTag);
        }
        setTouchFlag(true);
    } else if (step() == Stage03Step::BakerGaveBread && _item9Given) {
        // The bakery closes behind the black.
        if (auto* room = common::childOfClass<common::subLayer>(this, kSubRoomTag,
                                                                "GamePlayStage03Layer::callBackFadeInLayer")) {
            room->hide();
        }
    }
    fadeOutLayer();
}

// The step is unchanged since the screen went black. talkOn moves it on, so a later fade does not
// start the same talk again.
void GamePlayStage03Layer::callBackFadeOutLayer() {
    if (step() == Stage03Step::PrincessGotBird) {
        talkOn(Stage03Step::HomeInBarn, "t013");
    } else if (step() == Stage03Step::BakerGaveBread && _item9Given) {
        talkOn(Stage03Step::BreadTaken, "t009");
    }
}

// The tag is only logged; what follows depends on the step and its flag. Closing the helmet's or
// the wheat's window therefore moves nothing on.
void GamePlayStage03Layer::callBackItemsClose(int tag) {
    engine::log("GamePlayStage03Layer::__callBackItemsClose tag[%d]", tag);
    if (_stageEnd) {
        fadeInLayer();
        return;
    }
    if (step() == Stage03Step::BakerGaveBread && _item9Given) {
        fadeInLayer();
    } else if (step() == Stage03Step::BirdInTheTree && _birdCaught) {
        talkOn(Stage03Step::BirdCaught, "t011");
    }
}

void GamePlayStage03Layer::callBackLayerClose(int locationTag, int tag) {
    // Leaving the deep forest brings back the forest's own music.
    if (locationTag == kLocationPhantomForest && tag == kSubRoomTag) Sounds::playBgmLocation(kLocationPhantomForest);
}

// Starts the bird talk on the first arrival after BreadTaken. The step then becomes BirdInTheTree,
// so coming back does not repeat it, and tapForestTree begins to accept the bread.
void GamePlayStage03Layer::callBackLocationChange(int locationTag) {
    if (locationTag == kLocationPhantomForest && step() == Stage03Step::BreadTaken)
        talkOn(Stage03Step::BirdInTheTree, "t010");
}

// The place must be told apart first because item tags repeat between places: 1 is Edy in the
// Barn, Ziru in the forest and the bakery in the village.
void GamePlayStage03Layer::callBackLayerItems(int locationTag, int itemTag) {
    switch (locationTag) {
        case kLocationBarn: __barnItemEvents(itemTag); break;
        case kLocationPhantomForest: __phantomForestItemEvents(itemTag); break;
        case kLocationCastleOfKing: __castleOfKingItemEvents(itemTag); break;
        case kLocationFrogVillage: __frogVillageItemEvents(itemTag); break;
        default: break;
    }
}

}  // namespace GamePlay

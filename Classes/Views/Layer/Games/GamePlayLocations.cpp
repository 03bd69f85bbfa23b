// The stage's locations: which location layers a stage has, which one shows,
// and how the footer's arrows cycle through them.
#include <vector>

#include "Classes/Common/Handler.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Common/GameRoomName.h"
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PFSubPopup01Layer.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/Location/Barn/sBarnLayer.h"
#include "Classes/Views/Layer/Games/Location/CastleOfKing/sCastleOfKingLayer.h"
#include "Classes/Views/Layer/Games/Location/CastleOfWitch/sCastleOfWitchLayer.h"
#include "Classes/Views/Layer/Games/Location/FrogVillage/sFrogVillageLayer.h"
#include "Classes/Views/Layer/Games/Location/PhantomForest/sPhantomForestLayer.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {

// What one stage sets up, looked up by its number. The two counts give the highest location tag in
// the arrows' cycle, before and after the stage is extended; where both are equal, as in stage 1,
// extending changes nothing.
struct StageLocations {
    std::vector<int> created;  // in order of creation: later ones draw above
    std::vector<int> hidden;   // hidden before the shown one is chosen
    int count;
    int extendedCount;
};

// Builds a fresh table on each call, so callers hold their own copy. The Barn comes last in each
// non-empty list and so lies on top until it is hidden. A stage number without a case gets no
// layers and a count of 1.
StageLocations locationsOf(int stage) {
    switch (stage) {
        case 1: return {{kLocationBarn}, {1}, 1, 1};
        case 2: return {{kLocationCastleOfKing, kLocationPhantomForest, kLocationBarn}, {1, 2, 3}, 2, 3};
        case 3:
        case 4:
            return {{kLocationFrogVillage, kLocationCastleOfKing, kLocationPhantomForest, kLocationBarn},
                    {1, 2, 3, 4},
                    4,
                    4};
        case 5:
        case 7:
            // Stages 5 and 7 differ only in the first count: stage 5 cycles through 4 locations
            // until it is extended to 5, while stage 7 has all 5 from the start.
            return {{kLocationCastleOfWitch, kLocationFrogVillage, kLocationCastleOfKing, kLocationPhantomForest,
                     kLocationBarn},
                    {1, 2, 3, 4, 5},
                    stage == 5 ? 4 : 5,
                    5};
        case 6: return {{kLocationCastleOfWitch, kLocationBarn}, {5}, 1, 1};
        default: return {{}, {1}, 1, 1};
    }
}

// The layer of a location, or null (logged) for a tag that names none, or
// when the location's file for the stage cannot be read.
engine::Layer* createLocation(int locationTag) {
    switch (locationTag) {
        case kLocationBarn: return Barn::sBarnLayer::create();
        case kLocationPhantomForest: return PhantomForest::sPhantomForestLayer::create();
        case kLocationCastleOfKing: return CastleOfKing::sCastleOfKingLayer::create();
        case kLocationFrogVillage: return FrogVillage::sFrogVillageLayer::create();
        case kLocationCastleOfWitch: return CastleOfWitch::sCastleOfWitchLayer::create();
        default:
            engine::log("GamePlayLayerCommon: there is no location %d; it is left out", locationTag);
            return nullptr;
    }
}

}  // namespace

void GamePlayLayerCommon::createLocationLayers() {
    for (int location : locationsOf(_stageTag).created) {
        engine::Layer* layer = createLocation(location);
        // One location that cannot be made is skipped and the others are still built;
        // setLocationLayer then finds no child under its tag and refuses to go there.
        if (layer == nullptr) continue;
        // Stage 6 shows the Barn under the witch's castle only as a picture.
        const bool handlers = !(_stageTag == 6 && location == kLocationBarn);
        // Only a LocationLayer has these handlers to set. A layer that fails the cast is still
        // added below, without them.
        if (auto* place = dynamic_cast<common::LocationLayer*>(layer); place != nullptr && handlers) {
            place->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
            place->setCallBackAnime(this, &GamePlayLayerCommon::__callBackLayerAnime);
        }
        // All locations share z 0, so the order of adding decides which one covers the others.
        addChild(layer, 0);
        layer->setTag(location);
    }
}

// Shows one location and hides the others by toggling visibility; no layer is created or removed
// here, so each keeps its state while hidden. The second argument is not used.
void GamePlayLayerCommon::setLocationLayer(int locationTag, int, bool extended) {
    engine::log("setLocationLayer::locationTag[%d]", locationTag);
    // Extension is a latch: once a call has passed true, later calls count as extended even when
    // they pass false. In stage 2 the count goes from 2 to 3 and stays there, although the arrows
    // pass false.
    if (_extendedLocation) {
        extended = true;
    } else {
        _extendedLocation = extended;
    }
    const StageLocations locations = locationsOf(_stageTag);
    _locationCount = extended ? locations.extendedCount : locations.count;

    engine::Node* shown = getChildByTag(locationTag);
    if (shown == nullptr || locationTag < kLocationBarn || locationTag > kLocationCastleOfWitch) {
        // The arrows of stage 6 can point at a location the stage never made.
        engine::log("setLocationLayer: this stage has no location %d; nothing changes", locationTag);
        return;
    }
    // The list may include the location about to be shown, so hiding has to come before
    // setVisible(true) below. Tags without a layer are passed over.
    for (int location : locations.hidden) {
        if (auto* layer = getChildByTag(location)) layer->setVisible(false);
    }
    Sounds::playBgmLocation(locationTag);
    _locationTag = locationTag;
    shown->setVisible(true);
    if (auto* plate = getRoomName()) plate->setRoomName(locationTag);
}

// Passing false cannot undo an extension made earlier, because setLocationLayer keeps the latch.
void GamePlayLayerCommon::moveLocation(int locationTag, int ignored) { setLocationLayer(locationTag, ignored, false); }

void GamePlayLayerCommon::__callBackLeft(engine::Ref*) {
    int next = _locationTag - 1;
    // Wraps from the first location to the last. In stage 2 before the extension, tag 1 gives 0,
    // which becomes 2.
    if (next <= 0) next = _locationCount;
    engine::log("setLocationLayer::__callBackLeft[%d]", next);
    const int before = _locationTag;
    setLocationLayer(next, 0, false);
    // A refused move leaves _locationTag as it was and reports nothing. With a count of 1 the
    // arrow leads back to the same location, so next equals before and the stage is still told.
    if (_locationTag != before || next == before) callBackLocationChange(_locationTag);
}

void GamePlayLayerCommon::__callBackRight(engine::Ref*) {
    // At or beyond the count it wraps to 1: with a count of 3 the order is 1, 2, 3, 1.
    const int next = _locationTag < _locationCount ? _locationTag + 1 : 1;
    engine::log("setLocationLayer::__callBackRight[%d]", next);
    const int before = _locationTag;
    setLocationLayer(next, 0, false);
    if (_locationTag != before || next == before) callBackLocationChange(_locationTag);
}

// One number serves as both z order and tag, so a close-up can be looked up by the value it was
// layered with. The handlers are set before the layer is added and shown, so they are in place by
// the time it appears.
void GamePlayLayerCommon::openStumpCloseUp(int number, int zAndTag) {
    auto* stump = PhantomForest::PFSubPopup01Layer::create(number, 1);
    if (stump == nullptr) {
        logMissingLayer(zAndTag);
        return;
    }
    stump->setCallBackOpen(this, &GamePlayLayerCommon::__callBackLayerOpen);
    stump->setCallBackClose(this, &GamePlayLayerCommon::__callBackLayerClose);
    stump->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
    stump->setEnabled(false);
    addChild(stump, zAndTag, zAndTag);
    stump->show();
}

// Only the throne room opens a layer; the three characters just load a talk. A tag outside these
// cases falls to the default and does nothing.
void GamePlayLayerCommon::talkInCastleOfKing(int itemTag) {
    switch (static_cast<CastleOfKingTag>(itemTag)) {
        case CastleOfKingTag::ThroneRoom:
            if (auto* room = addScriptLayer(CastleOfKing::CastleOfKingSub01Layer::create(), kSubRoomTag)) room->show();
            break;
        case CastleOfKingTag::King: loadStageText("CastleOfKingKing01"); break;
        case CastleOfKingTag::Princess: loadStageText("CastleOfKingPrincess01"); break;
        case CastleOfKingTag::Pawn: loadStageText("CastleOfKingPawn01"); break;
        default: break;
    }
}

}  // namespace GamePlay

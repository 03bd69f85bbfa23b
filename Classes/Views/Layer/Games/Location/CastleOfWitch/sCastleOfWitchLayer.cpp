/*
 * Plays the witch's castle timelines that the stage-5 notifications ask for. A notification
 * reaches its selector through the table, and the selector names a timeline either on one of two
 * side layers, found by tag, or on the root of the main file. The sides are created in
 * addOverlays, which the base class calls during loading once the root is in place, so they exist
 * before the observers are registered.
 */
#include "Classes/Views/Layer/Games/Location/CastleOfWitch/sCastleOfWitchLayer.h"

#include "engine/scene/Director.h"

namespace CastleOfWitch {

namespace {

// Must agree with the stage number in the table below, whose L and R entries act on the sides that
// are added only in this stage.
constexpr int kSidesStage = 5;

// Stage 0 switches the replay off: __checkCollectionTimeline returns before it looks at
// replayCollection, so the second 0 is not used.
constexpr common::LocationDescription kCastleOfWitch{
    .layerName = "sCastleOfWitchLayer",
    .locationTag = sCastleOfWitchLayer::kLocationTag,
    .mainFileFormat = common::kCastleOfWitchMainFileFormat,
    .reportsKeyframeNode = true,
    .replayStage = 0,
    .replayCollection = 0,
};

using engine::notificationSelector;

// L and R in a name pick the side, and the rest picks the timeline. For example,
// "S05COWSetHashigoR" calls __callSetHashigoRTimeline, which runs "SetHashigo" on the child tagged
// 124. The four snake entries go to the root instead.
const common::StageObserver kObservers[] = {
    {5, "S05COWSetHashigoL", notificationSelector(&sCastleOfWitchLayer::__callSetHashigoLTimeline)},
    {5, "S05COWCandleIgnitionL", notificationSelector(&sCastleOfWitchLayer::__callCandleIgnitionLTimeline)},
    {5, "S05COWHashigoGetL", notificationSelector(&sCastleOfWitchLayer::__callHashigoGetLTimeline)},
    {5, "S05COWSetHashigoIgnitionL", notificationSelector(&sCastleOfWitchLayer::__callSetHashigoIgnitionLTimeline)},
    {5, "S05COWIgnitionHashigoGetL", notificationSelector(&sCastleOfWitchLayer::__callIgnitionHashigoGetLTimeline)},
    {5, "S05COWSetHashigoR", notificationSelector(&sCastleOfWitchLayer::__callSetHashigoRTimeline)},
    {5, "S05COWCandleIgnitionR", notificationSelector(&sCastleOfWitchLayer::__callCandleIgnitionRTimeline)},
    {5, "S05COWHashigoGetR", notificationSelector(&sCastleOfWitchLayer::__callHashigoGetRTimeline)},
    {5, "S05COWSetHashigoIgnitionR", notificationSelector(&sCastleOfWitchLayer::__callSetHashigoIgnitionRTimeline)},
    {5, "S05COWIgnitionHashigoGetR", notificationSelector(&sCastleOfWitchLayer::__callIgnitionHashigoGetRTimeline)},
    {5, "S05COWTopSnakeVisible01", notificationSelector(&sCastleOfWitchLayer::__callTopSnakeVisible01Timeline)},
    {5, "S05COWTopSnakeVisible02", notificationSelector(&sCastleOfWitchLayer::__callTopSnakeVisible02Timeline)},
    {5, "S05COWBottomSnakeVisible01", notificationSelector(&sCastleOfWitchLayer::__callBottomSnakeVisible01Timeline)},
    {5, "S05COWBottomSnakeVisible02", notificationSelector(&sCastleOfWitchLayer::__callBottomSnakeVisible02Timeline)},
};

}  // namespace

sCastleOfWitchLayer::sCastleOfWitchLayer() : LocationLayerOf(kCastleOfWitch, kObservers) {}

// In another stage, such as 6, no side is read, and the table registers no observers that would
// look for one.
void sCastleOfWitchLayer::addOverlays() {
    if (getStageTag() != kSidesStage) return;
    addSide("CCB/Games/Location/CastleOfWitch/LeftGimmickStage05.ccbi", kLeftSideTag);
    addSide("CCB/Games/Location/CastleOfWitch/RightGimmickStage05.ccbi", kRightSideTag);
}

// A side that cannot be read is left out: the hall stays playable, and what
// the script asks of that side is logged and skipped.
void sCastleOfWitchLayer::addSide(const char* file, int tag) {
    CCBCOWDoorGimmick* side = readCastleFile<CCBCOWDoorGimmick>(file, "gimmickLayer", "sCastleOfWitchLayer::addSide");
    if (side == nullptr) return;
    // The same position the base class gives the root, so that the side files and the main file
    // share one origin.
    side->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    // The tag is what findSide looks for later; no pointer to the side is kept.
    addChild(side, 0, tag);
}

// Looked up afresh at each call, so a side that was left out gives null here and never a stale
// pointer.
CCBCOWDoorGimmick* sCastleOfWitchLayer::findSide(int tag) const {
    return common::childOfClass<CCBCOWDoorGimmick>(this, tag, "sCastleOfWitchLayer::findSide");
}

// A missing side ends the request here, so the selectors below need no checks of their own.
void sCastleOfWitchLayer::runSideTimeline(int tag, const char* name) {
    if (CCBCOWDoorGimmick* side = findSide(tag)) side->runTimeline(name);
}

// Both sides are read as the same class and share their timeline names, so an L method and its R
// twin differ only in the tag they pass.
void sCastleOfWitchLayer::__callSetHashigoLTimeline(engine::Ref*) { runSideTimeline(kLeftSideTag, "SetHashigo"); }
void sCastleOfWitchLayer::__callCandleIgnitionLTimeline(engine::Ref*) {
    runSideTimeline(kLeftSideTag, "CandleIgnition");
}
void sCastleOfWitchLayer::__callHashigoGetLTimeline(engine::Ref*) { runSideTimeline(kLeftSideTag, "HashigoGet"); }
void sCastleOfWitchLayer::__callSetHashigoIgnitionLTimeline(engine::Ref*) {
    runSideTimeline(kLeftSideTag, "SetHashigoIgnition");
}
void sCastleOfWitchLayer::__callIgnitionHashigoGetLTimeline(engine::Ref*) {
    runSideTimeline(kLeftSideTag, "IgnitionHashigoGet");
}
void sCastleOfWitchLayer::__callSetHashigoRTimeline(engine::Ref*) { runSideTimeline(kRightSideTag, "SetHashigo"); }
void sCastleOfWitchLayer::__callCandleIgnitionRTimeline(engine::Ref*) {
    runSideTimeline(kRightSideTag, "CandleIgnition");
}
void sCastleOfWitchLayer::__callHashigoGetRTimeline(engine::Ref*) { runSideTimeline(kRightSideTag, "HashigoGet"); }
void sCastleOfWitchLayer::__callSetHashigoIgnitionRTimeline(engine::Ref*) {
    runSideTimeline(kRightSideTag, "SetHashigoIgnition");
}
void sCastleOfWitchLayer::__callIgnitionHashigoGetRTimeline(engine::Ref*) {
    runSideTimeline(kRightSideTag, "IgnitionHashigoGet");
}
// The snakes belong to the main file, so these four go through runRootTimeline and do not depend
// on the sides.
void sCastleOfWitchLayer::__callTopSnakeVisible01Timeline(engine::Ref*) { runRootTimeline("TopSnakeVisible01"); }
void sCastleOfWitchLayer::__callTopSnakeVisible02Timeline(engine::Ref*) { runRootTimeline("TopSnakeVisible02"); }
void sCastleOfWitchLayer::__callBottomSnakeVisible01Timeline(engine::Ref*) { runRootTimeline("BottomSnakeVisible01"); }
void sCastleOfWitchLayer::__callBottomSnakeVisible02Timeline(engine::Ref*) { runRootTimeline("BottomSnakeVisible02"); }

}  // namespace CastleOfWitch

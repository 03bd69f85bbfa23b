/*
 * Turns the stage-3 notifications for the frog village into timelines of its main file. Each
 * selector passes one fixed name to runRootTimeline, and the base class handles loading, the
 * replay at load and the life of the observers.
 */
#include "Classes/Views/Layer/Games/Location/FrogVillage/sFrogVillageLayer.h"

namespace FrogVillage {

namespace {

constexpr common::LocationDescription kFrogVillage{
    .layerName = "sFrogVillageLayer",
    .locationTag = sFrogVillageLayer::kLocationTag,
    .mainFileFormat = common::kFrogVillageMainFileFormat,
    .reportsKeyframeNode = false,
    .replayStage = 3,
    .replayCollection = 3,
};

// All entries are for stage 3, so in any other stage this layer registers no observers.
// "S03FVAfterTimeline" uses the base class selector, the same method that the replay at load
// calls.
const common::StageObserver kObservers[] = {
    {3, "S03FVCatTimeline", engine::notificationSelector(&sFrogVillageLayer::__callCatTimeline)},
    {3, "S03FVPawnTimeline", engine::notificationSelector(&sFrogVillageLayer::__callPawnTimeline)},
    {3, "S03FVAfterTimeline", engine::notificationSelector(&common::LocationLayer::__callAfterTimeline)},
    {3, "S03FVCatAfterTimeline", engine::notificationSelector(&sFrogVillageLayer::__callCatAfterTimeline)},
    {3, "S03FVPawnAfterTimeline", engine::notificationSelector(&sFrogVillageLayer::__callPawnAfterTimeline)},
    {3, "S03FVDefaultTimeline", engine::notificationSelector(&sFrogVillageLayer::__callDefaultTimeline)},
};

}  // namespace

sFrogVillageLayer::sFrogVillageLayer() : LocationLayerOf(kFrogVillage, kObservers) {}

void sFrogVillageLayer::__callCatTimeline(engine::Ref*) { runRootTimeline("CatTimeline"); }
void sFrogVillageLayer::__callPawnTimeline(engine::Ref*) { runRootTimeline("PawnTimeline"); }
void sFrogVillageLayer::__callCatAfterTimeline(engine::Ref*) { runRootTimeline("CatAfterTimeline"); }
void sFrogVillageLayer::__callPawnAfterTimeline(engine::Ref*) { runRootTimeline("PawnAfterTimeline"); }
// This timeline name has a space in it, unlike the others, and has to match the name in the scene
// file exactly.
void sFrogVillageLayer::__callDefaultTimeline(engine::Ref*) { runRootTimeline("Default Timeline"); }

}  // namespace FrogVillage

/*
 * Sets up the phantom forest for stages 2, 3 and 5: the two stage-3 selectors run timelines of
 * their own, and the rest is left to the base class.
 */
#include "Classes/Views/Layer/Games/Location/PhantomForest/sPhantomForestLayer.h"

namespace PhantomForest {

namespace {

// Timeline reports carry the node that ran the keyframe, so the owner cannot count on the sender
// being this layer.
constexpr common::LocationDescription kPhantomForest{
    .layerName = "sPhantomForestLayer",
    .locationTag = sPhantomForestLayer::kLocationTag,
    .mainFileFormat = common::kPhantomForestMainFileFormat,
    .reportsKeyframeNode = true,
    .replayStage = 5,
    .replayCollection = 7,
};

const auto kAfter = engine::notificationSelector(&common::LocationLayer::__callAfterTimeline);

// "AfterTimeline" can be asked for in stages 2 and 5, but the replay at load covers stage 5 alone.
const common::StageObserver kObservers[] = {
    {2, "S02PFAfterTimeline", kAfter},
    {3, "S03PFSetPan", engine::notificationSelector(&sPhantomForestLayer::__callSetPanTimeline)},
    {3, "S03PFGetTori", engine::notificationSelector(&sPhantomForestLayer::__callGetToriTimeline)},
    {5, "S05PFAfterTimeline", kAfter},
};

}  // namespace

sPhantomForestLayer::sPhantomForestLayer() : LocationLayerOf(kPhantomForest, kObservers) {}

void sPhantomForestLayer::__callSetPanTimeline(engine::Ref*) { runRootTimeline("SetPan"); }
void sPhantomForestLayer::__callGetToriTimeline(engine::Ref*) { runRootTimeline("GetTori"); }

}  // namespace PhantomForest

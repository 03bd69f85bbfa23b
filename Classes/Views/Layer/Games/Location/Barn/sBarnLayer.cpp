/*
 * Supplies the Barn's description and notification table to LocationLayerOf, which does all the
 * loading, observing and replaying.
 */
#include "Classes/Views/Layer/Games/Location/Barn/sBarnLayer.h"

namespace Barn {

namespace {

constexpr common::LocationDescription kBarn{
    .layerName = "sBarnLayer",
    .locationTag = sBarnLayer::kLocationTag,
    .mainFileFormat = common::kBarnMainFileFormat,
    .reportsKeyframeNode = false,
    .replayStage = 2,
    .replayCollection = 2,
};

const auto kAfter = engine::notificationSelector(&common::LocationLayer::__callAfterTimeline);

// The layer keeps a span over this table, not a copy, so the table must outlive every layer.
const common::StageObserver kObservers[] = {
    {2, "S02BarnAfterTimeline", kAfter},
    {5, "S05BarnAfterTimeline", kAfter},
    {7, "S07BarnAfterTimeline", kAfter},
};

}  // namespace

sBarnLayer::sBarnLayer() : LocationLayerOf(kBarn, kObservers) {}

}  // namespace Barn

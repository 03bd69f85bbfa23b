/*
 * Configures the shared location layer for the king's castle; the class adds no behaviour of its
 * own.
 */
#include "Classes/Views/Layer/Games/Location/CastleOfKing/sCastleOfKingLayer.h"

namespace CastleOfKing {

namespace {

constexpr common::LocationDescription kCastleOfKing{
    .layerName = "sCastleOfKingLayer",
    .locationTag = sCastleOfKingLayer::kLocationTag,
    .mainFileFormat = common::kCastleOfKingMainFileFormat,
    .reportsKeyframeNode = false,
    .replayStage = 2,
    .replayCollection = 5,
};

// The selector belongs to the base class, so this one notification needs no method here.
const common::StageObserver kObservers[] = {
    {2, "S02COKAfterTimeline", engine::notificationSelector(&common::LocationLayer::__callAfterTimeline)},
};

}  // namespace

sCastleOfKingLayer::sCastleOfKingLayer() : LocationLayerOf(kCastleOfKing, kObservers) {}

}  // namespace CastleOfKing

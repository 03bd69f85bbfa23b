#pragma once

// The king's castle (location 3) in the stage in play: its main scene file,
// its object taps and timeline reports for the stage layer, and the
// "AfterTimeline" the stage-2 script asks for. In stage 2 the file starts in
// that state when the player already found mouse 5.

#include "Classes/Views/CCBI/Location/CastleOfKing/CCBCastleOfKing.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/Macros.h"

namespace CastleOfKing {

class sCastleOfKingLayer : public common::LocationLayerOf<CCBCastleOfKing, CCBCastleOfKingLoader> {
public:
    ENGINE_CREATE_FUNC(sCastleOfKingLayer)

    static constexpr int kLocationTag = 3;

protected:
    sCastleOfKingLayer();
};

}  // namespace CastleOfKing

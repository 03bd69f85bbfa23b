#pragma once

// The Barn (location 1) in the stage in play: its main scene file, its
// object taps and timeline reports for the stage layer, and the
// "AfterTimeline" that the scripts of stages 2, 5 and 7 ask for. In stage 2
// the file starts in that state when the player already found mouse 2.

#include "Classes/Views/CCBI/Location/Barn/CCBBarn.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/Macros.h"

namespace Barn {

class sBarnLayer : public common::LocationLayerOf<CCBBarn, CCBBarnLoader> {
public:
    ENGINE_CREATE_FUNC(sBarnLayer)

    static constexpr int kLocationTag = 1;

protected:
    sBarnLayer();
};

}  // namespace Barn

#pragma once

// The phantom forest (location 2) in the stage in play: its main scene
// file, its object taps and timeline reports for the stage layer, and the
// timelines the scripts of stages 2, 3 and 5 ask for. Unlike the other
// locations it reports a timeline's end with the node that ran the keyframe.
// In stage 5 the file starts in its "AfterTimeline" state when the player
// already found mouse 7.

#include "Classes/Views/CCBI/Location/PhantomForest/CCBPhantomForest.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/Macros.h"

namespace PhantomForest {

class sPhantomForestLayer : public common::LocationLayerOf<CCBPhantomForest, CCBPhantomForestLoader> {
public:
    ENGINE_CREATE_FUNC(sPhantomForestLayer)

    static constexpr int kLocationTag = 2;

    void __callSetPanTimeline(engine::Ref* sender = nullptr);
    void __callGetToriTimeline(engine::Ref* sender = nullptr);

protected:
    sPhantomForestLayer();
};

}  // namespace PhantomForest

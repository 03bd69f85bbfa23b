#pragma once

// The frog village (location 4) in the stage in play: its main scene file,
// its object taps and timeline reports for the stage layer, and the cat,
// pawn and restoring timelines the stage-3 script asks for. In stage 3 the
// file starts in its "AfterTimeline" state when the player already found
// mouse 3. The stage-2 script shows it for a while as a picture, without
// handlers.

#include "Classes/Views/CCBI/Location/FrogVillage/CCBFrogVillage.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/Macros.h"

namespace FrogVillage {

class sFrogVillageLayer : public common::LocationLayerOf<CCBFrogVillage, CCBFrogVillageLoader> {
public:
    ENGINE_CREATE_FUNC(sFrogVillageLayer)

    static constexpr int kLocationTag = 4;

    void __callCatTimeline(engine::Ref* sender = nullptr);
    void __callPawnTimeline(engine::Ref* sender = nullptr);
    void __callCatAfterTimeline(engine::Ref* sender = nullptr);
    void __callPawnAfterTimeline(engine::Ref* sender = nullptr);
    void __callDefaultTimeline(engine::Ref* sender = nullptr);

protected:
    sFrogVillageLayer();
};

}  // namespace FrogVillage

#pragma once

// The king's castle's sub-room, the throne room ("sub001Stage%02d.ccbi" of
// the stage in play). It keeps no state: the stage-3 script sets its look
// on each opening through the runners.

#include "Classes/Views/CCBI/Location/LocationRoom.h"

namespace CastleOfKing {

class CastleOfKingSub01Layer : public common::LocationSubRoom {
public:
    static CastleOfKingSub01Layer* create();

    // One operation per timeline; those taking the sender are also the
    // selectors of the room's notifications.
    void __callAfterTimeline(engine::Ref* sender = nullptr);
    void __callDefaultTimeline();
    void __callNonePawnTimeline();
    void __callNonePawnAfterTimeline(engine::Ref* sender = nullptr);
    // The pawn at home without the helmet the cat took.
    void __callBarePawnTimeline();
    void __callBarePawnAfterTimeline(engine::Ref* sender = nullptr);

protected:
    CastleOfKingSub01Layer();
};

}  // namespace CastleOfKing

#pragma once

// The frog village's sub-room, the bakery ("sub001Stage%02d.ccbi" of the
// stage in play), opened by the scripts of stages 3, 4, 5 and 7.

#include "Classes/Views/CCBI/Location/LocationRoom.h"

namespace FrogVillage {

class FrogVillageSub01Layer : public common::LocationSubRoom {
public:
    static FrogVillageSub01Layer* create();

    // The runner of the scripts of stages 3 and 4 and the selector of the
    // room's notifications.
    void __callAfterTimeline(engine::Ref* sender = nullptr);

protected:
    FrogVillageSub01Layer();
};

}  // namespace FrogVillage

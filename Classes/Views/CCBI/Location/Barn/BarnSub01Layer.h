#pragma once

// The Barn's only sub-room ("sub001Stage%02d.ccbi" of the stage in play),
// opened by the stage scripts over the Barn. Stage 1 is played inside it.

#include "Classes/Views/CCBI/Location/LocationRoom.h"

namespace Barn {

inline constexpr const char* kBarnSubRoomFileFormat = "CCB/Games/Location/Barn/sub001Stage%02d.ccbi";

class BarnSub01Layer : public common::LocationSubRoom {
public:
    static BarnSub01Layer* create();

    // One operation per timeline; those taking the sender are also the
    // selectors of the room's notifications.
    void __callDefaultTimeline();
    void __callAfterTimeline();
    void __callAfterTimelineObserver(engine::Ref* sender);
    void __callMouseTimeline(engine::Ref* sender = nullptr);
    void __callGetBagTimeline(engine::Ref* sender = nullptr);

protected:
    BarnSub01Layer();
};

}  // namespace Barn

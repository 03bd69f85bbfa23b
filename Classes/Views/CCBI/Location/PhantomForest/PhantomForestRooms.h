#pragma once

// The phantom forest's sub-room and its two plain close-ups, opened by the
// stage scripts over the forest:
//
//   PhantomForestSub01Layer    the deep forest ("sub001Stage%02d.ccbi")
//   PhantomForestPopup01Layer  the rabbit's burrow ("mainPopup01.ccbi")
//   PFSubPopup02Layer          the hollow tree ("sub001Popup05.ccbi")
//
// They follow the script's notifications of their stage with timelines and
// keep nothing: a script that opens one again restores it with a runner.

#include "Classes/Views/CCBI/Location/LocationRoom.h"

namespace PhantomForest {

class PhantomForestSub01Layer : public common::LocationSubRoom {
public:
    static PhantomForestSub01Layer* create();

    // One operation per timeline; those taking the sender are also the
    // selectors of the room's notifications.
    void __callAfterTimeline();
    void __callOpenKinokawaAfterTimeline(engine::Ref* sender = nullptr);
    void __callOpenGimicTimeline(engine::Ref* sender = nullptr);

protected:
    PhantomForestSub01Layer();
};

class PhantomForestPopup01Layer : public common::LocationCloseUp {
public:
    static PhantomForestPopup01Layer* create(int priority);

    void __callDidNotGetRabbitTimeline();
    void __callSetCarrotTimeline(engine::Ref* sender = nullptr);
    void __callGetRabbitTimeline(engine::Ref* sender = nullptr);
    // Opened again once the rabbit is caught: the burrow empty and the way
    // it showed open.
    void __callGotRabbitTimeline();

protected:
    PhantomForestPopup01Layer();
};

class PFSubPopup02Layer : public common::LocationCloseUp {
public:
    static PFSubPopup02Layer* create(int priority);

    void __callAfterTimeline();
    void __callTapUroTimeline(engine::Ref* sender = nullptr);

protected:
    PFSubPopup02Layer();
};

}  // namespace PhantomForest

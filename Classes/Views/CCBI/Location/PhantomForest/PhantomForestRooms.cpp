/*
 * Joins each room to its scene file, its table of notifications and its timelines. The
 * constructors hand file and table to the shared room base, which registers the entries of the
 * stage in play once the entrance is over. From then on a posted name calls its selector, which
 * runs one timeline; scripts can call the same methods directly.
 */
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"

#include "Classes/Common/Autoreleased.h"

namespace PhantomForest {

namespace {

// The room base keeps only a span over such a table, so the tables need static storage that
// outlives every room. On stage 5 a post of "S05PFOpenGimic" runs "OpenGimic".
const common::StageObserver kSubRoomObservers[] = {
    {5, "S05PFOpenGimic", engine::notificationSelector(&PhantomForestSub01Layer::__callOpenGimicTimeline)},
    {5, "S05PFOpenKinokawaAfter",
     engine::notificationSelector(&PhantomForestSub01Layer::__callOpenKinokawaAfterTimeline)},
};

// The burrow's file does not depend on the stage, but its entries do: on any stage other than 2
// nothing here matches.
const common::StageObserver kBurrowObservers[] = {
    {2, "S02PFSetCarrot", engine::notificationSelector(&PhantomForestPopup01Layer::__callSetCarrotTimeline)},
    {2, "S02PFGetRabbit", engine::notificationSelector(&PhantomForestPopup01Layer::__callGetRabbitTimeline)},
};

const common::StageObserver kHollowObservers[] = {
    {5, "S05PFtapUro", engine::notificationSelector(&PFSubPopup02Layer::__callTapUroTimeline)},
};

}  // namespace

PhantomForestSub01Layer::PhantomForestSub01Layer()
    : LocationSubRoom("PhantomForestSub01Layer", "CCB/Games/Location/PhantomForest/sub001Stage%02d.ccbi",
                      kSubRoomObservers) {}

PhantomForestSub01Layer* PhantomForestSub01Layer::create() {
    auto* room = new PhantomForestSub01Layer();
    // The sub-room brings its own fixed touch priority, whereas the close-ups below take theirs
    // from the caller.
    return common::autoreleasedIf(room, room->init(kPriority));
}

void PhantomForestSub01Layer::__callAfterTimeline() { runTimeline("AfterTimeline"); }
void PhantomForestSub01Layer::__callOpenKinokawaAfterTimeline(engine::Ref*) { runTimeline("OpenKinokawaAfter"); }
void PhantomForestSub01Layer::__callOpenGimicTimeline(engine::Ref*) { runTimeline("OpenGimic"); }

PhantomForestPopup01Layer::PhantomForestPopup01Layer()
    : LocationCloseUp("PhantomForestPopup01Layer", "CCB/Games/Location/PhantomForest/mainPopup01.ccbi",
                      kBurrowObservers) {}

PhantomForestPopup01Layer* PhantomForestPopup01Layer::create(int priority) {
    auto* closeUp = new PhantomForestPopup01Layer();
    return common::autoreleasedIf(closeUp, closeUp->init(priority));
}

// Neither this nor __callGotRabbitTimeline stands in the burrow's table, so no notification of
// that table starts them; they run when called directly.
void PhantomForestPopup01Layer::__callDidNotGetRabbitTimeline() { runTimeline("DidNotGetRabbit"); }
void PhantomForestPopup01Layer::__callSetCarrotTimeline(engine::Ref*) { runTimeline("SetCarrot"); }
void PhantomForestPopup01Layer::__callGetRabbitTimeline(engine::Ref*) { runTimeline("GetRabbit"); }
void PhantomForestPopup01Layer::__callGotRabbitTimeline() { runTimeline("GotRabbit"); }

PFSubPopup02Layer::PFSubPopup02Layer()
    : LocationCloseUp("PFSubPopup02Layer", "CCB/Games/Location/PhantomForest/sub001Popup05.ccbi", kHollowObservers) {}

PFSubPopup02Layer* PFSubPopup02Layer::create(int priority) {
    auto* closeUp = new PFSubPopup02Layer();
    return common::autoreleasedIf(closeUp, closeUp->init(priority));
}

// Has no table entry either, unlike the "tapUro" timeline, which a stage 5 post can start.
void PFSubPopup02Layer::__callAfterTimeline() { runTimeline("AfterTimeline"); }
void PFSubPopup02Layer::__callTapUroTimeline(engine::Ref*) { runTimeline("tapUro"); }

}  // namespace PhantomForest

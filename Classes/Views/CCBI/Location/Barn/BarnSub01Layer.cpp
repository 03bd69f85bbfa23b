/*
 * Plays a sub-room's timelines, either on a direct call or in answer to a notification. The
 * constructor hands the base a table that ties stage and notification name to a method, and each
 * method starts one timeline.
 */
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"

#include "Classes/Common/Autoreleased.h"

namespace Barn {

namespace {

// Each row gives a stage, a notification name and the method to run. Four rows share one method,
// because their stages end in a timeline of the same name.
const common::StageObserver kObservers[] = {
    {1, "S01BarnAfterTimeline", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
    {1, "S01BarnGetBagTimeline", engine::notificationSelector(&BarnSub01Layer::__callGetBagTimeline)},
    {1, "S01BarnMouseTimeline", engine::notificationSelector(&BarnSub01Layer::__callMouseTimeline)},
    {2, "S02BarnAfterTimelineNezumi", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
    {3, "S03BarnAfterTimeline", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
    {7, "S07BarnSubAfterTimeline", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
};

}  // namespace

BarnSub01Layer::BarnSub01Layer() : LocationSubRoom("BarnSub01Layer", kBarnSubRoomFileFormat, kObservers) {}

BarnSub01Layer* BarnSub01Layer::create() {
    auto* room = new BarnSub01Layer();
    return common::autoreleasedIf(room, room->init(kPriority));
}

void BarnSub01Layer::__callDefaultTimeline() { runTimeline("Default Timeline"); }
void BarnSub01Layer::__callAfterTimeline() { runTimeline("AfterTimeline"); }
// Notification selectors take a sender, so this wraps the plain method that scripts can call
// directly.
void BarnSub01Layer::__callAfterTimelineObserver(engine::Ref*) { __callAfterTimeline(); }
void BarnSub01Layer::__callMouseTimeline(engine::Ref*) { runTimeline("mouseTimeline"); }
void BarnSub01Layer::__callGetBagTimeline(engine::Ref*) { runTimeline("getBagTimeline"); }

}  // namespace Barn

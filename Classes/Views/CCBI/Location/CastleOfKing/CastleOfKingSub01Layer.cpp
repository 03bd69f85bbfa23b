/*
 * Ties one sub-room to its scene file and gives each of its timelines a runner. The base class
 * gets the room's name, a file pattern with a stage number and the observer table, and each runner
 * passes one fixed name to runTimeline. No runner sets a field, so the last call decides the look.
 */
#include "Classes/Views/CCBI/Location/CastleOfKing/CastleOfKingSub01Layer.h"

#include "Classes/Common/Autoreleased.h"

namespace CastleOfKing {

namespace {

// Runners listed here take the sender, as the selector type needs; the others are reached by
// direct call alone.
const common::StageObserver kObservers[] = {
    {3, "S03COKAfterTimeline", engine::notificationSelector(&CastleOfKingSub01Layer::__callAfterTimeline)},
    {3, "S03COKNonePawnAfterTimeline",
     engine::notificationSelector(&CastleOfKingSub01Layer::__callNonePawnAfterTimeline)},
    {3, "S03COKBarePawnAfterTimeline",
     engine::notificationSelector(&CastleOfKingSub01Layer::__callBarePawnAfterTimeline)},
};

}  // namespace

CastleOfKingSub01Layer::CastleOfKingSub01Layer()
    : LocationSubRoom("CastleOfKingSub01Layer", "CCB/Games/Location/CastleOfKing/sub001Stage%02d.ccbi", kObservers) {}

CastleOfKingSub01Layer* CastleOfKingSub01Layer::create() {
    auto* room = new CastleOfKingSub01Layer();
    return common::autoreleasedIf(room, room->init(kPriority));
}

void CastleOfKingSub01Layer::__callAfterTimeline(engine::Ref*) { runTimeline("AfterTimeline"); }
void CastleOfKingSub01Layer::__callDefaultTimeline() { runTimeline("Default Timeline"); }
void CastleOfKingSub01Layer::__callNonePawnTimeline() { runTimeline("NonePawnTimeline"); }
void CastleOfKingSub01Layer::__callNonePawnAfterTimeline(engine::Ref*) { runTimeline("NonePawnAfterTimeline"); }
void CastleOfKingSub01Layer::__callBarePawnTimeline() { runTimeline("BarePawnTimeline"); }
void CastleOfKingSub01Layer::__callBarePawnAfterTimeline(engine::Ref*) { runTimeline("BarePawnAfterTimeline"); }

}  // namespace CastleOfKing

#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"

#include "Classes/Common/Autoreleased.h"

namespace FrogVillage {

namespace {

const auto kAfter = engine::notificationSelector(&FrogVillageSub01Layer::__callAfterTimeline);

// One post of stage 3's name reaches both this room and the village under
// it, which runs its "CatAfterTimeline".
const common::StageObserver kObservers[] = {
    {3, "S03FVCatAfterTimeline", kAfter},
    {4, "S04FVSubAfterTimeline", kAfter},
};

}  // namespace

FrogVillageSub01Layer::FrogVillageSub01Layer()
    : LocationSubRoom("FrogVillageSub01Layer", "CCB/Games/Location/FrogVillage/sub001Stage%02d.ccbi", kObservers) {}

FrogVillageSub01Layer* FrogVillageSub01Layer::create() {
    auto* room = new FrogVillageSub01Layer();
    return common::autoreleasedIf(room, room->init(kPriority));
}

void FrogVillageSub01Layer::__callAfterTimeline(engine::Ref*) { runTimeline("AfterTimeline"); }

}  // namespace FrogVillage

#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"

#include "Classes/Common/Autoreleased.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

namespace Barn {

namespace {

constexpr int kSubRoomPriority = -130;

const common::StageObserver kObservers[] = {
    {1, "S01BarnAfterTimeline", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
    {1, "S01BarnGetBagTimeline", engine::notificationSelector(&BarnSub01Layer::__callGetBagTimeline)},
    {1, "S01BarnMouseTimeline", engine::notificationSelector(&BarnSub01Layer::__callMouseTimeline)},
    {2, "S02BarnAfterTimelineNezumi", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
    {3, "S03BarnAfterTimeline", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
    {7, "S07BarnSubAfterTimeline", engine::notificationSelector(&BarnSub01Layer::__callAfterTimelineObserver)},
};

}  // namespace

BarnSub01Layer::BarnSub01Layer() : LocationRoom("BarnSub01Layer", kObservers) {}

BarnSub01Layer* BarnSub01Layer::create() {
    auto* room = new BarnSub01Layer();
    return common::autoreleasedIf(room, room->init(kSubRoomPriority));
}

bool BarnSub01Layer::initAsSubLayerBase() {
    engine::log("BarnSub01Layer::initAsSubLayerBase");
    const std::string file = engine::formatString("CCB/Games/Location/Barn/sub001Stage%02d.ccbi", getStageTag());
    return readNodeGraphFromFile(file.c_str());
}

void BarnSub01Layer::__callDefaultTimeline() { runTimeline("Default Timeline"); }
void BarnSub01Layer::__callAfterTimeline() { runTimeline("AfterTimeline"); }
void BarnSub01Layer::__callAfterTimelineObserver(engine::Ref*) { __callAfterTimeline(); }
void BarnSub01Layer::__callMouseTimeline(engine::Ref*) { runTimeline("mouseTimeline"); }
void BarnSub01Layer::__callGetBagTimeline(engine::Ref*) { runTimeline("getBagTimeline"); }

}  // namespace Barn

/*
 * Connects three sub-rooms to their scene files and lets stage notifications play their timelines.
 * Each constructor hands the base class a name, a file pattern and its own observer table, and
 * create passes the new room through a shared helper that initializes it with that room's touch
 * priority. A notification or a direct call then ends in the same runner, which plays one named
 * timeline. The runners keep no record of what was played, so the caller is responsible for a
 * sensible order.
 */
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"

#include "Classes/Common/Autoreleased.h"

namespace CastleOfWitch {

namespace {

using engine::notificationSelector;
using Hall = CastleOfWitchSub01Layer;
using LeftRoom = CastleOfWitchSub02Layer;
using RightRoom = CastleOfWitchSub03Layer;

// Each entry joins a stage number, a notification name and a runner. The table has static storage,
// so it outlives any room built with it. The hall listens in stage 6 alone.
const common::StageObserver kHallObservers[] = {
    {6, "S06COWS01DefaultTimelineNotNezumi", notificationSelector(&Hall::__callDefaultTimelineNotNezumiTimeline)},
    {6, "S06COWS01TapQuizuNotNezumi", notificationSelector(&Hall::__callTapQuizuNotNezumiTimeline)},
    {6, "S06COWS01TapQuizu", notificationSelector(&Hall::__callTapQuizuTimeline)},
    {6, "S06COWS01AfterTimelineNotNezumi", notificationSelector(&Hall::__callAfterTimelineNotNezumiTimeline)},
    {6, "S06COWS01SetQuizuNotNezumi", notificationSelector(&Hall::__callSetQuizuNotNezumiTimeline)},
    {6, "S06COWS01AfterTimeline", notificationSelector(&Hall::__callAfterTimeline)},
    {6, "S06COWS01SetQuizu", notificationSelector(&Hall::__callSetQuizuTimeline)},
};

// One table serves two stages: the quiz entries belong to stage 6, the finds to stage 7. A runner
// left out of the table can still be called directly.
const common::StageObserver kLeftRoomObservers[] = {
    {6, "S06COWS02TapQuizu01", notificationSelector(&LeftRoom::__callTapQuizu01Timeline)},
    {6, "S06COWS02TapQuizu02", notificationSelector(&LeftRoom::__callTapQuizu02Timeline)},
    {6, "S06COWS02TapQuizu03", notificationSelector(&LeftRoom::__callTapQuizu03Timeline)},
    {6, "S06COWS02SetQuizu03", notificationSelector(&LeftRoom::__callSetQuizu03Timeline)},
    {7, "S07COWS02AfterTimeline", notificationSelector(&LeftRoom::__callAfterTimeline)},
    {7, "S07COWS02GetNezumiTimeline", notificationSelector(&LeftRoom::__callGetNezumiTimeline)},
    {7, "S07COWS02GetKeyTimeline", notificationSelector(&LeftRoom::__callGetKeyTimeline)},
};

// Notification names and timeline names are separate strings and need not agree:
// "S07COWS03GetPerfume" plays "GetPerfumeTimeline", but "S07COWS03GetNezumi" plays "GetNezumi".
// Changing one does not change the other.
const common::StageObserver kRightRoomObservers[] = {
    {6, "S06COWS03DefaultTimelineNotNezumi", notificationSelector(&RightRoom::__callDefaultTimelineNotNezumiTimeline)},
    {6, "S06COWS03TapQuizuNotNezumi", notificationSelector(&RightRoom::__callTapQuizuNotNezumiTimeline)},
    {6, "S06COWS03TapQuizu", notificationSelector(&RightRoom::__callTapQuizuTimeline)},
    {6, "S06COWS03SetQuizuNotNezumi", notificationSelector(&RightRoom::__callSetQuizuNotNezumiTimeline)},
    {6, "S06COWS03SetQuizu", notificationSelector(&RightRoom::__callSetQuizuTimeline)},
    {7, "S07COWS03AfterTimeline", notificationSelector(&RightRoom::__callAfterTimeline)},
    {7, "S07COWS03GetPerfume", notificationSelector(&RightRoom::__callGetPerfumeTimeline)},
    {7, "S07COWS03GetNezumi", notificationSelector(&RightRoom::__callGetNezumiTimeline)},
};

// Takes a room already built, because the constructors are protected and only the class's own
// create can call them. The priority is read from the room's static type: -130 for the hall, -132
// for the left room and -134 for the right.
template <class Room>
Room* created(Room* room) {
    return common::autoreleasedIf(room, room->init(Room::kTouchPriority));
}

}  // namespace

// The pattern takes the stage as two digits, so stage 6 gives "sub001Stage06.ccbi".
CastleOfWitchSub01Layer::CastleOfWitchSub01Layer()
    : LocationSubRoom("CastleOfWitchSub01Layer", "CCB/Games/Location/CastleOfWitch/sub001Stage%02d.ccbi",
                      kHallObservers) {}

CastleOfWitchSub01Layer* CastleOfWitchSub01Layer::create() { return created(new CastleOfWitchSub01Layer()); }

// The sender is ignored in all the runners, so a direct call with the default null does the same
// as a notification.
void Hall::__callDefaultTimelineNotNezumiTimeline(engine::Ref*) { runTimeline("DefaultTimelineNotNezumi"); }
void Hall::__callTapQuizuNotNezumiTimeline(engine::Ref*) { runTimeline("TapQuizuNotNezumi"); }
void Hall::__callTapQuizuTimeline(engine::Ref*) { runTimeline("TapQuizu"); }
void Hall::__callAfterTimelineNotNezumiTimeline(engine::Ref*) { runTimeline("AfterTimelineNotNezumi"); }
void Hall::__callSetQuizuNotNezumiTimeline(engine::Ref*) { runTimeline("SetQuizuNotNezumi"); }
void Hall::__callAfterTimeline(engine::Ref*) { runTimeline("AfterTimeline"); }
void Hall::__callSetQuizuTimeline(engine::Ref*) { runTimeline("SetQuizu"); }

CastleOfWitchSub02Layer::CastleOfWitchSub02Layer()
    : LocationSubRoom("CastleOfWitchSub02Layer", "CCB/Games/Location/CastleOfWitch/sub002Stage%02d.ccbi",
                      kLeftRoomObservers) {}

CastleOfWitchSub02Layer* CastleOfWitchSub02Layer::create() { return created(new CastleOfWitchSub02Layer()); }

// This runner and the next are absent from the observer table, so a notification can't reach them
// without a new entry there.
void LeftRoom::__callSetQuizu01Timeline(engine::Ref*) { runTimeline("SetQuizu01"); }
void LeftRoom::__callSetQuizu02Timeline(engine::Ref*) { runTimeline("SetQuizu02"); }
void LeftRoom::__callSetQuizu03Timeline(engine::Ref*) { runTimeline("SetQuizu03"); }
void LeftRoom::__callTapQuizu01Timeline(engine::Ref*) { runTimeline("TapQuizu01"); }
void LeftRoom::__callTapQuizu02Timeline(engine::Ref*) { runTimeline("TapQuizu02"); }
void LeftRoom::__callTapQuizu03Timeline(engine::Ref*) { runTimeline("TapQuizu03"); }
void LeftRoom::__callAfterTimeline(engine::Ref*) { runTimeline("AfterTimeline"); }
void LeftRoom::__callGetKeyTimeline(engine::Ref*) { runTimeline("GetKeyTimeline"); }
void LeftRoom::__callGetNezumiTimeline(engine::Ref*) { runTimeline("GetNezumiTimeline"); }

CastleOfWitchSub03Layer::CastleOfWitchSub03Layer()
    : LocationSubRoom("CastleOfWitchSub03Layer", "CCB/Games/Location/CastleOfWitch/sub003Stage%02d.ccbi",
                      kRightRoomObservers) {}

CastleOfWitchSub03Layer* CastleOfWitchSub03Layer::create() { return created(new CastleOfWitchSub03Layer()); }

// The right room shares several timeline names with the hall, but each runner plays them on its
// own room; the notification prefixes S01 and S03 keep the two apart.
void RightRoom::__callDefaultTimelineNotNezumiTimeline(engine::Ref*) { runTimeline("DefaultTimelineNotNezumi"); }
void RightRoom::__callTapQuizuNotNezumiTimeline(engine::Ref*) { runTimeline("TapQuizuNotNezumi"); }
void RightRoom::__callTapQuizuTimeline(engine::Ref*) { runTimeline("TapQuizu"); }
void RightRoom::__callSetQuizuNotNezumiTimeline(engine::Ref*) { runTimeline("SetQuizuNotNezumi"); }
void RightRoom::__callSetQuizuTimeline(engine::Ref*) { runTimeline("SetQuizu"); }
void RightRoom::__callAfterTimeline(engine::Ref*) { runTimeline("AfterTimeline"); }
void RightRoom::__callGetPerfumeTimeline(engine::Ref*) { runTimeline("GetPerfumeTimeline"); }
// The timeline name has no "Timeline" suffix here, unlike the perfume's; the string has to match
// the name in the scene file.
void RightRoom::__callGetNezumiTimeline(engine::Ref*) {
    engine::logTrace("CastleOfWitchSub03Layer::__callGetNezumiTimeline");
    runTimeline("GetNezumi");
}

}  // namespace CastleOfWitch

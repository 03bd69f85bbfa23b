#pragma once

// The witch's castle's three sub-rooms, each one file per stage:
//
//   CastleOfWitchSub01Layer  the hall ("sub001Stage%02d.ccbi")
//   CastleOfWitchSub02Layer  the left room ("sub002Stage%02d.ccbi")
//   CastleOfWitchSub03Layer  the right room ("sub003Stage%02d.ccbi")
//
// In stage 6 they show the quiz's questions and answers, in stage 7 the
// finds of the rooms. They keep nothing: the stage script restores a room's
// look when it opens it, through the runners below, and moves it on by
// notifications. Names ending in "NotNezumi" show a room without the mouse
// the player already found there.

#include "Classes/Views/CCBI/Location/LocationRoom.h"

namespace CastleOfWitch {

class CastleOfWitchSub01Layer : public common::LocationSubRoom {
public:
    static constexpr int kTouchPriority = -130;
    static CastleOfWitchSub01Layer* create();

    // One operation per timeline; each is also the selector of the room's
    // notification of that timeline.
    void __callDefaultTimelineNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callTapQuizuNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callTapQuizuTimeline(engine::Ref* sender = nullptr);
    void __callAfterTimelineNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callSetQuizuNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callAfterTimeline(engine::Ref* sender = nullptr);
    void __callSetQuizuTimeline(engine::Ref* sender = nullptr);

protected:
    CastleOfWitchSub01Layer();
};

class CastleOfWitchSub02Layer : public common::LocationSubRoom {
public:
    static constexpr int kTouchPriority = -132;
    static CastleOfWitchSub02Layer* create();

    // The first two questions are set only by the runners; the third also
    // by notification, since the right answer to the fourth sets it.
    void __callSetQuizu01Timeline(engine::Ref* sender = nullptr);
    void __callSetQuizu02Timeline(engine::Ref* sender = nullptr);
    void __callSetQuizu03Timeline(engine::Ref* sender = nullptr);
    void __callTapQuizu01Timeline(engine::Ref* sender = nullptr);
    void __callTapQuizu02Timeline(engine::Ref* sender = nullptr);
    void __callTapQuizu03Timeline(engine::Ref* sender = nullptr);
    void __callAfterTimeline(engine::Ref* sender = nullptr);
    void __callGetKeyTimeline(engine::Ref* sender = nullptr);
    void __callGetNezumiTimeline(engine::Ref* sender = nullptr);

protected:
    CastleOfWitchSub02Layer();
};

class CastleOfWitchSub03Layer : public common::LocationSubRoom {
public:
    static constexpr int kTouchPriority = -134;
    static CastleOfWitchSub03Layer* create();

    void __callDefaultTimelineNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callTapQuizuNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callTapQuizuTimeline(engine::Ref* sender = nullptr);
    void __callSetQuizuNotNezumiTimeline(engine::Ref* sender = nullptr);
    void __callSetQuizuTimeline(engine::Ref* sender = nullptr);
    void __callAfterTimeline(engine::Ref* sender = nullptr);
    void __callGetPerfumeTimeline(engine::Ref* sender = nullptr);
    // Runs "GetNezumi" (the file's name for it), logged.
    void __callGetNezumiTimeline(engine::Ref* sender = nullptr);

protected:
    CastleOfWitchSub03Layer();
};

}  // namespace CastleOfWitch

#pragma once

// The witch's castle (location 5) in the stage in play: its main scene
// file, its object taps and timeline reports for the stage layer (with the
// node that ran the keyframe, as the forest does), and in stage 5 the two
// sides of the hall, each with its place for the ladder and its candle,
// drawn over the main file from files of their own. The stage-5 script
// keeps which ladder stands where and which candle burns; the layer only
// runs the timelines it asks for, on the side or on the snakes of the main
// file. Stages 6 and 7 have no sides and ask for nothing.

#include "Classes/Views/CCBI/Location/CastleOfWitch/CCBCastleOfWitch.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/Macros.h"

namespace CastleOfWitch {

class sCastleOfWitchLayer : public common::LocationLayerOf<CCBCastleOfWitch, CCBCastleOfWitchLoader> {
public:
    ENGINE_CREATE_FUNC(sCastleOfWitchLayer)

    static constexpr int kLocationTag = 5;
    static constexpr int kLeftSideTag = 123;
    static constexpr int kRightSideTag = 124;

    // A side of stage 5 by its tag; null (logged) when the layer has none.
    CCBCOWDoorGimmick* findSide(int tag) const;

    // One operation per timeline and side; each is also the selector of the
    // notification of the same name.
    void __callSetHashigoLTimeline(engine::Ref* sender = nullptr);
    void __callCandleIgnitionLTimeline(engine::Ref* sender = nullptr);
    void __callHashigoGetLTimeline(engine::Ref* sender = nullptr);
    void __callSetHashigoIgnitionLTimeline(engine::Ref* sender = nullptr);
    void __callIgnitionHashigoGetLTimeline(engine::Ref* sender = nullptr);
    void __callSetHashigoRTimeline(engine::Ref* sender = nullptr);
    void __callCandleIgnitionRTimeline(engine::Ref* sender = nullptr);
    void __callHashigoGetRTimeline(engine::Ref* sender = nullptr);
    void __callSetHashigoIgnitionRTimeline(engine::Ref* sender = nullptr);
    void __callIgnitionHashigoGetRTimeline(engine::Ref* sender = nullptr);
    void __callTopSnakeVisible01Timeline(engine::Ref* sender = nullptr);
    void __callTopSnakeVisible02Timeline(engine::Ref* sender = nullptr);
    void __callBottomSnakeVisible01Timeline(engine::Ref* sender = nullptr);
    void __callBottomSnakeVisible02Timeline(engine::Ref* sender = nullptr);

protected:
    sCastleOfWitchLayer();

    void addOverlays() override;

private:
    void addSide(const char* file, int tag);
    void runSideTimeline(int tag, const char* name);
};

}  // namespace CastleOfWitch

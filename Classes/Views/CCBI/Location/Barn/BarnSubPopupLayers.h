#pragma once

// Three of the Barn's close-ups, plain state pictures over the Barn: their
// objects report taps to the stage script, and they follow the script's
// notifications with timelines. Nothing survives a close-up: a script that
// opens one again brings it to its state with the "...After" timelines.
//
//   BarnSubPopup01Layer  the box ("sub001Stage%02dPopup01.ccbi" of the stage)
//   BarnSubPopup02Layer  a close-up whose file the script chooses
//   BarnSubPopup04Layer  the papers of stage 4 ("sub001Stage04Popup04.ccbi")

#include "Classes/Views/CCBI/Common/SubLayerBase.h"
#include "Classes/Views/CCBI/Location/LocationRoom.h"

namespace Barn {

using BarnCloseUp = common::LocationRoom<common::detailPopupBase>;

class BarnSubPopup01Layer : public BarnCloseUp {
public:
    static BarnSubPopup01Layer* create(int priority);
    bool initAsDetail() override;

    // One operation per timeline: the first three are also notification
    // selectors, the "After" ones restore a state right after creation.
    void __callTapFutaTimeline(engine::Ref* sender = nullptr);
    void __callGetQuorvaneTimeline(engine::Ref* sender = nullptr);
    void __callGetTotteTimeline(engine::Ref* sender = nullptr);
    void __callTapFutaAfterTimeline();
    void __callGetQuorvaneAfterTimeline();
    void __callGetTotteAfterTimeline();

protected:
    BarnSubPopup01Layer();
};

class BarnSubPopup02Layer : public BarnCloseUp {
public:
    static BarnSubPopup02Layer* create(const char* file, int priority);
    bool initAsDetail() override;

    void __callSetTotteTimeline(engine::Ref* sender = nullptr);
    void __callGetOmotyaTimeline(engine::Ref* sender = nullptr);
    void __callSetTotteAfterTimeline();
    void __callGetOmotyaAfterTimeline();

protected:
    BarnSubPopup02Layer();
};

class BarnSubPopup04Layer : public common::LocationCloseUp {
public:
    static BarnSubPopup04Layer* create(int priority);

    void __callTapPaper01Timeline(engine::Ref* sender = nullptr);
    void __callTapPaper02Timeline(engine::Ref* sender = nullptr);
    void __callTapPaper03Timeline(engine::Ref* sender = nullptr);
    void __callTapPaper01AfterTimeline();
    void __callTapPaper02AfterTimeline();

protected:
    BarnSubPopup04Layer();
};

}  // namespace Barn

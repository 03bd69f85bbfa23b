#pragma once

// The lever close-up of the witch's castle in stage 5 ("mainPopup02.ccbi"):
// three levers, red, yellow and blue, each drawn from a file of its own
// ("RedGimmickStage05.ccbi", ...) over the close-up, whose three buttons
// take the pulls. Each lever counts once per try; after the third pull the
// order is checked. Yellow, blue, red solves it: the owner's handler hears
// it 1.2 s later, once the third lever has come down and stood a moment,
// and the close-up closes itself. Any other order drops the levers back and
// takes pulls again after 0.5 s.
//
// The close-up does not keep the solution: its owner remembers it and, on
// the next opening, shows the solved look (setSolved) instead of the levers
// (setLevers).

#include <array>

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CCBCastleOfWitch.h"

namespace CastleOfWitch {

class COWLeverGimmick : public common::detailPopupBase {
public:
    // The tags of the close-up's lever buttons.
    static constexpr int kBlueTag = 21;
    static constexpr int kRedTag = 22;
    static constexpr int kYellowTag = 23;
    static constexpr int kPulls = 3;
    static constexpr std::array<int, kPulls> kRightOrder = {kYellowTag, kBlueTag, kRedTag};

    // Null when the close-up's file cannot be read.
    static COWLeverGimmick* create(int priority);
    bool initAsDetail() override;

    // Reads the three levers and puts them over the close-up.
    void setLevers();
    // The look of a solved gimmick, which takes no pulls.
    void setSolved();
    // Called once, when the right order was pulled.
    template <class T, class Owner>
    void setCallBackGimmick(T* target, void (Owner::*handler)()) {
        _gimmick = common::Handler<>(target, handler);
    }

    // A tap on one of the close-up's buttons.
    void __itemEvents(engine::Ref* sender);
    // Checks the three pulls of a try against the right order.
    void __callBackWitchGimmickL();
    // Tells the owner and closes the close-up.
    void __callBackGimmick();

    bool isTouchEnabled() const { return _touchEnabled; }
    bool isSolved() const { return _solved; }
    int getPullCount() const { return _pullCount; }
    // The lever a button tag moves; null before setLevers or when its file
    // could not be read.
    CCBCOWLever* leverOf(int tag) const;

protected:
    COWLeverGimmick() = default;

private:
    void __callBackNothing(engine::Node*) {}
    void dropLevers();

    common::Handler<> _gimmick;
    bool _touchEnabled = true;
    bool _solved = false;
    CCBCOWLever* _redLever = nullptr;  // children of the close-up once read
    CCBCOWLever* _yellowLever = nullptr;
    CCBCOWLever* _blueLever = nullptr;
    int _pullCount = 1;
    std::array<int, kPulls> _pulledTags{};
    std::array<bool, kPulls> _leverPulled{};  // by tag, blue (21) first
};

}  // namespace CastleOfWitch

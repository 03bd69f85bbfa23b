#pragma once

// The strip of the witch's quiz that shows how many wrong answers were
// given, up to five marks ("QuizuHeaderItem.ccbi", whose timelines
// "SetNg01" to "SetNg05" show one to five). It keeps no count: it shows the
// last count its owner gave.

#include "Classes/Views/CCBI/Location/CastleOfWitch/CCBCastleOfWitch.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"

namespace CastleOfWitch {

class QuizHeader : public engine::Layer {
public:
    // Null (logged) when the strip's file cannot be read.
    ENGINE_CREATE_FUNC(QuizHeader)

    static constexpr int kStripTag = 26;
    static constexpr int kMostMarks = 5;

    bool init() override;
    // Shows that many marks; a count above five changes nothing.
    void setNg(int count);

    // The strip, or null (logged) when it is gone.
    CCBCOWLever* getStrip() const;

protected:
    QuizHeader() = default;
};

}  // namespace CastleOfWitch

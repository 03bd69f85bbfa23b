#pragma once

// The box that asks the player whether to start the witch's quiz
// ("sub001Popup01.ccbi" over a grey veil). The accepting button (tag 1)
// hands itself to the owner's handler; every button closes the box. While
// it is shown it swallows every touch that nothing drawn above it claims.

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CCBCastleOfWitch.h"
#include "engine/core/Macros.h"

namespace CastleOfWitch {

class QuizPlayConfPopup : public common::PopupBase {
public:
    // Null (logged) when the box's file cannot be read.
    ENGINE_CREATE_FUNC(QuizPlayConfPopup)

    static constexpr int kTouchPriority = -400;
    static constexpr int kAcceptTag = 1;

    bool init() override;
    // Plays the box's opening and opens the pop-up.
    void show() override;

    // The owner's accept handler; it gets the tapped button.
    virtual void setCallBackPlay(const common::SenderHandler& handler) { _play = handler; }
    template <class T, class Owner>
    void setCallBackPlay(T* target, void (Owner::*handler)(engine::Ref*)) {
        setCallBackPlay(common::SenderHandler(target, handler));
    }

    // A tap on one of the box's buttons.
    void __itemEvents(engine::Ref* sender);

    CCBCOWLever* getBox() const { return _box; }

protected:
    QuizPlayConfPopup() = default;

private:
    common::SenderHandler _play;
    CCBCOWLever* _box = nullptr;  // a child of the veil
};

}  // namespace CastleOfWitch

#pragma once

// The box the header's home button opens over a stage: a grey veil and the
// question whether to go back to the title. Yes hands the box to the
// owner's handler (the stage layer leaves for the title); any other button,
// or the back key, closes the box and the stage goes on. While it is shown it swallows every
// touch that nothing drawn above it claims.
//
// Its content, buttons and opening animation come from
// "CCB/Options/backTopBox.ccbi"; without that file there is no box.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace GamePlay {

// The root of the box's scene file ("itemNode"): its buttons' taps
// ("menuSelector") and its opening animation's end ("callbackShowBox") go
// to the handlers the box sets.
class CCBBackTopPopup : public common::SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBBackTopPopup)

    void setCallFuncSelector(const common::NodeHandler& handler) { _callFunc = handler; }
    void __callFuncSelector(engine::Node* node);

protected:
    CCBBackTopPopup();

private:
    common::NodeHandler _callFunc;
};

using CCBBackTopPopupLoader = common::SceneFileRootLoader<CCBBackTopPopup>;

class BackTopBox : public common::PopupBase {
public:
    static constexpr const char* kSceneFile = "CCB/Options/backTopBox.ccbi";

    // Null (logged) when the box's scene file cannot be read.
    ENGINE_CREATE_FUNC(BackTopBox)

    // Touch priority handed to the pop-up base (only logged there).
    static constexpr int kTouchPriority = -400;
    // Where the stage layer puts the box: z-order and tag. Above all the
    // stage draws, its new-place notices (301) among them: the window's
    // close button asks over whatever plays.
    static constexpr int kZOrder = 302;
    static constexpr int kTag = 300;
    // The yes button's tag; every other tag closes the box, the no
    // button's among them.
    static constexpr int yesTag = 1;
    static constexpr int noTag = 2;

    bool init() override;
    // Plays the opening animation and opens the pop-up.
    void show() override;

    // The owner's yes-handler; it gets the box.
    void setCallBack(const common::NodeHandler& handler) { _yes = handler; }
    template <class T, class Owner>
    void setCallBack(T* target, void (Owner::*handler)(engine::Node*)) {
        _yes = common::NodeHandler(target, handler);
    }

    // The platform's back key (escape on a keyboard) answers as "no" does:
    // the box closes and the stage goes on. The key goes no further.
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;

    // A tap on one of the box's buttons.
    void __itemEvents(engine::Ref* sender);
    // Yes: the button sound, then the owner's handler.
    void __menuSelector();
    // No: the button sound, and the box closes.
    void close();

    CCBBackTopPopup* getBox() const { return _box; }

protected:
    BackTopBox() = default;

private:
    CCBBackTopPopup* _box = nullptr;  // a child of the veil
    common::NodeHandler _yes;
};

}  // namespace GamePlay

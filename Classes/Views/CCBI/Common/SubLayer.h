#pragma once

// A pop-up with a back button at the bottom centre of the screen that closes
// it. The button is made by init and only added by show: a pop-up that is
// never shown has none.

#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "engine/core/RefPtr.h"
#include "engine/widgets/Menu.h"

namespace common {

// The sheet of the back button every pop-up and sub-room opens with.
inline constexpr const char* kSubLayerSheet = "Plists/Games/Options/GameCommon.plist";

class subLayer : public PopupBase {
public:
    bool init(int priority);
    using PopupBase::init;

    void show() override;
    void hide() override;
    // Scripts hide the button while a text is typed in the pop-up.
    void __setArrowVisible(bool visible);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    engine::Menu* getBackButtonMenu() const { return _backMenu.get(); }

protected:
    subLayer() = default;
    ~subLayer() override;

private:
    engine::RefPtr<engine::Menu> _backMenu;  // made by init, a child from show on
};

}  // namespace common

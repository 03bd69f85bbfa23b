/*
 * Sends the help pages' taps through __menuCallback to the root's shared selector and sets its own
 * text for a missing handler.
 */
#include "Classes/Views/CCBI/GameStart/PlayHelpLayer.h"

namespace PlayHelp {

PlayHelpLayer::PlayHelpLayer() : SceneFileRoot("PlayHelpLayer") {
    bindMenu("menuSelector", &PlayHelpLayer::__menuCallback);
    setMenuMissingText("__menuCallback:: non _handler");
}

}  // namespace PlayHelp

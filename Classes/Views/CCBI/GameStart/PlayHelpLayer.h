#pragma once

// The root of the how-to-play pages ("CCB/Options/Help.ccbi", class
// "itemNode"; the title's file also uses it for its "mainLayerBack" nodes):
// its buttons send their taps to "menuSelector"; it binds no members.

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace PlayHelp {

class PlayHelpLayer : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(PlayHelpLayer)

    void __menuCallback(engine::Ref* sender) { __menuSelector(sender); }

protected:
    PlayHelpLayer();
};

using PlayHelpLoader = common::SceneFileRootLoader<PlayHelpLayer, engine::scenefile::LayerLoader>;

}  // namespace PlayHelp

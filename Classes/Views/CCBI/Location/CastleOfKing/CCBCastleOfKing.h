#pragma once

// The root of the king's castle's main scene files ("mainStage%02d.ccbi"),
// which name it "stageLayer" or "mainLayer". Both of its missing handlers
// log the same words. Its loader makes a plain node of the root, so the
// file's touch and tilt switches turn nothing on.

#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"

namespace CastleOfKing {

using CCBCastleOfKing =
    common::CCBLocation<"CCBCastleOfKing", "__animeCallBack:: non _handler", "__animeCallBack:: non _handler">;
using CCBCastleOfKingLoader = common::SceneFileRootLoader<CCBCastleOfKing>;

}  // namespace CastleOfKing

#pragma once

// The root of the Barn's main scene files ("mainStage%02d.ccbi"), which name
// it "stageLayer" or "mainLayer".

#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"
#include "engine/scenefile/LayerLoader.h"

namespace Barn {

using CCBBarn = common::CCBLocation<"CCBBarn">;
using CCBBarnLoader = common::SceneFileRootLoader<CCBBarn, engine::scenefile::LayerLoader>;

}  // namespace Barn

#pragma once

// The root of the frog village's main scene files ("mainStage%02d.ccbi"),
// which name it "stageLayer" or "mainLayer". Its loader makes a plain node
// of the root, so the file's touch and tilt switches turn nothing on.

#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"

namespace FrogVillage {

using CCBFrogVillage = common::CCBLocation<"CCBFrogVillage", "__menuCallback:: non _handler">;
using CCBFrogVillageLoader = common::SceneFileRootLoader<CCBFrogVillage>;

}  // namespace FrogVillage

#pragma once

// The roots of the phantom forest's scene files: the main files of each
// stage ("mainStage%02d.ccbi") and the four item close-ups
// ("sub001Popup%02d.ccbi"), which name them "stageLayer" or "mainLayer".
// Their loaders make plain nodes of the roots, so a root's touch and tilt
// switches in the file stay custom properties and turn nothing on.

#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"

namespace PhantomForest {

using CCBPhantomForest = common::CCBLocation<"CCBPhantomForest">;
using CCBPhantomForestLoader = common::SceneFileRootLoader<CCBPhantomForest>;
using CCBPhantomForestSub = common::CCBLocation<"CCBPhantomForestSub">;
using CCBPhantomForestSubLoader = common::SceneFileRootLoader<CCBPhantomForestSub>;

}  // namespace PhantomForest

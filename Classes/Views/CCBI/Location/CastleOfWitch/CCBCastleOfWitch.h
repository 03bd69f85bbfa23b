#pragma once

// The roots of the witch's castle's scene files:
//
//   CCBCastleOfWitch   the main files of each stage ("mainStage%02d.ccbi"),
//                      named "stageLayer" or "mainLayer"; its loader makes a
//                      plain node of the root, so the file's touch and tilt
//                      switches turn nothing on
//   CCBCOWDoorGimmick  the ladder-and-candle sides of stage 5
//                      ("LeftGimmickStage05.ccbi", "RightGimmickStage05.ccbi")
//   CCBCOWLever        one lever of the lever close-up each
//                      ("RedGimmickStage05.ccbi", ...), and the quiz box and
//                      quiz header files, which name it "itemNode"
//
// The side and lever files are drawn over another file and get no handlers
// of their own, so their taps and keyframes only log.

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"
#include "engine/scenefile/LayerLoader.h"

namespace CastleOfWitch {

using CCBCastleOfWitch = common::CCBLocation<"CCBCastleOfWitch", "__menuCallback:: non _handler">;
using CCBCastleOfWitchLoader = common::SceneFileRootLoader<CCBCastleOfWitch>;
using CCBCOWDoorGimmick = common::CCBLocation<"CCBCOWDoorGimmick">;
using CCBCOWDoorGimmickLoader = common::SceneFileRootLoader<CCBCOWDoorGimmick, engine::scenefile::LayerLoader>;
using CCBCOWLever = common::CCBLocation<"CCBCOWLever">;
using CCBCOWLeverLoader = common::SceneFileRootLoader<CCBCOWLever, engine::scenefile::LayerLoader>;

// Reads a file whose root is one of the layer roots above under the class
// name the file gives it; null (logged) when it cannot be read.
template <class Root>
Root* readCastleFile(const char* file, const char* rootClassName, const char* caller) {
    using Loader = common::SceneFileRootLoader<Root, engine::scenefile::LayerLoader>;
    return common::readSceneFileRoot<Root>(file, {{rootClassName, Loader::loader()}}, caller);
}

}  // namespace CastleOfWitch

#pragma once

// The roots of the hint screens' scene files: "CCB/Options/HintMain.ccbi"
// (the hint buttons) and "CCB/Options/HintDetail.ccbi" (the hint box; the
// hint text files share its class and bind nothing). Their buttons' taps
// ("menuSelector") go to the handler the owner sets.

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace engine {
class MenuItemSprite;
class Sprite;
}  // namespace engine

namespace Hint {

class CCBHint : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBHint)

    // Hint buttons of stages 1..7 (hint numbers 1..7).
    engine::MenuItemSprite* stage0101 = nullptr;
    engine::MenuItemSprite* stage0201 = nullptr;
    engine::MenuItemSprite* stage0301 = nullptr;
    engine::MenuItemSprite* stage0401 = nullptr;
    engine::MenuItemSprite* stage0501 = nullptr;
    engine::MenuItemSprite* stage0601 = nullptr;
    engine::MenuItemSprite* stage0701 = nullptr;
    engine::MenuItemSprite* ads = nullptr;
    // A button the scene hides and disables.
    engine::MenuItemSprite* reword = nullptr;
    // The hint about the hidden mice (hint number 8).
    engine::MenuItemSprite* nezumi = nullptr;
    // Digits the scene leaves as the file sets them.
    engine::Sprite* kagi0 = nullptr;
    engine::Sprite* kagi1 = nullptr;

protected:
    CCBHint();
};

class CCBHintDetail : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBHintDetail)

    // The area in which the text scrolls.
    engine::Layer* scrollLayer = nullptr;
    engine::Sprite* hintDetailTitle = nullptr;
    engine::Sprite* hintDetailTitleNum = nullptr;

protected:
    CCBHintDetail();
};

using CCBHintLoader = common::SceneFileRootLoader<CCBHint, engine::scenefile::LayerLoader>;
using CCBHintDetailLoader = common::SceneFileRootLoader<CCBHintDetail, engine::scenefile::LayerLoader>;

}  // namespace Hint

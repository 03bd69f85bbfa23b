#pragma once

// The root of the stage select's scene file ("CCB/Options/StageSelect.ccbi",
// class "mainLayer" or "mainLayerBack"): the prologue button, the seven
// stage buttons and the way home, all sending their taps to "menuSelector".

#include <array>

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"

namespace engine {
class MenuItemSprite;
}

namespace StageSelect {

class CCBGameSelect : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBGameSelect)

    // The button of a stage (0: the prologue), null when the file lacks it
    // or the number is outside 0..7.
    engine::MenuItemSprite* stageButton(int stage) const;

    engine::MenuItemSprite* home = nullptr;
    // stage00 (the prologue) to stage07.
    std::array<engine::MenuItemSprite*, 8> stages{};

protected:
    CCBGameSelect();
};

using CCBGameSelectLoader = common::SceneFileRootLoader<CCBGameSelect>;

}  // namespace StageSelect

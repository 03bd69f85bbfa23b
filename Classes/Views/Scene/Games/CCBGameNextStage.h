#pragma once

// The root of the result screens' scene files ("CCB/Options/StageClear.ccbi"
// and "CCB/Options/GameOver.ccbi", class "mainLayer" or "mainLayerBack"):
// the result menu's taps ("menuSelector") and the end of the result
// animation ("callBackAds") go to the handlers the scene sets.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace engine {
class MenuItemSprite;
class Sprite;
}  // namespace engine

namespace NextStage {

class CCBGameNextStage : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBGameNextStage)

    // The handler of the result animation's end; it gets the node that ran
    // the callback.
    void setAnimeEndCallBack(const common::NodeHandler& handler) { _animeEnd = handler; }
    void __AnimeEndCallBack(engine::Node* node);

    // The maker's promotion (hidden by every result scene).
    engine::MenuItemSprite* ads = nullptr;
    engine::MenuItemSprite* plorinIconsMenu = nullptr;
    // The "next" button.
    engine::MenuItemSprite* nextStage = nullptr;
    engine::Layer* plorinIcons = nullptr;
    // Decoration the scenes leave as it is.
    engine::Sprite* miniCharaStageItem = nullptr;
    // The scroll of the stage cleared, hidden until a scene shows a stage
    // in it; only the stage-clear file has one.
    engine::Sprite* clearedStage = nullptr;

protected:
    CCBGameNextStage();

private:
    common::NodeHandler _animeEnd;
};

using CCBGameNextStageLoader = common::SceneFileRootLoader<CCBGameNextStage, engine::scenefile::LayerLoader>;

}  // namespace NextStage

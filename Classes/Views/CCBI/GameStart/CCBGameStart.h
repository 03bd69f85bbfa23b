#pragma once

// The root of the title screen's scene file ("CCB/Options/GameTitle.ccbi",
// class "mainLayer"): the eight menu buttons, which all send their taps to
// "menuSelector", and the panel of ending marks.

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"

namespace engine {
class MenuItemSprite;
class Sprite;
}  // namespace engine

namespace GameStart {

class CCBGameStart : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBGameStart)

    engine::MenuItemSprite* start = nullptr;
    engine::MenuItemSprite* stageSelect = nullptr;
    engine::MenuItemSprite* hint = nullptr;
    engine::MenuItemSprite* ads = nullptr;
    engine::MenuItemSprite* help = nullptr;
    engine::MenuItemSprite* tweet = nullptr;
    engine::MenuItemSprite* quill = nullptr;
    engine::MenuItemSprite* collections = nullptr;
    // The panel, shown once any ending has been seen, and one mark per
    // ending: secret, good, bad.
    engine::Sprite* endinglist = nullptr;
    engine::Sprite* endinglist01On = nullptr;
    engine::Sprite* endinglist02On = nullptr;
    engine::Sprite* endinglist03On = nullptr;

protected:
    CCBGameStart();
};

using CCBGameStartLoader = common::SceneFileRootLoader<CCBGameStart>;

}  // namespace GameStart

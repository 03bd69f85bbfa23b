#pragma once

// The bar at the bottom of the play screen: a left and a right arrow that
// take the player to the previous or next location of the stage. Every tap on
// an arrow plays the footsteps sound and calls the owner's handler for that
// side; two quick taps are two calls (the bar does not debounce).

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Common/PlayBar.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace engine {
class Menu;
class MenuItemSprite;
}  // namespace engine

namespace common {

class CCBGameFooter : public SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBGameFooter)

    engine::Layer* items = nullptr;
    engine::Menu* itemMenu = nullptr;
    engine::MenuItemSprite* item001 = nullptr;  // left arrow
    engine::MenuItemSprite* item002 = nullptr;  // right arrow

protected:
    CCBGameFooter();
};

using CCBGameFooterLoader = SceneFileRootLoader<CCBGameFooter>;

class GameFooter : public PlayBar {
public:
    static constexpr const char* kSceneFile = "CCB/Common/GameFooter.ccbi";
    static constexpr const char* kFootstepsSound = "Sounds/SE/small_footsteps.mp3";
    static constexpr int kRootTag = 20;
    static constexpr int kLeftTag = 1;
    static constexpr int kRightTag = 2;

    // The owner is the target of the handlers; it is not retained.
    static GameFooter* create(engine::Ref* owner);
    using PlayBar::init;
    bool init(engine::Ref* owner);

    // Called with the arrow's menu item.
    void setCallBackLeft(const SenderHandler& handler) { _left = handler; }
    void setCallBackRight(const SenderHandler& handler) { _right = handler; }

    CCBGameFooter* getRoot() const;

    // Starts the arrows' beckoning timeline.
    void startPageLink();
    void __itemEvents(engine::Ref* sender);

protected:
    GameFooter() : PlayBar("GameFooter") {}

private:
    SenderHandler _left;
    SenderHandler _right;
};

}  // namespace common

#pragma once

// The plate under the header bar that names the location the player is in:
// its scene file holds one picture per location, and the plate shows exactly
// one of them.

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
}

namespace common {

class CCBGameRoomName : public SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBGameRoomName)

    engine::Layer* items = nullptr;
    engine::Sprite* locationBarn = nullptr;
    // A picture no stage names; it keeps what the file gives it.
    engine::Sprite* locationBakery = nullptr;
    engine::Sprite* locationCastleOfWitch = nullptr;
    engine::Sprite* locationFrogVillage = nullptr;
    engine::Sprite* locationPhantomForest = nullptr;
    engine::Sprite* locationCastleOfKing = nullptr;

protected:
    CCBGameRoomName();
};

using CCBGameRoomNameLoader = SceneFileRootLoader<CCBGameRoomName>;

class GameRoomName : public engine::Layer {
public:
    static constexpr const char* kSceneFile = "CCB/Common/GameRoomName.ccbi";
    static constexpr int kRootTag = 25;

    ENGINE_CREATE_FUNC(GameRoomName)
    bool init() override;

    // Shows the name of the location (Barn 1, PhantomForest 2, CastleOfKing
    // 3, FrogVillage 4, CastleOfWitch 5) and hides the others; any other tag
    // hides them all.
    void setRoomName(int location);
    CCBGameRoomName* getRoot() const;

protected:
    GameRoomName() = default;
};

}  // namespace common

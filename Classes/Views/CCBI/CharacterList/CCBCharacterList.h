#pragma once

// The roots of the character list's scene files: "CCB/Options/
// CharacterList.ccbi" (a button and a "new" mark per hidden mouse) and
// "CCB/Options/CharacterListDetail.ccbi" (a mouse's profile, one timeline
// per mouse). Their buttons' taps ("menuSelector") go to the handler the
// owner sets.

#include <array>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace engine {
class MenuItemSprite;
class Sprite;
}  // namespace engine

namespace CharacterList {

class CCBCharacterList : public common::SceneFileRoot<engine::Layer> {
public:
    static constexpr int kMouseCount = common::DataManager::kCollectionCount;

    ENGINE_CREATE_FUNC(CCBCharacterList)

    // Mouse N (1..12): its button ("charaNN", tagged N) and its "new" mark
    // ("newCharaNN"); null when the file lacks them.
    engine::MenuItemSprite* chara(int mouse) const;
    engine::Sprite* newChara(int mouse) const;

protected:
    CCBCharacterList();

private:
    std::array<engine::MenuItemSprite*, kMouseCount> _charas{};
    std::array<engine::Sprite*, kMouseCount> _newCharas{};
};

class CCBCharacterDetail : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBCharacterDetail)

    // The close button.
    engine::MenuItemSprite* item002 = nullptr;

protected:
    CCBCharacterDetail();
};

using CCBCharacterListLoader = common::SceneFileRootLoader<CCBCharacterList, engine::scenefile::LayerLoader>;
using CCBCharacterDetailLoader = common::SceneFileRootLoader<CCBCharacterDetail, engine::scenefile::LayerLoader>;

}  // namespace CharacterList

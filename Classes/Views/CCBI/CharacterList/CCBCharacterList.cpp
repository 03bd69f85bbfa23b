/*
 * Ties the nodes named in the two scene files to members from within the constructors, and hands
 * out the list's nodes by mouse number, giving null for a number out of range.
 */
#include "Classes/Views/CCBI/CharacterList/CCBCharacterList.h"

#include "engine/core/StringFormat.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"

namespace CharacterList {

namespace {

bool isMouse(int mouse) { return mouse >= 1 && mouse <= CCBCharacterList::kMouseCount; }

}  // namespace

CCBCharacterList::CCBCharacterList() : SceneFileRoot("CCBCharacterList") {
    for (int mouse = 1; mouse <= kMouseCount; ++mouse) {
        // The names count from 1 and are padded to two digits while the array counts from 0: mouse
        // 3 is "chara03" and lands in _charas[2].
        bindMember(engine::formatString("chara%02d", mouse), &_charas[mouse - 1]);
    }
    for (int mouse = 1; mouse <= kMouseCount; ++mouse) {
        bindMember(engine::formatString("newChara%02d", mouse), &_newCharas[mouse - 1]);
    }
    bindMenuSelector();
}

engine::MenuItemSprite* CCBCharacterList::chara(int mouse) const {
    return isMouse(mouse) ? _charas[mouse - 1] : nullptr;
}

engine::Sprite* CCBCharacterList::newChara(int mouse) const { return isMouse(mouse) ? _newCharas[mouse - 1] : nullptr; }

CCBCharacterDetail::CCBCharacterDetail() : SceneFileRoot("CCBCharacterDetail") {
    bindMember("item002", &item002);
    bindMenuSelector();
}

}  // namespace CharacterList

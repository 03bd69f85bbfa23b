#pragma once

// A found mouse's profile over the character list: the profile file plays
// that mouse's timeline, and its close button takes the pop-up away.
//
// Main thread only.

#include "Classes/Views/CCBI/Common/PopupBase.h"

namespace CharacterList {

class CCBCharacterDetail;

class CharacterDetailLayer : public common::PopupBase {
public:
    // The profile of mouse 1..12, autoreleased; null (logged) when the
    // profile file cannot be read.
    static CharacterDetailLayer* create(int mouse);

    // The profile's buttons: the button sound, then the pop-up goes.
    void __callClose(engine::Ref* sender);
    // The back key closes the profile as its buttons do.
    bool closeByBackKey() override;

    void onEnter() override;
    void onExit() override;

    CCBCharacterDetail* getProfile() const { return _profile; }
    int getMouse() const { return _mouse; }

private:
    CharacterDetailLayer() = default;
    bool init(int mouse);

    CCBCharacterDetail* _profile = nullptr;  // a child
    int _mouse = 0;
};

}  // namespace CharacterList

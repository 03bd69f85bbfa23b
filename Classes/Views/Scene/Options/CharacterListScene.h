#pragma once

// The character list: the twelve hidden mice. A found mouse shows its own
// pictures and, until its profile has been looked at once, a "new" mark;
// tapping it opens its profile. Mice not found keep the file's pictures and
// do nothing when tapped. A back button fades to the title.
//
// Main thread only.

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace CharacterList {

class CCBCharacterList;

class CharacterListScene : public engine::Layer {
public:
    static constexpr int kBackTag = 99;
    // The profile pop-up goes on the scene at this z-order and tag.
    static constexpr int kProfileTag = 10;

    // A scene holding a new list layer; null when it cannot be built.
    static engine::Scene* createScene();
    static CharacterListScene* create();
    ~CharacterListScene() override;

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // A tap on a mouse or on the back button.
    void menuCallback(engine::Ref* sender);
    // The platform's back key (escape on a keyboard): an open profile
    // closes; without one, the scene does what its back button does.
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;

    CCBCharacterList* getListNode() const { return _list; }

private:
    CharacterListScene() = default;
    void __setCharacterButton(int mouse);
    void __setNewMark(int mouse, bool visible);

    CCBCharacterList* _list = nullptr;  // a child
};

}  // namespace CharacterList

#pragma once

// The title: built from "CCB/Options/GameTitle.ccbi" once the fade into the
// scene has ended, with the title music, the marks of the endings seen and
// a menu of eight buttons. Every scene change it starts goes through the
// loading scene with a 0.5 s fade through black. The platform's back key
// (or escape on a keyboard) closes the game.

#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace GameStart {

class CCBGameStart;

class GameStartScene : public engine::Layer {
public:
    // The menu buttons' tags, as the scene file sets them.
    enum menuTag {
        startTag = 1,
        stageSelectTag = 2,
        hintTag = 3,
        adsTag = 4,
        helpTag = 5,
        tweetTag = 6,
        quillTag = 7,
        collectionTag = 8,
    };
    // The how-to-play pop-up's z-order and tag on the title layer.
    static constexpr int kHelpPopupTag = 10;

    static engine::Scene* createScene();
    ENGINE_CREATE_FUNC(GameStartScene)

    // The title reads its file in the frame its fade in ends, and only
    // then lets go of the opening its loading trip kept for it.
    static constexpr const char* kTitleFile = "CCB/Options/GameTitle.ccbi";

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;

    void __callMenuSelector(engine::Ref* sender);

    // Null until the entry transition has ended, or when the file could not
    // be read.
    CCBGameStart* getTitle() const { return _title; }

protected:
    GameStartScene() = default;
    ~GameStartScene() override;

private:
    void __loadTitle();
    void __updateEndingList();
    void __callStart();
    void __callStageSelect();
    void __callHint();
    void __callAds();
    void __callHelp();
    void __callTweet();
    void __callQuilloryApp();
    void __callCollection();

    CCBGameStart* _title = nullptr;  // a child
};

}  // namespace GameStart

#pragma once

// What the three result scenes (stage clear, game clear, game over) share:
// a scene file whose root is a CCBGameNextStage, music started on entry,
// the maker's promotion hidden, and one result menu: back to the title, the
// stage select, and "next" (the stage in play, its items reset).
//
// The result animation is the scene file's auto-play timeline; its
// "callBackAds" callback marks its end. Once a button has started a change
// of scene the end of the animation is no longer acted on, so that what the
// button chose is what happens.
//
// Once the fade in has ended, the pictures the stage (or the ending) left
// behind, its close-ups kept for taps among them, are let go unless
// something else holds or keeps them, a few a frame: the scene shows none
// of them, and held to the next loading trip they were each stage's end.
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace NextStage {

class CCBGameNextStage;

// Tags of the result menu's buttons.
constexpr int GameStartTag = 1;
constexpr int stageSelectTag = 2;
constexpr int nextTag = 3;
constexpr int adsTag = 4;
constexpr int plorinGameTag = 5;

class ResultScene : public engine::Layer {
public:
    // What tells the scenes apart.
    struct Kind {
        const char* name;  // class name in the log lines
        const char* file;  // the scene file
        void (*music)();   // started on entry
        bool showsNext;    // whether the "next" button is shown
        bool namesStage;   // whether the stage in play is named as cleared
    };

    bool init() override;
    // The node's, then the scene's music.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // A tap on a button of the result menu.
    void menuCallback(engine::Ref* sender);
    // The platform's back key (escape on a keyboard): what the title
    // button does.
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;

    // The root of the scene file; null until init has read it.
    CCBGameNextStage* getResultNode() const { return _result; }

    // Lifts the keep on the pictures decoded ahead for a result scene that
    // has not come: the next sweep drops them. For the way out of the stages.
    static void letPicturesGo();

protected:
    explicit ResultScene(const Kind& kind) : _kind(kind) {}

    // The end of the result animation; nothing by default.
    virtual void __callEndAnime(engine::Node*) {}

    // A scene holding the layer; when the layer could not be made (its
    // scene file unreadable), the way back to the title, with a log line,
    // so that whoever leaves for a result scene never strands the player.
    static engine::Scene* sceneOrTitle(ResultScene* layer, const char* name);

    // A result scene is built in the frame its fade begins: what leads to it
    // (the black that closes a stage, an ending, the loading scene's wait)
    // has the loader decode the pictures of its file meanwhile. They are
    // kept through the sweeps until a result scene has read its file, then
    // go with it; those an earlier call kept are let go. How many it queued.
    // `shownToo`: pictures the scene shows beyond those its file names.
    static int decodeResultPicturesAhead(const char* file, const std::vector<std::string>& shownToo = {});

private:
    // Shows the scroll of the stage in play, which is the stage just
    // cleared until the animation's end moves it on.
    void nameTheStageCleared();
    void animationEnded(engine::Node* node);
    void leaveFor(int destinationTag);
    // What the button with the tag does.
    void choose(int tag);
    // Scheduled from the fade in's end: from the frame after it, drops the
    // unused pictures within the sweep budget of each frame, until none is
    // left.
    void letTheScenesBeforeGo(float dt);

    const Kind _kind;
    CCBGameNextStage* _result = nullptr;  // a child of the layer
    bool _leaving = false;
    unsigned _arrivalFrame = 0;
};

}  // namespace NextStage

#pragma once

// The stage's title over the whole screen when a stage begins: the title
// picture of the stage in play, the timeline "titleStartAnime", then the
// owner hears that a timeline finished and the title closes itself. While
// it shows it swallows every touch.

#include <string>
#include <vector>

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManagerDelegate.h"

namespace engine {
class Sprite;
}

namespace common {

// The scene file of the stage title that opens every stage.
inline constexpr const char* kStageTitleFile = "CCB/Options/StageTitle.ccbi";
// The sheet of every stage's title, of which a stage shows one.
inline constexpr const char* kStageTitleSheet = "Plists/Options/StageTitle.plist";

class CCBStageTitle : public SceneFileRoot<engine::Node>, public engine::scenefile::CCBAnimationManagerDelegate {
public:
    ENGINE_CREATE_FUNC(CCBStageTitle)

    // Hears the end of every timeline of the file.
    void completedAnimationSequenceNamed(const std::string& name) override;
    void setCallBackCompleted(const NodeHandler& handler) { _completed = handler; }
    void setAnimationManager(engine::scenefile::CCBAnimationManager* manager);

    engine::Sprite* titleStartArea = nullptr;
    engine::Sprite* stageTitleImage = nullptr;

protected:
    CCBStageTitle();

private:
    NodeHandler _completed;
};

using CCBStageTitleLoader = SceneFileRootLoader<CCBStageTitle>;

class StageTitle : public PopupBase {
public:
    static StageTitle* create(const NodeHandler& endHandler);
    bool init(const NodeHandler& endHandler);
    using PopupBase::init;

    void titleStartAnime();
    // The first timeline of the file to finish: the owner's end handler,
    // then the title closes. Without a handler it stays.
    void completedAnimationSequenceNamed(engine::Node* node);

    CCBStageTitle* getRoot() const { return _root; }

    // The title frames a stage's title shows: the one its file opens with
    // and the stage's own.
    static std::vector<std::string> framesShownIn(int stage);
    // Has the loader cut those frames out of the sheet, so that the title
    // neither decodes the sheet on the main thread nor holds all of it;
    // those an earlier call cut that this stage does not show are let go.
    static void prepareFrames(int stage);
    // Lets the cut frames go and drops them unless a title still shows one.
    static void dropFrames();

protected:
    StageTitle() = default;

private:
    CCBStageTitle* _root = nullptr;  // a child
    NodeHandler _end;
};

}  // namespace common

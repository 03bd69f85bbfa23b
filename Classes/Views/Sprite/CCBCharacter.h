#pragma once

// The root of a character's scene file: the body and the face over it, and
// the file's timeline player, whose delegate it is.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManagerDelegate.h"

namespace engine {
class Sprite;
}

namespace common {

class CCBCharacter : public SceneFileRoot<engine::Node>, public engine::scenefile::CCBAnimationManagerDelegate {
public:
    ENGINE_CREATE_FUNC(CCBCharacter)

    engine::Sprite* body = nullptr;
    engine::Sprite* faceParts = nullptr;

    // The player's delegate becomes this root.
    void setAnimationManager(engine::scenefile::CCBAnimationManager* manager);

    // What the character would have replayed when a timeline ends. It is
    // kept, not called: the files chain the timelines that repeat, and a
    // shaded picture keeps the last frame of its short timeline.
    void setCompletion(const NodeHandler& handler) { _completion = handler; }
    const NodeHandler& getCompletion() const { return _completion; }
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    CCBCharacter();
    ~CCBCharacter() override;

private:
    NodeHandler _completion;
};

using CCBCharacterLoader = SceneFileRootLoader<CCBCharacter>;

}  // namespace common

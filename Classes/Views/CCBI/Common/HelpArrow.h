#pragma once

// An animated pointer that shows the player where to tap. Its picture and its
// bouncing come from its scene file; whoever shows it places it.

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"

namespace common {

class CCBHelpArrow : public SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBHelpArrow)

    engine::Sprite* helparrow = nullptr;

protected:
    CCBHelpArrow();
};

using CCBHelpArrowLoader = SceneFileRootLoader<CCBHelpArrow>;

class HelpArrow : public engine::Sprite {
public:
    static constexpr const char* kSceneFile = "CCB/Common/HelpArrow.ccbi";
    static constexpr float kScale = 1.3f;

    ENGINE_CREATE_FUNC(HelpArrow)
    bool init() override;

    // The scene file's root, a child of the arrow.
    CCBHelpArrow* getRoot() const { return _root; }

protected:
    HelpArrow() = default;

private:
    CCBHelpArrow* _root = nullptr;  // a child: the arrow holds it
};

}  // namespace common

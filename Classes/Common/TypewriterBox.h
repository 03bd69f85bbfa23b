#pragma once

// The root of the dialogue box's scene file: the layer the character
// pictures stand in, the layer the text goes into, the name plate with the
// names over it, and the tap area whose "menuSelector" turns the page.

#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace engine {
class Layer;
class Sprite;
}  // namespace engine

namespace Typewriter {

class CCBTypewriter : public common::SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBTypewriter)

    // Stored for the file's sake; the box places characters by itself.
    engine::Sprite* charaL = nullptr;
    engine::Sprite* charaR = nullptr;
    // The name plate's background and the holder of the name sprites.
    engine::Sprite* textboxName = nullptr;
    engine::Sprite* name = nullptr;
    engine::Layer* CharaLayer = nullptr;
    engine::Layer* LabelLayer = nullptr;

protected:
    CCBTypewriter();
};

using CCBTypewriterLoader = common::SceneFileRootLoader<CCBTypewriter>;

}  // namespace Typewriter

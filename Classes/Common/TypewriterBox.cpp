/*
 * Pairs each name used in the box's scene file with the member that receives its node, and hooks
 * up the menu selector.
 */
#include "Classes/Common/TypewriterBox.h"

#include "engine/scene/Layer.h"
#include "engine/sprites/Sprite.h"

namespace Typewriter {

CCBTypewriter::CCBTypewriter() : SceneFileRoot("CCBTypewriter") {
    bindMember("charaL", &charaL);
    bindMember("charaR", &charaR);
    bindMember("textboxName", &textboxName);
    bindMember("name", &name);
    bindMember("CharaLayer", &CharaLayer);
    bindMember("LabelLayer", &LabelLayer);
    bindMenuSelector();
}

}  // namespace Typewriter

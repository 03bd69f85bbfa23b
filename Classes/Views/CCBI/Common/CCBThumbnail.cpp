/*
 * Binds the box's nodes by name and passes the two timeline callbacks on to the handlers the owner
 * has set, together with the node they came with.
 */
#include "Classes/Views/CCBI/Common/CCBThumbnail.h"

#include "engine/scene/Layer.h"
#include "engine/sprites/Sprite.h"

namespace Thumbnail {

CCBThumbnail::CCBThumbnail() : SceneFileRoot("CCBThumbnail") {
    bindMember("itemBox", &itemBox);
    bindMember("item01", &item01);
    bindMember("items", &items);
    bindMember("itemIcon01", &itemIcon01);
    bindMember("itemIcon02", &itemIcon02);
    bindMenuSelector();
    bindCallFunc("callbackShowBox", &CCBThumbnail::__callbackShowBox);
    bindCallFunc("callbackCloseBox", &CCBThumbnail::__callbackCloseBox);
}

// The text is for the log when the keyframe fires and no handler has been set.
void CCBThumbnail::__callbackShowBox(engine::Node* node) { _show.callOrLog(node, "__callbackShowBox:: non _handler"); }

void CCBThumbnail::__callbackCloseBox(engine::Node* node) {
    _close.callOrLog(node, "__callbackCloseBox:: non _handler");
}

}  // namespace Thumbnail

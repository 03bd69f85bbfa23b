/*
 * Connects names in a sub-room's or close-up's scene file to its root object. A "callBackAnime"
 * keyframe reaches __AnimeEndCallBack, which passes the node on to the handler stored by
 * setAnimeEndCallBack.
 */
#include "Classes/Views/CCBI/Common/SubLayerRoots.h"

#include "engine/core/Macros.h"
#include "engine/sprites/Sprite.h"

namespace common {

CCBSubLayer::CCBSubLayer(const char* className, const char* animeMissingText)
    : SceneFileRoot(className), _animeMissingText(animeMissingText) {
    bindMenuSelector();
    bindCallFunc("callBackAnime", &CCBSubLayer::__AnimeEndCallBack);
}

void CCBSubLayer::__AnimeEndCallBack(engine::Node* node) { _animeEnd.callOrLog(node, _animeMissingText); }

CCBPopupDetails::CCBPopupDetails() : CCBSubLayer("CCBPopupDetails") {
    // Where a file has no digits these pointers stay null, so test them before use.
    bindOptionalMember("numItem01", &numItem01);
    bindOptionalMember("numItem02", &numItem02);
    bindOptionalMember("numItem03", &numItem03);
    bindOptionalMember("numItem04", &numItem04);
}

}  // namespace common

/*
 * Ties the names used in a result screen's scene file to this class's members and callbacks, and
 * passes the animation's end on to the handler a scene has set.
 */
#include "Classes/Views/Scene/Games/CCBGameNextStage.h"

#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"

namespace NextStage {

CCBGameNextStage::CCBGameNextStage() : SceneFileRoot("CCBGameNextStage") {
    bindMember("ads", &ads);
    bindMember("plorinIconsMenu", &plorinIconsMenu);
    bindMember("nextStage", &nextStage);
    bindMember("plorinIcons", &plorinIcons);
    bindMember("miniCharaStageItem", &miniCharaStageItem);
    // Stays null when the file has no such node, so check it before use.
    bindOptionalMember("clearedStage", &clearedStage);
    bindMenuSelector();
    bindCallFunc("callBackAds", &CCBGameNextStage::__AnimeEndCallBack);
}

void CCBGameNextStage::__AnimeEndCallBack(engine::Node* node) {
    _animeEnd.callOrLog(node, "__AnimeEndCallBack:: non _handler");
}

}  // namespace NextStage

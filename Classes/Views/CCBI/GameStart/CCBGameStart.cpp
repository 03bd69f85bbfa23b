/*
 * Ties the title screen's buttons and ending marks to members by name. The strings must match the
 * names in the scene file, and the pointers are null until the file is read, so the constructor
 * must not use them.
 */
#include "Classes/Views/CCBI/GameStart/CCBGameStart.h"

#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"

namespace GameStart {

CCBGameStart::CCBGameStart() : SceneFileRoot("CCBGameStart") {
    bindMember("start", &start);
    bindMember("stageSelect", &stageSelect);
    bindMember("hint", &hint);
    bindMember("ads", &ads);
    bindMember("help", &help);
    bindMember("tweet", &tweet);
    bindMember("quill", &quill);
    bindMember("collections", &collections);
    bindMember("endinglist", &endinglist);
    bindMember("endinglist01On", &endinglist01On);
    bindMember("endinglist02On", &endinglist02On);
    bindMember("endinglist03On", &endinglist03On);
    bindMenuSelector();
}

}  // namespace GameStart

#include "Classes/Views/CCBI/Common/HelpArrow.h"

#include "Classes/Views/CCBI/Common/PlayFurniture.h"

namespace common {

namespace {
// An ordinary child: nothing else is drawn in the arrow.
constexpr int kRootZOrder = 0;
constexpr int kRootTag = -1;
}  // namespace

CCBHelpArrow::CCBHelpArrow() : SceneFileRoot("CCBHelpArrow") { bindMember("helparrow", &helparrow); }

bool HelpArrow::init() {
    if (!engine::Sprite::init()) return false;
    _root = readAndAdoptRoot<CCBHelpArrow>(this, kSceneFile, "HelpArrow::init", kRootZOrder, kRootTag);
    if (_root == nullptr) return false;
    setScale(kScale);
    return true;
}

}  // namespace common

/*
 * Sets up the root node of a location's scene files and guards its timeline player against a node
 * bound under the player's name.
 */
#include "Classes/Views/CCBI/Location/CCBLocation.h"

#include "engine/core/Log.h"

namespace common {

CCBLocationRoot::CCBLocationRoot(const char* className, const char* menuMissingText, const char* animeMissingText)
    : CCBSubLayer(className, animeMissingText) {
    setMenuMissingText(menuMissingText);
}

bool CCBLocationRoot::onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) {
    if (target != this || name != "mAnimationManager") {
        return CCBSubLayer::onAssignCCBMemberVariable(target, name, node);
    }
    // Null clears the player. Returning true marks the name as handled, so the base never sees it.
    if (node == nullptr) {
        setAnimationManager(nullptr);
        return true;
    }
    engine::log("%s: the scene file binds \"mAnimationManager\" to a node; it is left out", className());
    return true;
}

}  // namespace common

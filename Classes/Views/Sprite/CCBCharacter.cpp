#include "Classes/Views/Sprite/CCBCharacter.h"

#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/sprites/Sprite.h"

namespace common {

CCBCharacter::CCBCharacter() : SceneFileRoot("CCBCharacter") {
    bindMember("body", &body);
    bindMember("faceParts", &faceParts);
}

CCBCharacter::~CCBCharacter() {
    // The player may outlive the root (a running action holds it); it must
    // not call back into a freed delegate.
    if (mAnimationManager != nullptr && mAnimationManager->getDelegate() == this) {
        mAnimationManager->setDelegate(nullptr);
    }
}

void CCBCharacter::setAnimationManager(engine::scenefile::CCBAnimationManager* manager) {
    if (mAnimationManager != nullptr && mAnimationManager->getDelegate() == this) {
        mAnimationManager->setDelegate(nullptr);
    }
    SceneFileRoot::setAnimationManager(manager);
    if (manager != nullptr) manager->setDelegate(this);
}

void CCBCharacter::completedAnimationSequenceNamed(const std::string&) {}

}  // namespace common

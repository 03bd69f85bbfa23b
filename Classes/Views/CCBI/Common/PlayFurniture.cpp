/*
 * Makes a holder stand in for its root by copying size and anchor once; later changes to the root
 * do not follow.
 */
#include "Classes/Views/CCBI/Common/PlayFurniture.h"

#include "engine/scene/Node.h"

namespace common {

void adoptSceneFileRoot(engine::Node* holder, engine::Node* root, int localZOrder, int tag) {
    holder->addChild(root, localZOrder, tag);
    holder->setIgnoreAnchorPointForPosition(false);
    holder->setContentSize(root->getContentSize());
    holder->setAnchorPoint(root->getAnchorPoint());
}

}  // namespace common

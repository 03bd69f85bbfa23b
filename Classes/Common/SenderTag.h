#pragma once

// The tag of the menu item that sent a tap, as menu handlers act on it;
// -1 (no tag) for a sender that is not a node.

#include "engine/scene/Node.h"

namespace common {

inline int senderTag(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    return node != nullptr ? node->getTag() : -1;
}

}  // namespace common

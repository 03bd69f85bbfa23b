#pragma once

// Looking up the game's nodes by class in a running scene, as tests that
// drive whole screens do.

#include "engine/core/Node.h"

namespace testing_support {

// The first node of that class under the root (the root included), depth
// first; null when there is none.
template <class T>
T* findNode(engine::Node* root) {
    if (root == nullptr) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    for (engine::Node* child : root->getChildren()) {
        if (T* found = findNode<T>(child)) return found;
    }
    return nullptr;
}

}  // namespace testing_support

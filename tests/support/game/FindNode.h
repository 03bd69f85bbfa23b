#pragma once

// Looking up the game's nodes by class in a running scene, as tests that
// drive whole screens do.

#include <string>

#include "engine/scene/Node.h"
#include "engine/text/Label.h"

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

// The words a player sees under the node: the text of every label shown
// (it and its parents up to the node visible), one a line, depth first.
inline std::string shownWords(const engine::Node* node) {
    if (node == nullptr || !node->isVisible()) return "";
    std::string words;
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) words = label->getString() + "\n";
    for (const engine::Node* child : node->getChildren()) words += shownWords(child);
    return words;
}

}  // namespace testing_support

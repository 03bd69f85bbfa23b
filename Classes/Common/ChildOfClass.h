#pragma once

// Finding an open room, close-up or scene root among a node's children by
// its tag. A tag says where a layer was put, not what it is: a child that is
// missing, or of another class than the caller works with, is skipped with
// a log line naming the caller instead of being used as if it were right.

#include "engine/core/Log.h"
#include "engine/scene/Node.h"

namespace common {

template <class T>
T* childOfClass(const engine::Node* parent, int tag, const char* caller) {
    engine::Node* child = parent != nullptr ? parent->getChildByTag(tag) : nullptr;
    if (child == nullptr) {
        engine::log("%s: no child with tag %d; skipped", caller, tag);
        return nullptr;
    }
    auto* typed = dynamic_cast<T*>(child);
    if (typed == nullptr) engine::log("%s: the child with tag %d is not the layer expected; skipped", caller, tag);
    return typed;
}

}  // namespace common

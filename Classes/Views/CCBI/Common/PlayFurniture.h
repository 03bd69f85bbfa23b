#pragma once

// What the play screen's bars, room-name plate and help arrow share: each is
// a thin holder around the root of its scene file, sized and anchored like
// that root.

#include <new>

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SceneFileRoot.h"

namespace engine {
class Node;
}

namespace common {

// Adds the root as the holder's child and gives the holder the root's
// content size and anchor point; the holder's anchor point counts for its
// position.
void adoptSceneFileRoot(engine::Node* holder, engine::Node* root, int localZOrder, int tag);

// Reads the file, whose root class the file names "itemNode", and adopts
// its root. Null (logged) when the file cannot be read.
template <class Root>
Root* readAndAdoptRoot(engine::Node* holder, const char* file, const char* caller, int localZOrder, int tag) {
    auto* root = readSceneFileRoot<Root>(file, {{"itemNode", SceneFileRootLoader<Root>::loader()}}, caller);
    if (root != nullptr) adoptSceneFileRoot(holder, root, localZOrder, tag);
    return root;
}

// The usual factory step for an object made with `new (std::nothrow)`:
// autoreleased when init succeeds, else deleted and null.
template <class T, class... Args>
T* autoreleaseIfInitialised(T* made, Args... args) {
    if (made != nullptr && made->init(args...)) {
        made->autorelease();
        return made;
    }
    delete made;
    return nullptr;
}

}  // namespace common

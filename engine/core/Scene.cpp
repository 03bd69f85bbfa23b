/*
 * Makes an autoreleased scene, or gives null when its allocation or init fails.
 */
#include "engine/core/Scene.h"

#include <new>

namespace engine {

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

}  // namespace engine

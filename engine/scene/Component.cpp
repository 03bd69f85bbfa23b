/*
 * Creates plain components, already autoreleased so that a caller must retain one to keep it, and
 * gives the behaviour hooks their empty defaults.
 */
#include "engine/scene/Component.h"

#include "engine/core/Macros.h"

namespace engine {

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool Component::init() { return true; }
void Component::onEnter() {}
void Component::onExit() {}
void Component::update(float) {}

}  // namespace engine

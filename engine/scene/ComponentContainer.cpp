#include "engine/scene/ComponentContainer.h"

#include "engine/core/RefPtr.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() { delete _components; }

Component* ComponentContainer::get(const std::string& name) const {
    return _components ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) return false;
    if (_components == nullptr) _components = new Map<std::string, Component*>();
    if (_components->at(component->getName()) != nullptr) return false;
    component->setOwner(_owner);
    _components->insert(component->getName(), component);
    component->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    if (_components == nullptr) return false;
    Component* component = _components->at(name);
    if (component == nullptr) return false;
    // The map's reference keeps it alive through onExit.
    component->onExit();
    component->setOwner(nullptr);
    _components->erase(name);
    return true;
}

void ComponentContainer::removeAll() {
    if (_components == nullptr) return;
    // A component's onExit may remove others: walk a copy and skip the ones
    // already gone.
    Map<std::string, Component*> walk(*_components);
    for (auto& entry : walk) {
        Component* component = entry.second;
        if (component->getOwner() != _owner) continue;
        component->onExit();
        component->setOwner(nullptr);
    }
    delete _components;
    _components = nullptr;
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta) {
    if (_components == nullptr) return;
    const RefPtr<Node> keep(_owner);
    // An update may add or remove components: walk a copy, skipping the
    // ones removed meanwhile.
    Map<std::string, Component*> walk(*_components);
    for (auto& entry : walk) {
        if (entry.second->getOwner() == _owner) entry.second->update(delta);
    }
}

}  // namespace engine

#pragma once

#include <string>

#include "engine/core/Map.h"
#include "engine/scene/Component.h"

namespace engine {

class Node;

// The components of one node, by name. Owned and deleted by the node, which
// creates it on its first addComponent.
class ComponentContainer {
public:
    // No map until the first add; the owner is not retained.
    explicit ComponentContainer(Node* owner);
    // Deletes the map without telling the components: the node removes them
    // all before deleting its container.
    virtual ~ComponentContainer();
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // Virtual operations after the destructor, in table order.
    virtual Component* get(const std::string& name) const;
    // False when a component of that name is already present.
    virtual bool add(Component* component);
    // False when no component has that name.
    virtual bool remove(const std::string& name);
    // Also stops the owner's per-frame update.
    virtual void removeAll();
    // Runs every component's update.
    virtual void visit(float delta);

    bool isEmpty() const { return _components == nullptr || _components->empty(); }

private:
    Map<std::string, Component*>* _components = nullptr;
    Node* _owner;
};

}  // namespace engine

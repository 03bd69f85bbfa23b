#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Node;

// A named piece of behaviour attached to a node. The node's component
// container starts it when it is added (onEnter), stops it when it is
// removed (onExit) and runs its update from the node's per-frame update.
// The base class does nothing; behaviours derive from it.
class Component : public Ref {
public:
    static Component* create();

    ~Component() override = default;

    // Virtual operations after the destructor, in table order.
    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);

    const std::string& getName() const { return _name; }
    // The container files a component under this name: set it before adding.
    void setName(const std::string& name) { _name = name; }

    // Not retained: the owner holds the component, not the reverse.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component() = default;

    Node* _owner = nullptr;
    std::string _name;
};

}  // namespace engine

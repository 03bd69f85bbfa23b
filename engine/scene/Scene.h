#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace engine {

class PhysicsWorld;

// The root node of what the director shows. Like a layer, a scene is
// anchored at its centre but placed by its lower-left corner, so scaling
// and rotating a whole screen happens about the middle of the window.
class Scene : public Node {
public:
    // An autoreleased scene the size of the window, or null.
    static Scene* create();

    // "<Scene | tag = %d>"; transitions describe themselves the same way.
    std::string getDescription() const override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    Scene* getScene() const override { return const_cast<Scene*>(this); }

    // The node's update, then one step of the physics world if there is one.
    void update(float delta) override;

    // Content size = the director's window size.
    bool init() override;

    // Null unless a subclass installs a world; nothing in the engine does.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }

    // Adds the bodies of node and of every node below it (each node before
    // its children, children in order) to the physics world, if any.
    void addChildToPhysicsWorld(Node* node);

protected:
    Scene();
    // Destroys the physics world before the node itself goes.
    ~Scene() override;

    // Owned.
    PhysicsWorld* _physicsWorld = nullptr;
};

}  // namespace engine

#pragma once

#include "engine/core/Node.h"

namespace engine {

class PhysicsWorld;

// The root node of what the director shows.
class Scene : public Node {
public:
    static Scene* create();

    Scene* getScene() const override { return const_cast<Scene*>(this); }

    // No physics world is ever created here: nodes ask, and find none.
    PhysicsWorld* getPhysicsWorld() const { return nullptr; }
    void addChildToPhysicsWorld(Node*) {}

protected:
    Scene() = default;
};

// A scene that joins an outgoing and an incoming scene. The director treats
// it specially when switching scenes; the fade transition derives from it.
class TransitionScene : public Scene {
protected:
    TransitionScene() = default;
};

}  // namespace engine

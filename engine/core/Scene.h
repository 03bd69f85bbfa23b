#pragma once

#include "engine/core/Node.h"

namespace engine {

// The root node of what the director shows.
class Scene : public Node {
public:
    static Scene* create();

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

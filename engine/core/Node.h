#pragma once

#include <cstdint>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"

namespace engine {

class Renderer;

// The scene-graph node. This is the lifecycle core the director needs to run
// a scene; properties, transforms and children arrive with the node tree and
// keep these operations and their meaning.
class Node : public Ref {
public:
    static Node* create();

    virtual bool init() { return true; }

    // Lifecycle, called by the director (and by parents for their children).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();

    // Emits this node's render commands; parentTransform is the parent's
    // model-view matrix.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    virtual void update(float delta);

    bool isRunning() const { return _running; }

protected:
    Node() = default;

    bool _running = false;
};

}  // namespace engine

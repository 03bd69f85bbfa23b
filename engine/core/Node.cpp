/*
 * Creates nodes in two steps, construction then init(), and supplies default hooks, of which only
 * onEnter() and onExit() change the running flag.
 */
#include "engine/core/Node.h"

#include <new>

namespace engine {

Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Handles both failures, as deleting null does nothing.
    delete node;
    return nullptr;
}

void Node::onEnter() { _running = true; }
void Node::onEnterTransitionDidFinish() {}
void Node::onExitTransitionDidStart() {}
void Node::onExit() { _running = false; }
void Node::cleanup() {}
void Node::visit(Renderer*, const Mat4&, std::uint32_t) {}
void Node::update(float) {}

}  // namespace engine

/*
 * Keeps a body's world pointer and its world's list in step, so that a body is in one world at
 * most and points at none once that world is destroyed.
 */
#include "engine/scene/PhysicsBody.h"

#include <new>

namespace engine {

PhysicsBody* PhysicsBody::create() {
    auto* body = new (std::nothrow) PhysicsBody();
    if (body) body->autorelease();
    return body;
}

void PhysicsBody::removeFromWorld() {
    if (_world) _world->removeBody(this);
}

PhysicsWorld::~PhysicsWorld() {
    for (PhysicsBody* body : _bodies) body->_world = nullptr;
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (body == nullptr || body->_world == this) return;
    body->removeFromWorld();
    body->_world = this;
    _bodies.pushBack(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (body == nullptr || body->_world != this) return;
    // Cleared first, as the erase gives up the world's reference to the body.
    body->_world = nullptr;
    _bodies.eraseObject(body);
}

void PhysicsWorld::update(float) {}

}  // namespace engine

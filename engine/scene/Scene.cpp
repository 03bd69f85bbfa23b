/*
 * Makes a root node the size of the window and feeds an optional physics world. Both addChild
 * overrides link the child first and then hand its whole subtree to the world, which update steps
 * after the node's own update.
 */
#include "engine/scene/Scene.h"

#include <functional>
#include <new>

#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scene/PhysicsBody.h"

namespace engine {

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene() {
    // Null in a plain scene, where the delete does nothing. The world's destructor clears the
    // world pointer of bodies that live on.
    delete _physicsWorld;
    _physicsWorld = nullptr;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const { return formatString("<Scene | tag = %d>", _tag); }

void Scene::addChild(Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

void Scene::update(float delta) {
    Node::update(delta);
    if (_physicsWorld) _physicsWorld->update(delta);
}

void Scene::addChildToPhysicsWorld(Node* node) {
    if (_physicsWorld == nullptr || node == nullptr) return;
    // A std::function, so that the lambda can call itself. PhysicsWorld::addBody ignores a body it
    // already holds, so handing over a subtree twice does no harm.
    std::function<void(Node*)> addBodies = [&](Node* n) {
        if (PhysicsBody* body = n->getPhysicsBody()) _physicsWorld->addBody(body);
        for (Node* child : n->getChildren()) addBodies(child);
    };
    addBodies(node);
}

}  // namespace engine

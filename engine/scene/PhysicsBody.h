#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"

namespace engine {

class Node;
class PhysicsWorld;

// A simulated body that a node may carry. Nothing in the engine creates one:
// this is the small surface the node talks to, so that a physics back end
// can be attached later. The body keeps the transform the node last gave it.
class PhysicsBody : public Ref {
public:
    static PhysicsBody* create();

    // The node this body belongs to; not retained.
    Node* getNode() const { return _node; }
    void setNode(Node* node) { _node = node; }

    // The world the body is in, or null.
    PhysicsWorld* getWorld() const { return _world; }
    void removeFromWorld();

    virtual void setPosition(const Vec2& position) { _position = position; }
    const Vec2& getPosition() const { return _position; }
    virtual void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    virtual void setScale(float scaleX, float scaleY) {
        _scaleX = scaleX;
        _scaleY = scaleY;
    }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    // Raised while the body writes its simulated position or rotation back
    // into its node, so that the node does not echo it to the body.
    bool isWritingPosition() const { return _writingPosition; }
    bool isWritingRotation() const { return _writingRotation; }

protected:
    PhysicsBody() = default;

    friend class PhysicsWorld;

    Node* _node = nullptr;
    PhysicsWorld* _world = nullptr;
    Vec2 _position;
    float _rotation = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    bool _writingPosition = false;
    bool _writingRotation = false;
};

// The set of bodies a scene simulates. Nothing in the engine creates one.
class PhysicsWorld {
public:
    PhysicsWorld() = default;
    virtual ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Takes the body out of any other world first; retained while in.
    virtual void addBody(PhysicsBody* body);
    virtual void removeBody(PhysicsBody* body);
    virtual void update(float dt);

    const Vector<PhysicsBody*>& getBodies() const { return _bodies; }

private:
    Vector<PhysicsBody*> _bodies;
};

}  // namespace engine

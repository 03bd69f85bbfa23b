/*
 * Declares the loader that turns emitter entries of a scene file into ParticleSystemQuad nodes. It
 * overrides node creation and the handlers for the kinds of value that emitter settings use. Blend
 * functions have no override here, so they go to the handler inherited from the base.
 */
#pragma once

#include "engine/scenefile/TintedNodeLoader.h"
#include "engine/sprites/ParticleSystem.h"

namespace engine::scenefile {

// Particle emitters drawn as quads, with every emitter setting a file holds.
class ParticleSystemQuadLoader : public BlendedNodeLoader<NodeLoader, ParticleSystem> {
public:
    // The loader comes back autoreleased, so whoever keeps it has to retain it, as
    // NodeLoaderLibrary does on registration.
    static ParticleSystemQuadLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                             CCBReader* reader) override;
    void applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                            CCBReader* reader) override;
    void applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                            CCBReader* reader) override;
    void applyPropertyInteger(Node* node, Node* parent, const std::string& propertyName, int value,
                              CCBReader* reader) override;
    // Takes the value in x and its variance in y.
    void applyPropertyFloatVariance(Node* node, Node* parent, const std::string& propertyName,
                                    const Vec2& valueAndVariance, CCBReader* reader) override;
    void applyPropertyColorVariance(Node* node, Node* parent, const std::string& propertyName, const Color4F& color,
                                    const Color4F& variance, CCBReader* reader) override;
    void applyPropertyTexture(Node* node, Node* parent, const std::string& propertyName, Texture2D* texture,
                              CCBReader* reader) override;
};

}  // namespace engine::scenefile

/*
 * Builds particle emitter nodes and copies the properties read from a scene file onto them.
 * newNode makes the emitter, then one handler per kind of value compares the property name with
 * those it knows and calls the matching setter. A name that a handler doesn't know goes on to
 * NodeLoader with its arguments unchanged. The loader itself keeps no state between calls, as
 * everything read ends up in the node.
 */
#include "engine/scenefile/ParticleSystemQuadLoader.h"

#include "engine/sprites/ParticleSystemQuad.h"

namespace engine::scenefile {

ParticleSystemQuadLoader* ParticleSystemQuadLoader::create() {
    auto* loader = new ParticleSystemQuadLoader();
    loader->autorelease();
    return loader;
}

// The handlers below cast their node without a check, so what is made here has to stay a
// ParticleSystemQuad or a class derived from it.
Node* ParticleSystemQuadLoader::newNode(Node* parent, CCBReader* reader) { return ParticleSystemQuad::create(); }

void ParticleSystemQuadLoader::applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                                                   CCBReader* reader) {
    if (propertyName == "emitterMode") {
        // The file's number is cast straight to the enum without a range check, so the values of
        // ParticleSystem::Mode have to stay equal to the numbers stored in scene files.
        static_cast<ParticleSystem*>(node)->setEmitterMode(static_cast<ParticleSystem::Mode>(value));
    } else {
        NodeLoader::applyPropertyChoice(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName,
                                                  const Vec2& point, CCBReader* reader) {
    auto* system = static_cast<ParticleSystem*>(node);
    if (propertyName == "posVar") {
        system->setPosVar(point);
    } else if (propertyName == "gravity") {
        system->setGravity(point);
    } else {
        // The fallback names NodeLoader itself and not the template base, so point handling added
        // to BlendedNodeLoader would be bypassed unless this call changed too. The other handlers
        // here fall back in the same way.
        NodeLoader::applyPropertyPoint(node, parent, propertyName, point, reader);
    }
}

void ParticleSystemQuadLoader::applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName,
                                                  float value, CCBReader* reader) {
    auto* system = static_cast<ParticleSystem*>(node);
    if (propertyName == "emissionRate") {
        system->setEmissionRate(value);
    } else if (propertyName == "duration") {
        system->setDuration(value);
    } else {
        NodeLoader::applyPropertyFloat(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::applyPropertyInteger(Node* node, Node* parent, const std::string& propertyName,
                                                    int value, CCBReader* reader) {
    if (propertyName == "totalParticles") {
        // This casts to the quad class, where most handlers use ParticleSystem, so the lookup of
        // setTotalParticles starts at ParticleSystemQuad.
        static_cast<ParticleSystemQuad*>(node)->setTotalParticles(value);
    } else {
        NodeLoader::applyPropertyInteger(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::applyPropertyFloatVariance(Node* node, Node* parent, const std::string& propertyName,
                                                          const Vec2& valueAndVariance, CCBReader* reader) {
    auto* system = static_cast<ParticleSystem*>(node);
    // The pair travels as a Vec2: x is the base value and y its variance. For "life" with (2.0,
    // 0.5) this calls setLife(2.0) and then setLifeVar(0.5). Each name below has to set both
    // halves, or the emitter would keep an old variance beside a new value.
    const float value = valueAndVariance.x;
    const float variance = valueAndVariance.y;
    if (propertyName == "life") {
        system->setLife(value);
        system->setLifeVar(variance);
    } else if (propertyName == "startSize") {
        system->setStartSize(value);
        system->setStartSizeVar(variance);
    } else if (propertyName == "endSize") {
        system->setEndSize(value);
        system->setEndSizeVar(variance);
    } else if (propertyName == "startSpin") {
        system->setStartSpin(value);
        system->setStartSpinVar(variance);
    } else if (propertyName == "endSpin") {
        system->setEndSpin(value);
        system->setEndSpinVar(variance);
    } else if (propertyName == "angle") {
        system->setAngle(value);
        system->setAngleVar(variance);
    } else if (propertyName == "speed") {
        system->setSpeed(value);
        system->setSpeedVar(variance);
    } else if (propertyName == "tangentialAccel") {
        system->setTangentialAccel(value);
        system->setTangentialAccelVar(variance);
    } else if (propertyName == "radialAccel") {
        system->setRadialAccel(value);
        system->setRadialAccelVar(variance);
    } else if (propertyName == "startRadius") {
        system->setStartRadius(value);
        system->setStartRadiusVar(variance);
    } else if (propertyName == "endRadius") {
        system->setEndRadius(value);
        system->setEndRadiusVar(variance);
    } else if (propertyName == "rotatePerSecond") {
        system->setRotatePerSecond(value);
        system->setRotatePerSecondVar(variance);
    } else {
        NodeLoader::applyPropertyFloatVariance(node, parent, propertyName, valueAndVariance, reader);
    }
}

void ParticleSystemQuadLoader::applyPropertyColorVariance(Node* node, Node* parent, const std::string& propertyName,
                                                          const Color4F& color, const Color4F& variance,
                                                          CCBReader* reader) {
    // Unlike the float settings, a colour and its variance arrive as two separate arguments, since
    // each one already has four channels.
    auto* system = static_cast<ParticleSystem*>(node);
    if (propertyName == "startColor") {
        system->setStartColor(color);
        system->setStartColorVar(variance);
    } else if (propertyName == "endColor") {
        system->setEndColor(color);
        system->setEndColorVar(variance);
    } else {
        NodeLoader::applyPropertyColorVariance(node, parent, propertyName, color, variance, reader);
    }
}

void ParticleSystemQuadLoader::applyPropertyTexture(Node* node, Node* parent, const std::string& propertyName,
                                                    Texture2D* texture, CCBReader* reader) {
    if (propertyName == "texture") {
        auto* system = static_cast<ParticleSystemQuad*>(node);
        system->setTexture(texture);
        // Additive blending is switched on only when there is a texture. A null texture is still
        // handed to the emitter, but this loader then leaves the blending alone.
        if (texture) system->setBlendAdditive(true);
    } else {
        NodeLoader::applyPropertyTexture(node, parent, propertyName, texture, reader);
    }
}

}  // namespace engine::scenefile

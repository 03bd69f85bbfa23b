/*
 * Simulates a particle emitter. Each update first turns elapsed time into new particles through
 * addParticle and initParticle, then sweeps the live ones, ageing and moving each and passing its
 * position to updateQuadWithParticle, and ends with postStep if the node is visible. Live
 * particles fill the front of _particles without gaps, and a dead one is replaced by the last.
 * initWithTotalParticles has to allocate that array before anything can be emitted.
 */
#include "engine/sprites/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// A fresh draw from -1 to 1 off the C library's generator, so that a seed
// set with srand() replays an emitter exactly.
float randomMinus1To1() {
    // The scale suits a RAND_MAX of 2147483647: a raw value of 0 gives -1 and 1073741824 gives 0.
    const float unit = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    return unit * 2.0f - 1.0f;
}

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() { delete[] _particles; }

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // Refused before any state is touched, so an emitter that is already set up carries on
    // unchanged.
    if (numberOfParticles < 0) {
        log("ParticleSystem: a negative particle count (%d) is refused", numberOfParticles);
        return false;
    }
    _totalParticles = numberOfParticles;
    delete[] _particles;
    _particles = nullptr;
    _allocatedParticles = 0;
    _particleCount = 0;

    // At least one record, so that an empty system still has storage.
    auto* particles = new (std::nothrow) Particle[std::max(numberOfParticles, 1)]();
    if (particles == nullptr) {
        log("ParticleSystem: not enough memory for %d particles", numberOfParticles);
        // With the limit and the live count both at zero, isFull is true, so addParticle never
        // reaches the null array.
        _totalParticles = 0;
        return false;
    }
    _particles = particles;
    _allocatedParticles = numberOfParticles;

    _active = true;
    _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _autoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

// ------------------------------------------------------------ emission

bool ParticleSystem::addParticle() {
    if (isFull()) return false;
    // The slot just past the live range is filled first and counted afterwards.
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(Particle* p) {
    // The order of the draws in this method is part of its behaviour: moving or adding one changes
    // what a given seed replays.
    p->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    p->position.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    p->position.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());
    p->color = start;
    // A particle born with no life divides by zero here; it dies in the very
    // update that made it, before any of these deltas is used.
    const float life = p->timeToLive;
    p->deltaColor.r = (end.r - start.r) / life;
    p->deltaColor.g = (end.g - start.g) / life;
    p->deltaColor.b = (end.b - start.b) / life;
    p->deltaColor.a = (end.a - start.a) / life;

    const float startS = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p->size = startS;
    // No draw is taken for SAME_END_SIZE. Otherwise the change is spread over the life: from 32 to
    // 8 in 2 seconds is -12 per second.
    if (_endSize == SAME_END_SIZE) {
        p->deltaSize = 0;
    } else {
        const float endS = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p->deltaSize = (endS - startS) / life;
    }

    const float startA = _startSpin + _startSpinVar * randomMinus1To1();
    const float endA = _endSpin + _endSpinVar * randomMinus1To1();
    p->rotation = startA;
    p->deltaRotation = (endA - startA) / life;

    // Remembers where the emitter stood at birth, in the same space that update uses for
    // currentPosition. Grouped particles need no such record, as update ignores it for them.
    if (_positionType == PositionType::FREE) {
        p->startPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        p->startPosition = _position;
    }

    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY) {
        const float s = _speed + _speedVar * randomMinus1To1();
        p->direction = Vec2(std::cos(a), std::sin(a)) * s;
        p->radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p->tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Set once at birth, from the velocity after a negative speed has flipped it: a direction
        // of (0, 1) gives -90 degrees. deltaRotation still turns the particle afterwards.
        if (_rotationIsDir) p->rotation = std::atan2(p->direction.y, p->direction.x) * -kRadiansToDegrees;
    } else {
        p->radius = _startRadius + _startRadiusVar * randomMinus1To1();
        // The end radius always takes its draw, so that the sequence of
        // draws does not depend on the setting.
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        p->deltaRadius = _endRadius == SAME_END_RADIUS ? 0.0f : (endRadius - p->radius) / life;
        p->angle = a;
        p->degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

void ParticleSystem::stopSystem() {
    // Only emission ends; particles already alive go on until their time runs out.
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0;
    // The particles are only marked as expired. They keep their slots until the sweep in the next
    // update retires them.
    for (int i = 0; i < _particleCount; ++i) _particles[i].timeToLive = 0;
}

// ----------------------------------------------------------------- step

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::update(float dt) {
    if (_active && _emissionRate != 0.0f) {
        // Seconds per particle: at 50 a second this is 0.02, so a step of 0.05 emits two and
        // leaves about 0.01 in the counter for the next update.
        const float rate = 1.0f / _emissionRate;
        if (_particleCount < _totalParticles) {
            // Time is added only below the limit, so updates that begin with a full system do not
            // save up a burst.
            _emitCounter += dt;
            while (_particleCount < _totalParticles && _emitCounter > rate) {
                addParticle();
                _emitCounter -= rate;
            }
        }
        // The duration runs on while the system is full, but stands still while the emission rate
        // is zero.
        _elapsed += dt;
        if (_duration != INFINITE_DURATION && _duration < _elapsed) stopSystem();
    }

    _particleIndex = 0;
    Vec2 currentPosition = Vec2::ZERO;
    if (_positionType == PositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        currentPosition = _position;
    }

    while (_particleIndex < _particleCount) {
        Particle* p = &_particles[_particleIndex];
        p->timeToLive -= dt;

        if (p->timeToLive > 0) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial = Vec2::ZERO;
                // A particle exactly at the origin has no outward direction, so it gets neither
                // radial nor tangential acceleration in this step.
                if (p->position.x != 0.0f || p->position.y != 0.0f) radial = p->position.getNormalized();
                Vec2 tangential(-radial.y, radial.x);
                radial = radial * p->radialAccel;
                tangential = tangential * p->tangentialAccel;
                // The velocity changes first and the position then uses the new value; swapping
                // the two lines would alter every path.
                p->direction = p->direction + (radial + tangential + _gravity) * dt;
                p->position = p->position + p->direction * dt;
            } else {
                p->angle += p->degreesPerSecond * dt;
                p->radius += p->deltaRadius * dt;
                // The position is rebuilt from angle and radius, so the source position and its
                // variance have no effect in this mode. Angle 0 with radius 10 lands at (-10, 0).
                p->position.x = -std::cos(p->angle) * p->radius;
                p->position.y = -std::sin(p->angle) * p->radius;
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 newPosition = p->position;
            if (_positionType != PositionType::GROUPED) {
                // Undoes the emitter's own movement since the birth. If it went from x = 100 to
                // 130, a particle at x = 5 is passed on at -25, which is still 105 in the world
                // when nothing is scaled or rotated.
                newPosition = p->position - (currentPosition - p->startPosition);
            }
            updateQuadWithParticle(p, newPosition);
            ++_particleIndex;
        } else {
            // Swap with the last live particle, which this same pass then
            // handles in the freed slot.
            const unsigned int freedIndex = p->atlasIndex;
            if (_particleIndex != _particleCount - 1) {
                _particles[_particleIndex] = _particles[_particleCount - 1];
                _particles[_particleCount - 1].atlasIndex = freedIndex;
            }
            --_particleCount;

            if (_particleCount == 0 && _autoRemoveOnFinish) {
                // The parent may hold the last reference: keep this system
                // alive until the frame's pool drains, so that neither this
                // update nor the scheduler that called it touches freed memory.
                retain();
                autorelease();
                unscheduleUpdate();
                if (_parent) _parent->removeChild(this, true);
                return;
            }
        }
    }

    // Cleared only after the sweep, so updateQuadWithParticle can still see that scale or rotation
    // has changed. A hidden system is simulated all the same and skips just postStep.
    _transformSystemDirty = false;
    if (_visible) postStep();
}

// Passes every live particle's position on again without ageing it, and retires those already
// expired, such as after resetSystem.
void ParticleSystem::updateWithNoTime() { update(0.0f); }

void ParticleSystem::updateQuadWithParticle(Particle*, const Vec2&) {}

void ParticleSystem::postStep() {}

// ------------------------------------------------------- node overrides

void ParticleSystem::setScaleX(float scaleX) {
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setScale(float scale) {
    _transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setRotation(float rotation) {
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

// --------------------------------------------------- texture and blend

void ParticleSystem::setTotalParticles(int totalParticles) {
    if (totalParticles > _allocatedParticles) {
        log("ParticleSystem: %d particles asked, only %d allocated; the limit stays at the allocation", totalParticles,
            _allocatedParticles);
        // With 150 allocated, asking for 200 leaves 150.
        totalParticles = _allocatedParticles;
    }
    _totalParticles = std::max(totalParticles, 0);
    // Lowering the limit drops live particles from the end of the array at once: with 80 alive and
    // a limit of 50, the last 30 go.
    if (_particleCount > _totalParticles) _particleCount = _totalParticles;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    _texture = texture;
    // Runs after the assignment because it reads the new texture's alpha format.
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFactors& blendFunc) {
    if (_blendFunc != blendFunc) {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFactors::ADDITIVE; }

void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFactors::ADDITIVE;
    } else if (_texture == nullptr || _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    } else {
        _blendFunc = BlendFactors::STRAIGHT_ALPHA;
    }
}

void ParticleSystem::updateBlendFunc() {
    // Without a texture the alpha format is unknown, so the blend stays as set until setTexture
    // calls this again.
    if (_texture == nullptr) return;
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFactors::PREMULTIPLIED_ALPHA) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            // Premultiplied blending would add the colour of transparent texels at full strength
            // when the texture is not premultiplied. Other blend settings are left alone.
            _blendFunc = BlendFactors::STRAIGHT_ALPHA;
        }
    }
}

}  // namespace engine

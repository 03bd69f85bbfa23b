/*
 * Declares the particle record and the emitter that owns an array of them. Most settings come in
 * pairs, a base value and a variance, and are sampled once when a particle is born, so a change
 * reaches only later particles; gravity and the position type are read again at every update.
 * Subclasses draw by overriding the hooks, and may read the protected state while update runs.
 */
#pragma once

#include <cstdint>

#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/render/TextureProtocol.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

// One particle. Both mode parts are kept in every record so that the mode
// can change without reallocating.
struct Particle {
    // Measured from the emitter's origin, not from the world's.
    Vec2 position;
    // The emitter's position at birth: in world space for FREE, in the parent's space for
    // RELATIVE, and not written for GROUPED.
    Vec2 startPosition;
    Color4F color;
    Color4F deltaColor;  // per second
    float size = 0.0f;
    float deltaSize = 0.0f;  // per second
    float rotation = 0.0f;   // degrees
    // Degrees per second.
    float deltaRotation = 0.0f;
    // What remains, not the full life; at zero or below, the next update retires the particle.
    float timeToLive = 0.0f;  // seconds
    // Belongs to the particle rather than to its array slot: it moves along when update fills a
    // gap. initParticle leaves it as it is.
    unsigned int atlasIndex = 0;

    // Gravity mode
    Vec2 direction;  // velocity, points per second
    // Positive values push away from the emitter's origin, negative ones pull towards it.
    float radialAccel = 0.0f;
    // Acts at a right angle to the radial one; positive is counterclockwise with y up.
    float tangentialAccel = 0.0f;

    // Radius mode
    float angle = 0.0f;             // radians
    float degreesPerSecond = 0.0f;  // radians per second, despite the name
    // Distance from the emitter's origin.
    float radius = 0.0f;
    float deltaRadius = 0.0f;  // per second
};

// An emitter: a fixed-capacity array of particles emitted at a rate, moved
// every frame in one of two modes, coloured, sized and spun over their life
// and retired when it runs out. The live particles are always the first
// getParticleCount() entries. Drawing is a subclass's business: it gets
// every live particle's final position through updateQuadWithParticle and
// one postStep per visible update.
class ParticleSystem : public Node, public TextureProtocol {
public:
    // Selects both the fields initParticle fills and the way update moves a particle.
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    // FREE particles stay where they are in the world when the emitter moves. RELATIVE ones ignore
    // the emitter's own movement but follow its parent. GROUPED ones move along with the emitter.
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };

    // This and the two constants below are compared for exact equality with float settings, which
    // works because -1 has an exact float value.
    static constexpr int INFINITE_DURATION = -1;
    static constexpr int SAME_END_SIZE = -1;
    // An end radius of exactly -1 therefore cannot be asked for as a real radius.
    static constexpr int SAME_END_RADIUS = -1;

    ParticleSystem();
    ~ParticleSystem() override;

    // Node slots
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using Node::setScale;
    void setRotation(float rotation) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    // 150 particles.
    bool init() override;

    // Drawing hooks; nothing here.
    virtual void updateQuadWithParticle(Particle* particle, const Vec2& newPosition);
    virtual void postStep();
    // Unlike the two hooks above, this one has a body: it runs update with a step of zero.
    virtual void updateWithNoTime();

    virtual bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    // When set, the system takes itself off its parent in the update that retires its last
    // particle.
    virtual void setAutoRemoveOnFinish(bool value) { _autoRemoveOnFinish = value; }

    // Gravity mode values (read and written in either mode)
    virtual const Vec2& getGravity() const { return _gravity; }
    // Applied at each step, so a change also bends the paths of particles already in flight.
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    // Points per second along the emission angle; a negative speed sends particles the opposite
    // way.
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    // When true, the rotation at birth follows the direction of travel instead of the start spin.
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }

    // Radius mode values
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float r) { _startRadius = r; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float r) { _startRadiusVar = r; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float r) { _endRadius = r; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float r) { _endRadiusVar = r; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    // Given in degrees; initParticle converts it to radians for the particle.
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    // Tells whether emission is on; it can be false while particles are still alive.
    virtual bool isActive() const { return _active; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);

    virtual int getTotalParticles() const { return _totalParticles; }
    // Only lowers or restores the limit within the allocation: a larger
    // value is clamped to it (subclasses may reallocate instead).
    virtual void setTotalParticles(int totalParticles);

    Texture2D* getTexture() const override { return _texture.get(); }
    // May also change the blend function, through updateBlendFunc, to suit the texture's alpha
    // format.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFactors& blendFunc) override;
    const BlendFactors& getBlendFunc() const override { return _blendFunc; }

    // Can be called again to resize: the old array and its live particles are discarded, and the
    // mode, position type and blend function return to their defaults.
    virtual bool initWithTotalParticles(int numberOfParticles);
    virtual void updateBlendFunc();

    // False, with nothing changed, when the system is full.
    bool addParticle();
    // Fills a record from the current settings without counting it; addParticle does the counting.
    void initParticle(Particle* particle);
    void stopSystem();
    void resetSystem();
    // Equality is enough because addParticle stops at the limit and setTotalParticles trims the
    // count when it lowers that limit.
    bool isFull() const { return _particleCount == _totalParticles; }

    Mode getEmitterMode() const { return _emitterMode; }
    // Particles already alive have had only the fields of their birth mode filled in.
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    // An offset from the emitter's origin, around which posVar scatters the births.
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    float getDuration() const { return _duration; }
    // In seconds, or INFINITE_DURATION to emit until stopSystem is called.
    void setDuration(float duration) { _duration = duration; }
    float getEmissionRate() const { return _emissionRate; }
    // Particles per second; zero pauses emission and the duration clock with it.
    void setEmissionRate(float rate) { _emissionRate = rate; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    // Added or subtracted at random: a life of 2 with a variance of 0.5 gives 1.5 to 2.5 seconds.
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    // Degrees, as for the angle itself: an angle of 90 with a variance of 10 emits between 80 and
    // 100.
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getEndSize() const { return _endSize; }
    // SAME_END_SIZE keeps each particle at the size it was born with.
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float size) { _endSizeVar = size; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spin) { _startSpinVar = spin; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float spin) { _endSpin = spin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float spin) { _endSpinVar = spin; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    void setPositionType(PositionType type) { _positionType = type; }

    int getParticleCount() const { return _particleCount; }
    int getAllocatedParticles() const { return _allocatedParticles; }
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    // The live particles, entries 0 to getParticleCount() - 1.
    bool isTransformSystemDirty() const { return _transformSystemDirty; }

protected:
    bool _autoRemoveOnFinish = false;
    // Seconds of emission so far; resetSystem sets it back to zero.
    float _elapsed = 0.0f;

    Vec2 _gravity;
    float _speed = 0.0f;
    float _speedVar = 0.0f;
    float _tangentialAccel = 0.0f;
    float _tangentialAccelVar = 0.0f;
    float _radialAccel = 0.0f;
    float _radialAccelVar = 0.0f;
    bool _rotationIsDir = false;

    float _startRadius = 0.0f;
    float _startRadiusVar = 0.0f;
    float _endRadius = 0.0f;
    float _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f;
    float _rotatePerSecondVar = 0.0f;

    Particle* _particles = nullptr;  // owned, _allocatedParticles entries
    // Seconds not yet turned into particles; stopSystem empties it.
    float _emitCounter = 0.0f;
    // The sweep position of update, pointing at the current particle while updateQuadWithParticle
    // runs.
    int _particleIndex = 0;
    // Set by the scale and rotation setters and cleared at the end of update.
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _active = true;
    // Also the index of the next free slot. It stays within 0 to _totalParticles, which in turn
    // never exceeds _allocatedParticles.
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    // The limit in force, which may be lower than the allocation.
    int _totalParticles = 0;
    RefPtr<Texture2D> _texture;
    BlendFactors _blendFunc = BlendFactors::PREMULTIPLIED_ALPHA;
    // After updateBlendFunc has seen a texture, true only if both the blend function and that
    // texture use premultiplied alpha.
    bool _opacityModifyRGB = false;
    PositionType _positionType = PositionType::FREE;
};

}  // namespace engine

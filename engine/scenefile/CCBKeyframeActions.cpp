/*
 * Implements the keyframe actions on top of the engine's instant, interval and ease actions. Each
 * create method allocates, initializes and autoreleases through one shared helper, and gives null
 * when either of the first two steps fails. The rotations share their timing and interpolation in
 * CCBRotateTo, while the X and Y forms replace only the reading and writing of the angle. A
 * rotation must be started on a target before it is updated, because its start angle is taken
 * then.
 */
#include "engine/scenefile/CCBKeyframeActions.h"

#include <limits>
#include <new>

#include "engine/core/AudioFacade.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine::scenefile {

namespace {
// Takes the action as allocated, which may be null, and the result of its init. A failed action is
// deleted here, as nothing else holds it yet.
template <class T>
T* autoreleasedOrNull(T* action, bool ok) {
    if (action == nullptr) return nullptr;
    if (!ok) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}
}  // namespace

// --- sprite frames ---------------------------------------------------------

CCBSetSpriteFrame* CCBSetSpriteFrame::create(SpriteFrame* spriteFrame) {
    auto* action = new (std::nothrow) CCBSetSpriteFrame();
    return autoreleasedOrNull(action, action != nullptr && action->initWithSpriteFrame(spriteFrame));
}

bool CCBSetSpriteFrame::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    _spriteFrame = spriteFrame;
    return true;
}

CCBSetSpriteFrame::~CCBSetSpriteFrame() = default;

CCBSetSpriteFrame* CCBSetSpriteFrame::clone() const { return CCBSetSpriteFrame::create(_spriteFrame.get()); }

CCBSetSpriteFrame* CCBSetSpriteFrame::reverse() const { return clone(); }

// Infinity for an unseen target means that this action has nothing to show however long one waits;
// for a seen one it gives 0.
float CCBSetSpriteFrame::quietAfter(float, bool unseen) const {
    return unseen ? std::numeric_limits<float>::infinity() : 0.0f;
}

void CCBSetSpriteFrame::update(float) {
    if (_spriteFrame == nullptr) return;
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setSpriteFrame(_spriteFrame.get());
}

// --- sounds ------------------------------------------------------------------

CCBSoundEffect* CCBSoundEffect::create(const std::string& file, float pitch, float pan, float gain) {
    auto* action = new (std::nothrow) CCBSoundEffect();
    return autoreleasedOrNull(action, action != nullptr && action->initWithSoundFile(file, pitch, pan, gain));
}

bool CCBSoundEffect::initWithSoundFile(const std::string& file, float pitch, float pan, float gain) {
    _soundFile = file;
    _pitch = pitch;
    _pan = pan;
    _gain = gain;
    return true;
}

CCBSoundEffect* CCBSoundEffect::clone() const { return CCBSoundEffect::create(_soundFile, _pitch, _pan, _gain); }

CCBSoundEffect* CCBSoundEffect::reverse() const { return clone(); }

void CCBSoundEffect::update(float) {
    AudioFacade::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

// --- rotations -------------------------------------------------------------

CCBRotateTo* CCBRotateTo::create(float duration, float angle) {
    auto* action = new (std::nothrow) CCBRotateTo();
    return autoreleasedOrNull(action, action != nullptr && action->initWithDuration(duration, angle));
}

bool CCBRotateTo::initWithDuration(float duration, float angle) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _dstAngle = angle;
    return true;
}

CCBRotateTo* CCBRotateTo::clone() const { return CCBRotateTo::create(_duration, _dstAngle); }

CCBRotateTo* CCBRotateTo::reverse() const { return nullptr; }

void CCBRotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startAngle = currentAngle(target);
    _diffAngle = _dstAngle - _startAngle;
}

void CCBRotateTo::update(float t) {
    if (_target != nullptr) applyAngle(_target, _startAngle + _diffAngle * t);
}

// The hook pair that the X and Y forms override; both must address the same angle, or the turn
// would start from a value it does not change.
float CCBRotateTo::currentAngle(Node* target) const { return target->getRotation(); }

void CCBRotateTo::applyAngle(Node* target, float angle) { target->setRotation(angle); }

CCBRotateXTo* CCBRotateXTo::create(float duration, float angle) {
    auto* action = new (std::nothrow) CCBRotateXTo();
    return autoreleasedOrNull(action, action != nullptr && action->initWithDuration(duration, angle));
}

// Overridden so that a copy stays an X rotation; the inherited clone would make a plain
// CCBRotateTo.
CCBRotateXTo* CCBRotateXTo::clone() const { return CCBRotateXTo::create(_duration, _dstAngle); }

CCBRotateXTo* CCBRotateXTo::reverse() const { return nullptr; }

float CCBRotateXTo::currentAngle(Node* target) const { return target->getRotationSkewX(); }

void CCBRotateXTo::applyAngle(Node* target, float angle) { target->setRotationSkewX(angle); }

CCBRotateYTo* CCBRotateYTo::create(float duration, float angle) {
    auto* action = new (std::nothrow) CCBRotateYTo();
    return autoreleasedOrNull(action, action != nullptr && action->initWithDuration(duration, angle));
}

CCBRotateYTo* CCBRotateYTo::clone() const { return CCBRotateYTo::create(_duration, _dstAngle); }

CCBRotateYTo* CCBRotateYTo::reverse() const { return nullptr; }

float CCBRotateYTo::currentAngle(Node* target) const { return target->getRotationSkewY(); }

void CCBRotateYTo::applyAngle(Node* target, float angle) { target->setRotationSkewY(angle); }

// --- instant easing ----------------------------------------------------------

CCBEaseInstant* CCBEaseInstant::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) CCBEaseInstant();
    return autoreleasedOrNull(ease, ease != nullptr && ease->initWithAction(action));
}

// The inner action is cloned too: two eases sharing one inner action would
// drive it on two targets at once.
CCBEaseInstant* CCBEaseInstant::clone() const { return CCBEaseInstant::create(_inner->clone()); }

// An inner action without a reverse, such as the rotations above, leaves the ease without one too.
CCBEaseInstant* CCBEaseInstant::reverse() const {
    ActionInterval* inner = _inner->reverse();
    return inner != nullptr ? CCBEaseInstant::create(inner) : nullptr;
}

// At t = 0 the inner action already gets 1, its end value; only a negative t gives it 0.
void CCBEaseInstant::update(float t) { _inner->update(t < 0.0f ? 0.0f : 1.0f); }

}  // namespace engine::scenefile

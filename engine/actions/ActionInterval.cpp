/*
 * Changes a node over time (moves, skews, jumps, scales, fades, tints) and also provides waits and
 * the chaining of actions. The inherited step turns frame times into a normalised time and hands
 * it to update, which computes the node's new values from those recorded in startWithTarget, so a
 * start must come before the first update. A sequence divides its own normalised time between two
 * parts and calls their startWithTarget, update and stop itself. A part's own _elapsed therefore
 * stays at zero, which is why quietAfter is given the time as an argument. The create functions
 * return autoreleased objects, or null on failure, so a caller that keeps one must retain it.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Shared ending of the create functions. A failed allocation arrives as a null action, for which
// the delete does nothing, so both kinds of failure end in a null result.
template <class T>
T* autoreleaseOrDelete(T* action, bool initialised) {
    if (action != nullptr && initialised) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

// Truncates toward zero as a byte. Eased times outside 0..1 can push the
// value past either end; converting such a float to a byte directly is
// undefined, so it is held at the nearest end instead.
std::uint8_t toByte(float value) {
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 and never
    // reaches the cast.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<std::uint8_t>(value);
}

// Works in float so that a falling value does not wrap: 200 to 100 at 0.5 gives 150. Fractions are
// dropped, so 0 to 255 at 0.5 gives 127, but at t = 1 the result is exactly the end value.
std::uint8_t lerpByte(std::uint8_t from, std::uint8_t to, float t) {
    float start = from;
    return toByte(start + t * (static_cast<float>(to) - start));
}

// Brings an angle difference into -180..180 so the skew takes the short way.
float shortestDelta(float delta) {
    // Adds or removes a single turn, so the result is in range only for differences within
    // -540..540. For example 350 becomes -10 and -340 becomes 20, while exactly 180 or -180 is
    // left alone.
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return delta;
}

}  // namespace

// ---------------------------------------------------------------------------
// ActionInterval

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

// Compares the raw elapsed time, not the normalised one. With a positive duration this is false
// after the first step, which leaves _elapsed at 0.
bool ActionInterval::isDone() const { return _elapsed >= _duration; }

// Passes on the action's own clock. Before the first step the answer is 0, whatever quietAfter
// would say, so that first step is not put off.
float ActionInterval::getQuietTime(bool unseen) const { return _firstTick ? 0.0f : quietAfter(_elapsed, unseen); }

// The time is ignored here because the answer does not depend on how far the action has run.
// Subclasses that have a real schedule, such as Sequence, override this.
float ActionInterval::quietAfter(float, bool unseen) const {
    return unseen && movesOnlyItsTarget() ? std::numeric_limits<float>::infinity() : 0.0f;
}

// Resetting the clock here lets the same object run again after it has finished.
void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

// The dt of the first step is dropped, so the action begins at its start state however long that
// frame was. With a duration of 2 and steps of 0.5, update receives 0, 0.25, 0.5, 0.75 and 1,
// which takes five steps.
void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // The duration is held to at least FLT_EPSILON again, because initWithDuration replaces only
    // an exact 0 and lets negative values through.
    float t = _elapsed / std::fmax(_duration, FLT_EPSILON);
    if (t <= 0.0f) {
        t = 0.0f;
    } else if (!(t < 1.0f)) {  // NaN lands here too
        t = 1.0f;
    }
    update(t);
}

// ---------------------------------------------------------------------------
// ExtraAction

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    return autoreleaseOrDelete(action, action != nullptr);
}

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }
ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }
void ExtraAction::step(float) {}
void ExtraAction::update(float) {}
// Infinity means there is never anything to do. Sequence::quietAfter relies on this to add nothing
// of its own when the padding is the second part.
float ExtraAction::getQuietTime(bool) const { return std::numeric_limits<float>::infinity(); }
float ExtraAction::quietAfter(float, bool) const { return std::numeric_limits<float>::infinity(); }

// ---------------------------------------------------------------------------
// Sequence

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    // Checked before initWithTwoActions, which reads both durations without testing the pointers.
    if (first == nullptr || second == nullptr) {
        log("Sequence: a sequence needs two actions, got %s", first == nullptr ? "no first" : "no second");
        return nullptr;
    }
    auto* sequence = new (std::nothrow) Sequence();
    return autoreleaseOrDelete(sequence, sequence != nullptr && sequence->initWithTwoActions(first, second));
}

// Folds the list from the left, each new sequence holding the one before it as its first part. The
// loop also stops when a link could not be created, and the result is then null.
Sequence* Sequence::createWithList(FiniteTimeAction* const* actions) {
    if (actions == nullptr || actions[0] == nullptr) return nullptr;
    if (actions[1] == nullptr) return createWithTwoActions(actions[0], ExtraAction::create());
    FiniteTimeAction* chain = actions[0];
    for (int i = 1; actions[i] != nullptr && chain != nullptr; ++i) {
        chain = createWithTwoActions(chain, actions[i]);
    }
    // The cast is valid because the single-entry case has already returned: the loop has run at
    // least once, so chain is a Sequence or null.
    return static_cast<Sequence*>(chain);
}

// Appends the terminator that createWithList looks for. An empty vector becomes a list holding
// only that null, and a null entry inside the vector would end the chain early.
Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list(actions.begin(), actions.end());
    list.push_back(nullptr);
    return createWithList(list.data());
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    // Two parts of zero length add up to 0, which initWithDuration turns into FLT_EPSILON, so the
    // division in startWithTarget stays defined.
    ActionInterval::initWithDuration(first->getDuration() + second->getDuration());
    // Both held before either old part goes: re-initialising with the same
    // parts must not drop their last reference.
    RefPtr<FiniteTimeAction> heldFirst(first);
    RefPtr<FiniteTimeAction> heldSecond(second);
    _actions[0] = std::move(heldFirst);
    _actions[1] = std::move(heldSecond);
    return true;
}

Sequence::~Sequence() = default;

// Copies the parts as well, since they hold running state such as start values that two sequences
// must not share.
Sequence* Sequence::clone() const { return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone()); }

// Swaps the order as well as reversing the parts: a then b becomes b reversed, then a reversed. A
// part such as SkewTo or ScaleTo that returns null makes the whole reverse null.
Sequence* Sequence::reverse() const {
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (second == nullptr || first == nullptr) return nullptr;
    return createWithTwoActions(second, first);
}

// No part is started here; update does that when its turn comes. Parts of 1 and 3 seconds give a
// _split of 0.25, an instant first part gives 0 and an instant second part gives 1.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    // Only the part that ran last can still be running, because update stops the other one when it
    // hands over. With -1 no part was started, so there is nothing to stop.
    if (_last != -1) _actions[_last]->stop();
    ActionInterval::stop();
}

// Picks the part that t falls in and rescales t to that part's own 0..1. With a _split of 0.25, t
// = 0.1 gives the first part 0.4, and t = 0.5 gives the second part 0.25 / 0.75, about 0.33.
void Sequence::update(float t) {
    int found = 0;
    float localTime = 0.0f;

    if (t < _split) {
        found = 0;
        // A _split of 0 gets here only with a negative t, and the test avoids dividing by zero.
        localTime = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Time went back (an overshooting ease): undo the second part.
            _actions[1]->update(0.0f);
            // Stopped now because _last is about to become 0, after which the sequence's own stop
            // would no longer reach this part.
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // With a _split of 1 the second part has no length and the formula would divide by zero,
        // so it is given its end state directly.
        localTime = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // One frame jumped over the whole first part: run it through.
            _actions[0]->startWithTarget(_target);
            // The skipped part still takes full effect, and it does so before the second part
            // starts. A MoveTo in second place therefore measures its offset from where the first
            // part left the node.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }

    // An instant second part runs once, not once per frame.
    if (found == _last && _actions[found]->isDone()) return;
    // Starts a part only when it takes over; starting it every frame would reread its start values
    // from a node already under way. An interval part gets past the isDone test above because its
    // own clock, never stepped, stays at 0.
    if (found != _last) _actions[found]->startWithTarget(_target);
    _actions[found]->update(localTime);
    _last = found;
}

// The argument at counts from the start of this sequence. Once the second part runs, the first
// part's duration is taken off to get that part's own time, held at 0 so that it is never
// negative.
float Sequence::quietAfter(float at, bool unseen) const {
    const float first = _actions[0]->getDuration();
    if (_last == 1) return _actions[1]->quietAfter(std::max(at - first, 0.0f), unseen);
    const float quiet = _actions[0]->quietAfter(at, unseen);
    // Time until the first part ends. With a 2 second DelayTime before a move on a visible node
    // and at = 0.5, the delay reports infinity and 1.5 is left, so the result is 1.5 + 0: the
    // sequence must be awake when the move begins.
    const float left = std::max(first - at, 0.0f);
    if (quiet < left) return quiet;
    // The first part ends quietly: the second starts and runs on.
    return left + _actions[1]->quietAfter(0.0f, unseen);
}

// ---------------------------------------------------------------------------
// DelayTime

DelayTime* DelayTime::create(float duration) {
    auto* action = new (std::nothrow) DelayTime();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }
DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }
// Nothing to do per frame: the waiting comes from the duration alone, through isDone or through
// the share a Sequence gives it.
void DelayTime::update(float) {}
// Unlike the default, this holds for visible nodes too. The end of the wait is not counted here;
// Sequence::quietAfter limits the answer to the time left.
float DelayTime::quietAfter(float, bool) const { return std::numeric_limits<float>::infinity(); }

// ---------------------------------------------------------------------------
// MoveBy, MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& offset) {
    auto* action = new (std::nothrow) MoveBy();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, offset));
}

bool MoveBy::initWithDuration(float duration, const Vec2& offset) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = offset;
    return true;
}

MoveBy* MoveBy::clone() const { return MoveBy::create(_duration, _positionDelta); }
MoveBy* MoveBy::reverse() const { return MoveBy::create(_duration, -_positionDelta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    // Both start equal, so the first update sees no outside movement unless the node has moved
    // since the start.
    _previousPosition = _startPosition = target->getPosition();
}

void MoveBy::update(float t) {
    if (_target == nullptr) return;
    // Whatever moved the node since our last update moves our path too.
    Vec2 current = _target->getPosition();
    // Shifts the start by whatever was added from outside. Moving by 100 from x = 0, the node is
    // at 20 when t = 0.2; if something else pushes it to 25, the start becomes 5 and t = 0.3 gives
    // 35.
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + _positionDelta * t;
    _target->setPosition(position);
    // Must hold the position just written, or the next update would take this action's own
    // movement for an outside one.
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new (std::nothrow) MoveTo();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return MoveTo::create(_duration, _endPosition); }
MoveBy* MoveTo::reverse() const { return MoveBy::create(_duration, -_positionDelta); }

// The offset is measured at start, not at creation, so the move begins wherever the node is by
// then. Since outside moves are kept, a push of 5 during the run leaves the node 5 beyond
// _endPosition.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (target == nullptr) return;
    _positionDelta = _endPosition - target->getPosition();
}

// ---------------------------------------------------------------------------
// SkewTo

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    auto* action = new (std::nothrow) SkewTo();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, skewX, skewY));
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    ActionInterval::initWithDuration(duration);
    _endSkewX = skewX;
    _endSkewY = skewY;
    return true;
}

SkewTo* SkewTo::clone() const { return SkewTo::create(_duration, _endSkewX, _endSkewY); }
SkewTo* SkewTo::reverse() const { return nullptr; }

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;

    // x is reduced by half a turn, y by a whole one; either gives the same
    // skew, and callers read the start values back.
    float skewX = target->getSkewX();
    // fmod keeps the sign of its first argument, so the result lies strictly between -180 and 180:
    // 270 becomes 90. The first update writes this reduced angle to the node.
    _startSkewX = skewX > 0.0f ? std::fmod(skewX, 180.0f) : std::fmod(skewX, -180.0f);
    // From 170 to -170 the difference is -340, which becomes 20, so the node ends at 190, the same
    // skew as -170.
    _deltaX = shortestDelta(_endSkewX - _startSkewX);

    float skewY = target->getSkewY();
    _startSkewY = skewY > 0.0f ? std::fmod(skewY, 360.0f) : std::fmod(skewY, -360.0f);
    _deltaY = shortestDelta(_endSkewY - _startSkewY);
}

void SkewTo::update(float t) {
    if (_target == nullptr) return;
    _target->setSkewX(_startSkewX + t * _deltaX);
    _target->setSkewY(_startSkewY + t * _deltaY);
}

// ---------------------------------------------------------------------------
// JumpBy, JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& offset, float height, int jumps) {
    auto* action = new (std::nothrow) JumpBy();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, offset, height, jumps));
}

bool JumpBy::initWithDuration(float duration, const Vec2& offset, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    // A negative count keeps everything at zero: the action only waits.
    if (jumps >= 0) {
        _delta = offset;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

// A negative count was never stored, so the copy is made with zero jumps, height and offset, and
// it stands still as well.
JumpBy* JumpBy::clone() const { return JumpBy::create(_duration, _delta, _height, _jumps); }
JumpBy* JumpBy::reverse() const { return JumpBy::create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (_target == nullptr) return;
    // Progress within the current hop, 0 to 1. With a count of 0 it stays 0, and the node slides
    // straight along the offset.
    float hop = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // The factor 4 makes the arc peak at exactly _height, since 0.5 * 0.5 is a quarter. With two
    // jumps of height 50, t = 0.25 adds 50, while t = 0.5 and t = 1 add 0, so the last hop lands
    // on the offset.
    float y = _height * 4.0f * hop * (1.0f - hop) + _delta.y * t;
    float x = _delta.x * t;

    Vec2 current = _target->getPosition();
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new (std::nothrow) JumpTo();
    return autoreleaseOrDelete(action,
                               action != nullptr && action->initWithDuration(duration, position, height, jumps));
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    // Stores the position as the offset for now; startWithTarget replaces it with the real
    // distance before update uses it.
    JumpBy::initWithDuration(duration, position, height, jumps);
    _endPosition = position;
    _moves = jumps >= 0;
    return true;
}

// JumpBy leaves _jumps at 0 for a negative count, so -1 is passed to keep the copy still. Passing
// 0 would make it slide to _endPosition.
JumpTo* JumpTo::clone() const { return JumpTo::create(_duration, _endPosition, _height, _moves ? _jumps : -1); }
JumpBy* JumpTo::reverse() const { return nullptr; }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (target == nullptr) return;
    // When it does not move, the offset is set to zero explicitly, which keeps the node in place
    // for the whole duration.
    _delta = _moves ? _endPosition - target->getPosition() : Vec2::ZERO;
}

// ---------------------------------------------------------------------------
// ScaleTo

ScaleTo* ScaleTo::create(float duration, float scale) {
    auto* action = new (std::nothrow) ScaleTo();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, scale, scale, scale));
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new (std::nothrow) ScaleTo();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, scaleX, scaleY, 1.0f));
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

// Goes through initWithDuration because neither create takes a separate z factor.
ScaleTo* ScaleTo::clone() const {
    auto* action = new (std::nothrow) ScaleTo();
    return autoreleaseOrDelete(
        action, action != nullptr && action->initWithDuration(_duration, _endScaleX, _endScaleY, _endScaleZ));
}

ScaleTo* ScaleTo::reverse() const { return nullptr; }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

// Sets absolute values from the recorded start, so scale changes made by others during the run are
// overwritten, unlike in MoveBy. A t outside 0..1 is carried through: from 1 to 2, t = 1.1 gives
// 2.1.
void ScaleTo::update(float t) {
    if (_target == nullptr) return;
    _target->setScaleX(_startScaleX + t * _deltaX);
    _target->setScaleY(_startScaleY + t * _deltaY);
    _target->setScaleZ(_startScaleZ + t * _deltaZ);
}

// ---------------------------------------------------------------------------
// FadeTo, FadeIn, FadeOut

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    auto* action = new (std::nothrow) FadeTo();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, std::uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo::~FadeTo() = default;

FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _toOpacity); }
FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    // Also read by a linked reverse through getFromOpacity, so it must stay unchanged after this
    // fade has ended.
    _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (_target == nullptr) return;
    _target->setOpacity(lerpByte(_fromOpacity, _toOpacity, t));
}

void FadeTo::setReverseAction(FadeTo* action) { _reverseAction = action; }

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, 255));
}

// The link set by setReverseAction is not copied: a clone of a linked fade goes to 255.
FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

// Links to this object instead of copying its starting opacity, so the reverse can be made before
// this fade has run. A fade in that began at 100 is undone by a fade out to 100. The const_cast is
// needed because setReverseAction takes and retains a non-const pointer.
FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action != nullptr) action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    // Worked out anew at every start, because the linked fade may have run again from another
    // opacity. That fade has to be started first; until then its starting opacity reads 0.
    _toOpacity = _reverseAction != nullptr ? _reverseAction->getFromOpacity() : 255;
    FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, 0));
}

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

// The link goes one way, from the new fade to this one, so the two do not keep each other alive.
FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action != nullptr) action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    _toOpacity = _reverseAction != nullptr ? _reverseAction->getFromOpacity() : 0;
    FadeTo::startWithTarget(target);
}

// ---------------------------------------------------------------------------
// TintTo

TintTo* TintTo::create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    auto* action = new (std::nothrow) TintTo();
    return autoreleaseOrDelete(action, action != nullptr && action->initWithDuration(duration, red, green, blue));
}

bool TintTo::initWithDuration(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return TintTo::create(_duration, _to.r, _to.g, _to.b); }
TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _from = target->getColor();
}

// Blends each channel on its own, with lerpByte holding it in 0..255 when t overshoots. Colours
// set by others during the run are overwritten.
void TintTo::update(float t) {
    if (_target == nullptr) return;
    _target->setColor(Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)));
}

}  // namespace engine

/*
 * Reshapes the time of an inner interval action: each ease bends the t it receives with one curve
 * and passes the result to the inner action's update. The create functions allocate an ease and
 * leave the rest to finishEase, so an ease they return has an inner action and its duration. Start
 * and stop are passed on as well, which gives the inner action its target before updates arrive.
 * Clones wrap a clone of the inner action, and reverses wrap its reverse with a matching curve.
 */
#include "engine/actions/ActionEase.h"

#include <limits>
#include <new>

#include "engine/actions/TweenFunction.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Builds an ease around an inner action; a null inner action (a reverse
// that has none, say) gives null.
template <class T, class... Settings>
T* finishEase(T* ease, ActionInterval* inner, Settings... settings) {
    // The settings go to the initWithAction that T itself offers: a rate for the power eases, a
    // period for the elastic ones, nothing for bounce and back.
    if (ease != nullptr && ease->initWithAction(inner, settings...)) {
        ease->autorelease();
        return ease;
    }
    // Reached when the allocation or the init failed. The ease is not in a pool yet, so it is
    // deleted directly; deleting null does nothing.
    delete ease;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// ActionEase

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("ActionEase: an ease needs an inner action");
        return false;
    }
    // The length is copied once: an inner action of 2 s gives an ease of 2 s, and a later
    // setDuration on the inner action does not reach the ease.
    ActionInterval::initWithDuration(action->getDuration());
    _inner = action;
    return true;
}

ActionEase::~ActionEase() = default;

void ActionEase::startWithTarget(Node* target) {
    // Both get the same node: the ease for its own timing, the inner action because it does the
    // actual work on it. There must be an inner action by now.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // Stops in the opposite order to the start, inner action first.
    _inner->stop();
    ActionInterval::stop();
}

ActionInterval* ActionEase::getInnerAction() { return _inner.get(); }

float ActionEase::quietAfter(float at, bool unseen) const {
    // An ease that was never initialised cannot promise anything, so it answers 0.
    if (!_inner) return 0.0f;
    const float inner = _inner->quietAfter(at, unseen);
    // A finite answer is dropped: 1.5 quiet seconds are counted on the inner action's own time,
    // and the curve may get to that point sooner. Infinity holds whatever the curve does.
    return inner == std::numeric_limits<float>::infinity() ? inner : 0.0f;
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    // The base goes first because it refuses a null action; the rate is stored only after that.
    if (!ActionEase::initWithAction(action)) return false;
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    // A period of 0 is kept as 0 and reaches the curve function like that, so getPeriod, clones
    // and reverses show 0 too.
    _period = period;
    return true;
}

// ---------------------------------------------------------------------------
// Power

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    // With nothrow a failed allocation arrives in finishEase as null and comes back to the caller
    // as null. The other create functions here work the same way.
    return finishEase(new (std::nothrow) EaseIn(), action, rate);
}
// The inner action is cloned as well, because it carries its own target and progress and cannot
// serve two eases at once.
EaseIn* EaseIn::clone() const { return EaseIn::create(_inner->clone(), _rate); }
EaseIn* EaseIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // The rate is inverted: 2 becomes 0.5, and reversing again gives 2. Testing for null here
    // keeps a missing inner reverse from being logged as an error by initWithAction.
    return inner != nullptr ? EaseIn::create(inner, 1.0f / _rate) : nullptr;
}
void EaseIn::update(float t) { _inner->update(easing::powerIn(t, _rate)); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseOut(), action, rate);
}
EaseOut* EaseOut::clone() const { return EaseOut::create(_inner->clone(), _rate); }
EaseOut* EaseOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // Inverts the rate as EaseIn does: 4 becomes 0.25.
    return inner != nullptr ? EaseOut::create(inner, 1.0f / _rate) : nullptr;
}
void EaseOut::update(float t) { _inner->update(easing::powerOut(t, _rate)); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseInOut(), action, rate);
}
EaseInOut* EaseInOut::clone() const { return EaseInOut::create(_inner->clone(), _rate); }
EaseInOut* EaseInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // Here the rate is kept, not inverted: 3 stays 3.
    return inner != nullptr ? EaseInOut::create(inner, _rate) : nullptr;
}
void EaseInOut::update(float t) { _inner->update(easing::powerInOut(t, _rate)); }

// ---------------------------------------------------------------------------
// Elastic

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticIn(), action, period);
}
EaseElasticIn* EaseElasticIn::clone() const { return EaseElasticIn::create(_inner->clone(), _period); }
EaseElastic* EaseElasticIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // Playing a curve f backwards gives 1 - f(1 - t), which turns the In shape into the Out shape,
    // so the class changes and the period stays. This is why the return type is the shared base
    // EaseElastic.
    return inner != nullptr ? EaseElasticOut::create(inner, _period) : nullptr;
}
void EaseElasticIn::update(float t) { _inner->update(easing::elasticIn(t, _period)); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticOut(), action, period);
}
EaseElasticOut* EaseElasticOut::clone() const { return EaseElasticOut::create(_inner->clone(), _period); }
EaseElastic* EaseElasticOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // The opposite swap, so reversing twice leads back to an EaseElasticOut with the same period.
    return inner != nullptr ? EaseElasticIn::create(inner, _period) : nullptr;
}
void EaseElasticOut::update(float t) { _inner->update(easing::elasticOut(t, _period)); }

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticInOut(), action, period);
}
EaseElasticInOut* EaseElasticInOut::clone() const { return EaseElasticInOut::create(_inner->clone(), _period); }
EaseElasticInOut* EaseElasticInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // An in-out curve is its own mirror image, so the class stays the same.
    return inner != nullptr ? EaseElasticInOut::create(inner, _period) : nullptr;
}
void EaseElasticInOut::update(float t) { _inner->update(easing::elasticInOut(t, _period)); }

// ---------------------------------------------------------------------------
// Bounce

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBounceIn(), action);
}
EaseBounceIn* EaseBounceIn::clone() const { return EaseBounceIn::create(_inner->clone()); }
EaseBounce* EaseBounceIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // The same swap of In and Out as for the elastic eases, with no setting to carry over.
    return inner != nullptr ? EaseBounceOut::create(inner) : nullptr;
}
void EaseBounceIn::update(float t) { _inner->update(easing::bounceIn(t)); }

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBounceOut(), action);
}
EaseBounceOut* EaseBounceOut::clone() const { return EaseBounceOut::create(_inner->clone()); }
EaseBounce* EaseBounceOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    return inner != nullptr ? EaseBounceIn::create(inner) : nullptr;
}
void EaseBounceOut::update(float t) { _inner->update(easing::bounceOut(t)); }

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBounceInOut(), action);
}
EaseBounceInOut* EaseBounceInOut::clone() const { return EaseBounceInOut::create(_inner->clone()); }
EaseBounceInOut* EaseBounceInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    return inner != nullptr ? EaseBounceInOut::create(inner) : nullptr;
}
void EaseBounceInOut::update(float t) { _inner->update(easing::bounceInOut(t)); }

// ---------------------------------------------------------------------------
// Back

EaseBackIn* EaseBackIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackIn(), action); }
EaseBackIn* EaseBackIn::clone() const { return EaseBackIn::create(_inner->clone()); }
// EaseBackIn and EaseBackOut have no closer common base than ActionEase, hence the return type.
ActionEase* EaseBackIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    return inner != nullptr ? EaseBackOut::create(inner) : nullptr;
}
// The back curve dips below 0 near the start, so the inner action has to cope with times outside 0
// to 1.
void EaseBackIn::update(float t) { _inner->update(easing::backIn(t)); }

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBackOut(), action);
}
EaseBackOut* EaseBackOut::clone() const { return EaseBackOut::create(_inner->clone()); }
ActionEase* EaseBackOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    return inner != nullptr ? EaseBackIn::create(inner) : nullptr;
}
// This one rises above 1 before it settles, so the inner action overshoots its end for a moment.
void EaseBackOut::update(float t) { _inner->update(easing::backOut(t)); }

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBackInOut(), action);
}
EaseBackInOut* EaseBackInOut::clone() const { return EaseBackInOut::create(_inner->clone()); }
EaseBackInOut* EaseBackInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    return inner != nullptr ? EaseBackInOut::create(inner) : nullptr;
}
void EaseBackInOut::update(float t) { _inner->update(easing::backInOut(t)); }

}  // namespace engine

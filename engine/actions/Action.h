#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Node;

// A timed operation on a node. The action manager starts an action on its
// node (startWithTarget), steps it once per frame and, when it reports done,
// stops it. An action never retains its node: the manager keeps the node
// alive while it has actions.
class Action : public Ref, public Clonable {
public:
    // Every action with no tag carries this one.
    static constexpr int INVALID_TAG = -1;

    ~Action() override = default;

    // "<Action | Tag = %d", left open so that subclasses can extend it.
    virtual std::string getDescription() const;
    // A new autoreleased action of the same class and settings, never
    // started and without a tag.
    Action* clone() const override = 0;
    // A new autoreleased action that undoes this one, or null where there
    // is none.
    virtual Action* reverse() const = 0;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    // Leaves the bound target in place so the manager can still find the
    // action's entry after a stop.
    virtual void stop();
    // One frame of dt seconds.
    virtual void step(float dt);
    // Moves the target to normalised time t (0 start, 1 end; eased actions
    // may pass values outside that range).
    virtual void update(float t);

    // How much more game time the action can be stepped through, from
    // where it stands, without an effect a frame could show or anyone
    // outside it could notice: no call out (a callback, a sound), no change
    // to a node that is drawn. `unseen`: the node it runs on is not drawn
    // (it or a parent is hidden), so that node's own properties may change
    // quietly. Infinity: quiet past its end (its removal is no effect).
    // An action that cannot say answers 0, "I change every frame": the
    // frame loop passes quiet time without visiting the scene
    // (Director::getQuietTime), so a wrong answer here loses a picture.
    virtual float getQuietTime(bool unseen) const;

    Node* getTarget() const { return _target; }
    Node* getBoundTarget() const { return _boundTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _boundTarget = nullptr;  // last node started on, kept after stop
    Node* _target = nullptr;       // null while stopped
    int _tag = INVALID_TAG;
};

// An action with a known length in seconds.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    // The quiet time (getQuietTime) of an action its parent (a sequence,
    // an ease) drives through update alone: from `at` seconds into it, its
    // start included when `at` is 0. 0 unless a class says otherwise.
    virtual float quietAfter(float at, bool unseen) const;

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

}  // namespace engine

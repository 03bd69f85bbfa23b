#pragma once

#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"

namespace engine {

// An action spread over its duration. step turns the elapsed time into a
// normalised time in 0..1 and hands it to update; the first step after a
// start always passes 0, and the action is done in the step that passes 1.
class ActionInterval : public FiniteTimeAction {
public:
    // A duration of 0 becomes FLT_EPSILON, so that the normalised time
    // never divides by zero and the action still takes two steps.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Not before its first step, which starts what it drives.
    float getQuietTime(bool unseen) const override;
    // Quiet for good on a node that is not drawn when all it does is set
    // its own node's properties (movesOnlyItsTarget).
    float quietAfter(float at, bool unseen) const override;

protected:
    ActionInterval() = default;

    // Whether each update only sets properties of the target node (and
    // what they cascade to below it).
    virtual bool movesOnlyItsTarget() const { return false; }

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// Does nothing and is done at once: pads a sequence of one action.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;
    float getQuietTime(bool unseen) const override;
    float quietAfter(float at, bool unseen) const override;

protected:
    ExtraAction() = default;
};

// Runs one action and then another; longer chains nest sequences. The
// parts are never stepped: the sequence drives them through update alone,
// and always finishes the first (update(1), stop) before the second starts,
// however far one frame jumps.
class Sequence : public ActionInterval {
public:
    // Null (with a log line) when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // A list ending at its first null entry, usually written
    // create(a, b, c, nullptr): null when the first entry is null; a single
    // action is paired with an ExtraAction; longer lists nest from the left,
    // ((a, b), c).
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* action1, Rest... rest) {
        FiniteTimeAction* list[] = {action1, static_cast<FiniteTimeAction*>(rest)..., nullptr};
        return createWithList(list);
    }
    // The same from a vector; null when it is empty.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    // The same from a null-terminated array.
    static Sequence* createWithList(FiniteTimeAction* const* actions);

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    ~Sequence() override;

    Sequence* clone() const override;
    // Null when a part has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // The part running now, and the next one when the first is quiet
    // through its end.
    float quietAfter(float at, bool unseen) const override;

protected:
    Sequence() = default;

    RefPtr<FiniteTimeAction> _actions[2];
    float _split = 0.0f;  // share of the first action in the whole duration
    int _last = -1;       // -1 nothing run yet, else the part that ran last
};

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;
    // A pure wait: quiet through its end.
    float quietAfter(float at, bool unseen) const override;

protected:
    DelayTime() = default;
};

// Moves the target by an offset. Moves made by others meanwhile (another
// move on the same node, say) are kept, so concurrent moves add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& offset);

    bool initWithDuration(float duration, const Vec2& offset);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }
    MoveBy() = default;

    Vec2 _positionDelta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

// Moves the target to a position: a MoveBy whose offset is fixed at start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    bool initWithDuration(float duration, const Vec2& position);

    MoveTo* clone() const override;
    // A MoveBy back over the offset of the last start (zero before any).
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec2 _endPosition;
};

// Skews the target to the given angles (degrees) the short way round.
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float skewX, float skewY);

    bool initWithDuration(float duration, float skewX, float skewY);

    SkewTo* clone() const override;
    SkewTo* reverse() const override;  // null
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }
    SkewTo() = default;

    float _startSkewX = 0.0f;
    float _startSkewY = 0.0f;
    float _endSkewX = 0.0f;
    float _endSkewY = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

// Moves the target by an offset in a number of parabolic hops of the given
// height. A negative count makes it only wait out its duration.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& offset, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& offset, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPosition;
};

// Jumps the target to a position: a JumpBy whose offset is fixed at start.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpBy* reverse() const override;  // null
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    // Kept apart from the offset so that a clone taken after a start still
    // jumps to the same place.
    Vec2 _endPosition;
    bool _moves = false;  // false when created with a negative count
};

// Scales the target to the given factors.
class ScaleTo : public ActionInterval {
public:
    // x, y and z all to scale.
    static ScaleTo* create(float duration, float scale);
    // x and y as given, z to 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;  // null
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }
    ScaleTo() = default;

    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

// Fades the target's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);

    bool initWithDuration(float duration, std::uint8_t opacity);

    ~FadeTo() override;

    FadeTo* clone() const override;
    FadeTo* reverse() const override;  // null
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }

public:
    // The fade this one undoes: at start it fades back to that fade's
    // starting opacity. Retained, so the link cannot dangle however long
    // the reverse waits to start.
    void setReverseAction(FadeTo* action);
    std::uint8_t getFromOpacity() const { return _fromOpacity; }

protected:
    FadeTo() = default;

    std::uint8_t _toOpacity = 0;
    std::uint8_t _fromOpacity = 0;
    RefPtr<FadeTo> _reverseAction;
};

// Fades to full opacity, or back to where the linked fade began.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    // A FadeOut linked to this fade.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;
};

// Fades to transparent, or back to where the linked fade began.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    // A FadeIn linked to this fade.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;
};

// Tints the target's colour to a value.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    bool initWithDuration(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override;  // null
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }
    TintTo() = default;

    Color3B _to;
    Color3B _from;
};

}  // namespace engine

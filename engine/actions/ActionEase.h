#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {

// Wraps one interval action and reshapes its time: it lasts as long as the
// inner action and hands it update(curve(t)) instead of update(t). The
// inner action is started, updated and stopped through the ease, never
// stepped; the ease's own elapsed time decides when it is done.
class ActionEase : public ActionInterval {
public:
    // Null inner actions are refused.
    bool initWithAction(ActionInterval* action);

    ~ActionEase() override;

    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;
    void startWithTarget(Node* target) override;
    void stop() override;
    virtual ActionInterval* getInnerAction();
    // The curve moves time back and forth: quiet only when the inner
    // action is quiet for good.
    float quietAfter(float at, bool unseen) const override;

protected:
    ActionEase() = default;

    RefPtr<ActionInterval> _inner;
};

// An ease with a rate: the power curves.
class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);

    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);

    EaseIn* clone() const override;
    // EaseIn(inner reversed, 1 / rate); null when the inner action has none.
    EaseIn* reverse() const override;
    void update(float t) override;

protected:
    EaseIn() = default;
};

class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);

    EaseOut* clone() const override;
    // EaseOut(inner reversed, 1 / rate).
    EaseOut* reverse() const override;
    void update(float t) override;

protected:
    EaseOut() = default;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);

    EaseInOut* clone() const override;
    // EaseInOut(inner reversed, rate).
    EaseInOut* reverse() const override;
    void update(float t) override;

protected:
    EaseInOut() = default;
};

// An ease with a period: the elastic curves. A period of 0 stands for 0.45.
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period);

    float getPeriod() const { return _period; }

protected:
    EaseElastic() = default;

    float _period = 0.0f;
};

class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action, float period);

    EaseElasticIn* clone() const override;
    // An EaseElasticOut of the inner reverse.
    EaseElastic* reverse() const override;
    void update(float t) override;

protected:
    EaseElasticIn() = default;
};

class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action, float period);

    EaseElasticOut* clone() const override;
    // An EaseElasticIn of the inner reverse.
    EaseElastic* reverse() const override;
    void update(float t) override;

protected:
    EaseElasticOut() = default;
};

class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period);

    EaseElasticInOut* clone() const override;
    EaseElasticInOut* reverse() const override;
    void update(float t) override;

protected:
    EaseElasticInOut() = default;
};

// The bounce curves.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

class EaseBounceIn : public EaseBounce {
public:
    static EaseBounceIn* create(ActionInterval* action);

    EaseBounceIn* clone() const override;
    // An EaseBounceOut of the inner reverse.
    EaseBounce* reverse() const override;
    void update(float t) override;

protected:
    EaseBounceIn() = default;
};

class EaseBounceOut : public EaseBounce {
public:
    static EaseBounceOut* create(ActionInterval* action);

    EaseBounceOut* clone() const override;
    // An EaseBounceIn of the inner reverse.
    EaseBounce* reverse() const override;
    void update(float t) override;

protected:
    EaseBounceOut() = default;
};

class EaseBounceInOut : public EaseBounce {
public:
    static EaseBounceInOut* create(ActionInterval* action);

    EaseBounceInOut* clone() const override;
    EaseBounceInOut* reverse() const override;
    void update(float t) override;

protected:
    EaseBounceInOut() = default;
};

// The back curves.
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);

    EaseBackIn* clone() const override;
    // An EaseBackOut of the inner reverse.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);

    EaseBackOut* clone() const override;
    // An EaseBackIn of the inner reverse.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackOut() = default;
};

class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* action);

    EaseBackInOut* clone() const override;
    EaseBackInOut* reverse() const override;
    void update(float t) override;

protected:
    EaseBackInOut() = default;
};

}  // namespace engine

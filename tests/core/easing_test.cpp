// Easing curves at sample points, and the ease actions that apply them to
// an inner action.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

#include "ActionProbe.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/TweenFunction.h"

using namespace engine;
using namespace actiontest;

namespace {

using Curve = std::function<float(float)>;

// The name is the key by which curveNamed finds an entry, and it also labels failures. It carries
// the rate or period because the same easing function appears with different settings.
struct NamedCurve {
    const char* name;
    Curve curve;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Fixed settings are bound inside the lambdas, which gives every entry the same
// one-argument shape.
const std::vector<NamedCurve>& allCurves() {
    static const std::vector<NamedCurve> curves = {
        {"powerIn r=2", [](float t) { return easing::powerIn(t, 2.0f); }},
        {"powerOut r=2", [](float t) { return easing::powerOut(t, 2.0f); }},
        {"powerInOut r=2", [](float t) { return easing::powerInOut(t, 2.0f); }},
        {"elasticIn p=0.3", [](float t) { return easing::elasticIn(t, 0.3f); }},
        {"elasticOut p=0.3", [](float t) { return easing::elasticOut(t, 0.3f); }},
        {"elasticInOut p=0.45", [](float t) { return easing::elasticInOut(t, 0.45f); }},
        {"elasticIn p=0", [](float t) { return easing::elasticIn(t, 0.0f); }},
        {"elasticOut p=0", [](float t) { return easing::elasticOut(t, 0.0f); }},
        {"elasticInOut p=0", [](float t) { return easing::elasticInOut(t, 0.0f); }},
        {"bounceTime", easing::bounceTime},
        {"bounceIn", easing::bounceIn},
        {"bounceOut", easing::bounceOut},
        {"bounceInOut", easing::bounceInOut},
        {"backIn", easing::backIn},
        {"backOut", easing::backOut},
        {"backInOut", easing::backInOut},
    };
    return curves;
}

// Scans the table in order and returns a copy of the first match. An unknown name records a
// failure without stopping the test, and the identity curve is returned because calling an empty
// std::function would throw.
Curve curveNamed(const std::string& name) {
    for (const NamedCurve& c : allCurves())
        if (name == c.name) return c.curve;
    ADD_FAILURE() << "no curve " << name;
    return [](float t) { return t; };
}

TEST(EasingCurves, SamplePoints) {
    // Expected values worked out in double precision from the curve
    // definitions; float evaluation stays well inside the tolerance.
    struct Row {
        // Must equal a name in allCurves exactly, or curveNamed reports a failure and the row is
        // compared with the identity curve.
        const char* curve;
        float at[5];  // t = 0.1, 0.25, 0.5, 0.75, 0.9
    };
    // The rows can be checked by hand: powerOut with rate 2 at 0.25 is the square root, 0.5, and
    // powerInOut there is half of 0.5 squared, 0.125. In and out curves mirror each other, so
    // bounceIn at 0.25 is 1 minus bounceOut at 0.75: 1 - 0.97265625 = 0.02734375.
    const Row rows[] = {
        {"powerIn r=2", {0.01f, 0.0625f, 0.25f, 0.5625f, 0.81f}},
        {"powerOut r=2", {0.316227766f, 0.5f, 0.70710677f, 0.866025404f, 0.948683298f}},
        {"powerInOut r=2", {0.02f, 0.125f, 0.5f, 0.875f, 0.98f}},
        {"elasticIn p=0.3", {0.001953125f, -0.00552427173f, -0.015625f, 0.0883883476f, -0.25f}},
        {"elasticOut p=0.3", {1.25f, 0.911611652f, 1.015625f, 1.00552427f, 0.998046875f}},
        {"elasticInOut p=0.45", {0.000339156597f, 0.0119694444f, 0.5f, 0.988030556f, 0.999660843f}},
        {"bounceTime", {0.075625f, 0.47265625f, 0.765625f, 0.97265625f, 0.988125f}},
        {"bounceIn", {0.011875f, 0.02734375f, 0.234375f, 0.52734375f, 0.924375f}},
        {"bounceOut", {0.075625f, 0.47265625f, 0.765625f, 0.97265625f, 0.988125f}},
        {"bounceInOut", {0.03f, 0.1171875f, 0.5f, 0.8828125f, 0.97f}},
        {"backIn", {-0.01431422f, -0.0641365625f, -0.0876975f, 0.182590312f, 0.59117202f}},
        {"backOut", {0.40882798f, 0.817409688f, 1.0876975f, 1.06413656f, 1.01431422f}},
        {"backInOut", {-0.037518552f, -0.0996818437f, 0.5f, 1.09968184f, 1.03751855f}},
    };
    // Same order as the columns of Row::at; a sample point added or moved here needs the same
    // change in every row and in the loop bound.
    const float ts[5] = {0.1f, 0.25f, 0.5f, 0.75f, 0.9f};
    for (const Row& row : rows) {
        Curve curve = curveNamed(row.curve);
        for (int i = 0; i < 5; ++i) {
            // The tolerance is absolute, so it is loose for tiny values: 0.000339 for elasticInOut
            // at 0.1 is held only to about six percent.
            EXPECT_NEAR(curve(ts[i]), row.at[i], 2e-5) << row.curve << " at t = " << ts[i];
        }
    }
}

TEST(EasingCurves, BounceSegments) {
    // One point in each of the four arcs, and the power curve with rate 3.
    struct Row {
        float t;
        float expected;
    };
    // The arcs meet at 1/2.75, 2/2.75 and 2.5/2.75, about 0.364, 0.727 and 0.909, so each t falls
    // in a different one. The first is 7.5625 * 0.2 * 0.2 = 0.3025.
    const Row bounce[] = {{0.2f, 0.3025f}, {0.6f, 0.7725f}, {0.85f, 0.94515625f}, {0.95f, 0.98453125f}};
    for (const Row& row : bounce) EXPECT_NEAR(easing::bounceTime(row.t), row.expected, 1e-6) << row.t;
    // In the first half the doubled time is raised to the rate and halved: 0.5 cubed is 0.125,
    // giving 0.0625. The second half mirrors it, so 0.75 gives 1 - 0.0625 = 0.9375.
    EXPECT_NEAR(easing::powerInOut(0.25f, 3.0f), 0.0625f, 1e-7);
    EXPECT_NEAR(easing::powerInOut(0.75f, 3.0f), 0.9375f, 1e-7);
}

// Runs over the whole table, so a curve added there is covered without further work, and the
// period 0 entries, which SamplePoints leaves out, are checked here too.
TEST(EasingCurves, EveryCurveMapsEndsToEnds) {
    for (const NamedCurve& c : allCurves()) {
        EXPECT_NEAR(c.curve(0.0f), 0.0f, 1e-6) << c.name;
        EXPECT_NEAR(c.curve(1.0f), 1.0f, 1e-6) << c.name;
    }
}

TEST(EasingCurves, ZeroPeriodStandsForPointFourFive) {
    // Without the stand-in all three divide by zero and give NaN.
    for (float t : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
        EXPECT_TRUE(std::isfinite(easing::elasticIn(t, 0.0f))) << t;
        // EXPECT_FLOAT_EQ fails when either side is NaN, so the out and in-out lines below need no
        // separate finiteness check.
        EXPECT_FLOAT_EQ(easing::elasticIn(t, 0.0f), easing::elasticIn(t, 0.45f)) << t;
        EXPECT_FLOAT_EQ(easing::elasticOut(t, 0.0f), easing::elasticOut(t, 0.45f)) << t;
        EXPECT_FLOAT_EQ(easing::elasticInOut(t, 0.0f), easing::elasticInOut(t, 0.45f)) << t;
    }
}

// ---------------------------------------------------------------------------
// Ease actions

class EaseActionTest : public ::testing::Test {
protected:
    // GoogleTest calls this before the fixture is destroyed, so the journal whose address the
    // probes were given still exists while the pool is cleared.
    void TearDown() override { pool()->clear(); }

    // The time an ease built by make hands its inner action at t.
    float passedAt(const std::function<ActionEase*(ActionInterval*)>& make, float t) {
        Journal local;
        Probe* inner = Probe::create("p", 1.0f, &local);
        ActionEase* ease = make(inner);
        ease->update(t);
        // An EXPECT rather than an ASSERT, since ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(local.size(), 1u);
        // The probe was given the address of local, which dies on return, while the pool is not
        // cleared until TearDown. It has to be silenced before that.
        inner->silence();
        // sizeof counts the terminating null, so 10 - 1 = 9 characters are skipped. An entry
        // "p.update(0.25)" leaves "0.25)", and stof stops at the bracket.
        return local.empty() ? NAN : std::stof(local.back().substr(sizeof "p.update(" - 1));
    }

    Journal journal;
};

TEST_F(EaseActionTest, UpdateHandsTheCurvedTimeToTheInnerAction) {
    struct Row {
        const char* what;
        std::function<ActionEase*(ActionInterval*)> make;
        float t;
        float expected;
    };
    // The expected values match the curve tables above, so an ease wired to the wrong curve shows
    // up. EaseInOut has a second row because at 0.5 it returns 0.5, just as no easing would.
    // Results such as -0.25 and 1.25 show that the time reaches the inner action without being
    // clamped to 0..1.
    const Row rows[] = {
        {"EaseIn 2", [](ActionInterval* a) { return EaseIn::create(a, 2.0f); }, 0.5f, 0.25f},
        {"EaseOut 2", [](ActionInterval* a) { return EaseOut::create(a, 2.0f); }, 0.5f, 0.70710677f},
        {"EaseInOut 2", [](ActionInterval* a) { return EaseInOut::create(a, 2.0f); }, 0.5f, 0.5f},
        {"EaseInOut 2", [](ActionInterval* a) { return EaseInOut::create(a, 2.0f); }, 0.25f, 0.125f},
        {"EaseElasticIn 0.3", [](ActionInterval* a) { return EaseElasticIn::create(a, 0.3f); }, 0.9f, -0.25f},
        {"EaseElasticOut 0.3", [](ActionInterval* a) { return EaseElasticOut::create(a, 0.3f); }, 0.1f, 1.25f},
        {"EaseElasticInOut 0.45", [](ActionInterval* a) { return EaseElasticInOut::create(a, 0.45f); }, 0.5f, 0.5f},
        {"EaseBounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, 0.5f, 0.234375f},
        {"EaseBounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.5f, 0.765625f},
        {"EaseBounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); }, 0.25f, 0.1171875f},
        {"EaseBackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, 0.5f, -0.0876975f},
        {"EaseBackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.5f, 1.0876975f},
        {"EaseBackInOut", [](ActionInterval* a) { return EaseBackInOut::create(a); }, 0.25f, -0.0996818f},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(passedAt(row.make, row.t), row.expected, 1e-5) << row.what << " at " << row.t;
    }
}

TEST_F(EaseActionTest, ElasticEasesWithPeriodZeroHandFiniteTimes) {
    for (auto make : std::vector<std::function<ActionEase*(ActionInterval*)>>{
             [](ActionInterval* a) { return EaseElasticIn::create(a, 0.0f); },
             [](ActionInterval* a) { return EaseElasticOut::create(a, 0.0f); },
             [](ActionInterval* a) { return EaseElasticInOut::create(a, 0.0f); }}) {
        for (float t : {0.2f, 0.5f, 0.8f}) EXPECT_TRUE(std::isfinite(passedAt(make, t))) << t;
    }
}

TEST_F(EaseActionTest, ReverseAndCloneKeepTheFamilyAndTheSetting) {
    struct Row {
        ActionEase* ease;
        // A reference because std::type_info cannot be copied; the objects typeid yields last for
        // the whole program.
        const std::type_info& reversed;
    };
    // Each call makes a new probe, so no two eases share an inner action.
    auto probe = [this] { return Probe::create("p", 2.0f, &journal); };
    const Row rows[] = {
        {EaseIn::create(probe(), 2.0f), typeid(EaseIn)},
        {EaseOut::create(probe(), 2.0f), typeid(EaseOut)},
        {EaseInOut::create(probe(), 2.0f), typeid(EaseInOut)},
        {EaseElasticIn::create(probe(), 0.3f), typeid(EaseElasticOut)},
        {EaseElasticOut::create(probe(), 0.3f), typeid(EaseElasticIn)},
        {EaseElasticInOut::create(probe(), 0.3f), typeid(EaseElasticInOut)},
        {EaseBounceIn::create(probe()), typeid(EaseBounceOut)},
        {EaseBounceOut::create(probe()), typeid(EaseBounceIn)},
        {EaseBounceInOut::create(probe()), typeid(EaseBounceInOut)},
        {EaseBackIn::create(probe()), typeid(EaseBackOut)},
        {EaseBackOut::create(probe()), typeid(EaseBackIn)},
        {EaseBackInOut::create(probe()), typeid(EaseBackInOut)},
    };
    for (const Row& row : rows) {
        // Dereferencing matters: typeid of the object gives its dynamic type, while typeid of the
        // pointer would be the same for every row.
        const std::type_info& own = typeid(*row.ease);
        ActionEase* reversed = row.ease->reverse();
        ASSERT_NE(reversed, nullptr) << own.name();
        EXPECT_EQ(typeid(*reversed), row.reversed) << own.name();
        // The changed name shows that the inner action was itself reversed, not merely rewrapped.
        // The cast is unchecked and relies on every row wrapping a Probe.
        EXPECT_EQ(static_cast<Probe*>(reversed->getInnerAction())->name(), "p'") << own.name();
        EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);

        ActionEase* copy = row.ease->clone();
        EXPECT_EQ(typeid(*copy), own);
        // A clone must own a separate inner action, and the plain name below shows that it was
        // copied without being reversed.
        EXPECT_NE(copy->getInnerAction(), row.ease->getInnerAction());
        EXPECT_EQ(static_cast<Probe*>(copy->getInnerAction())->name(), "p");
    }

    // Rates invert for in and out, not for in-out; periods carry over.
    auto* in = EaseIn::create(probe(), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(in->reverse())->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(EaseOut::create(probe(), 4.0f)->reverse())->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(EaseInOut::create(probe(), 3.0f)->reverse())->getRate(), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(in->clone())->getRate(), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(EaseElasticIn::create(probe(), 0.3f)->reverse())->getPeriod(), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(EaseElasticOut::create(probe(), 0.3f)->clone())->getPeriod(), 0.3f);
}

TEST_F(EaseActionTest, MissingInnerActionOrInnerReverseGivesNull) {
    LogCapture log;
    EXPECT_EQ(EaseIn::create(nullptr, 2.0f), nullptr);
    EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr);
    // Counted before the skew case, so the two lines belong to the two failed creates alone.
    EXPECT_EQ(log.lines.size(), 2u);
    // A skew has no reverse, so neither has its ease.
    EXPECT_EQ(EaseBackIn::create(SkewTo::create(1.0f, 10.0f, 10.0f))->reverse(), nullptr);
}

TEST_F(EaseActionTest, StartAndStopReachTheInnerActionWhichIsNeverStepped) {
    Probe* inner = Probe::create("p", 0.0f, &journal);
    // Rate 1 makes the curve the identity, so the journal shows the ease's own times unchanged.
    auto* ease = EaseIn::create(inner, 1.0f);
    // A zero duration became FLT_EPSILON in both.
    EXPECT_FLOAT_EQ(ease->getDuration(), FLT_EPSILON);

    ease->startWithTarget(nullptr);
    // The first step after a start only reports time 0, whatever its delta, which is why the ease
    // is not done yet. The second step far exceeds the tiny duration and is reported as exactly 1.
    ease->step(1.0f);
    EXPECT_FALSE(ease->isDone());
    ease->step(1.0f);
    EXPECT_TRUE(ease->isDone());
    ease->stop();
    EXPECT_EQ(journal, (Journal{"p.start", "p.update(0)", "p.update(1)", "p.stop"}));
    // The ease drives its inner action through update alone, so the inner elapsed time stays at
    // zero even after the ease has finished.
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.0f);
}

}  // namespace

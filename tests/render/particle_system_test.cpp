// Particle emitters: emission accounting, both movement modes, birth values,
// the swap-with-last removal, stopping, resetting and removing themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/ParticleSystem.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"

using namespace engine;

namespace {

// An emitter that records the positions its drawing hook is handed and lets
// a test reach into its particle storage.
class ProbeSystem : public ParticleSystem {
public:
    // Returns an autoreleased system, so a test that keeps one past a pool drain needs a parent or
    // a retain to hold it. The capacity becomes the particle allocation.
    static ProbeSystem* create(int capacity) {
        auto* system = new ProbeSystem();
        EXPECT_TRUE(system->initWithTotalParticles(capacity));
        system->autorelease();
        return system;
    }
    // Copies the remaining life and position at the moment of the call, so later changes to the
    // particle do not alter what was recorded. The order of the entries is the order in which the
    // update pass reached the particles.
    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override {
        drawn.push_back({particle->timeToLive, newPosition});
    }
    void postStep() override { ++postSteps; }
    // Hands out the storage itself, not a copy: writes through it change what the next update
    // sees, and a slot may hold another particle after a removal.
    Particle* particles() { return _particles; }

    struct Drawn {
        float timeToLive;
        Vec2 position;
    };
    std::vector<Drawn> drawn;
    int postSteps = 0;
};

// Gives each test a headless view, a forgotten GL state cache and a fixed random seed, and takes
// the director down again afterwards.
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes every draw from rand repeat from run to run.
        std::srand(7);
        director = Director::getInstance();
        GLStateCache::invalidate();
        GLView* view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
    }
    // The order matters: end() only asks for the shutdown, the tick carries it out, and the pool
    // is drained last to let go of the autoreleased systems.
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // A long-lived emitter at 10 particles a second with no variance.
    static ProbeSystem* steadyEmitter(int capacity = 10) {
        // Ten a second means one birth per 0.1 s. A life of 10 s outlasts the updates of the tests
        // that keep it, so their counts change only through births, removals by hand or a reset.
        ProbeSystem* system = ProbeSystem::create(capacity);
        system->setEmissionRate(10);
        system->setLife(10);
        system->setDuration(ParticleSystem::INFINITE_DURATION);
        return system;
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

}  // namespace

TEST_F(ParticleSystemTest, EmissionCountsWholeIntervalsAndKeepsTheRest) {
    ProbeSystem* system = steadyEmitter();
    // 0.35 s holds three whole intervals of 0.1 s; the remaining 0.05 s stays in the counter for
    // the next update.
    system->update(0.35f);
    EXPECT_EQ(system->getParticleCount(), 3);
    EXPECT_NEAR(system->getEmitCounter(), 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.35f);

    // Full: the counter stops advancing while there is no room.
    ProbeSystem* full = steadyEmitter(2);
    // Three births are due but there is room for two. If the counter went on growing while full, a
    // freed slot would later set off a burst of overdue births.
    full->update(0.35f);
    EXPECT_EQ(full->getParticleCount(), 2);
    const float kept = full->getEmitCounter();
    full->update(0.5f);
    EXPECT_EQ(full->getParticleCount(), 2);
    EXPECT_FLOAT_EQ(full->getEmitCounter(), kept);

    // No rate: nothing is emitted and no time is counted.
    ProbeSystem* idle = ProbeSystem::create(10);
    idle->setLife(10);
    idle->update(1.0f);
    EXPECT_EQ(idle->getParticleCount(), 0);
    EXPECT_EQ(idle->getElapsed(), 0.0f);
}

TEST_F(ParticleSystemTest, DurationStopsEmissionOnceElapsedPassesIt) {
    ProbeSystem* system = steadyEmitter(100);
    system->setDuration(2.0f);
    // Four steps of 0.5 s add up to exactly 2.0 s, with no rounding. Reaching the duration is not
    // enough; the fifth step passes it and stops the emission.
    for (int i = 0; i < 4; ++i) system->update(0.5f);
    EXPECT_TRUE(system->isActive());
    system->update(0.5f);
    EXPECT_FALSE(system->isActive());
    // Stopping sets the elapsed time back to the duration, so it reads 2.0 and not 2.5, and drops
    // any partly counted interval.
    EXPECT_EQ(system->getElapsed(), 2.0f);
    EXPECT_EQ(system->getEmitCounter(), 0.0f);
    const int count = system->getParticleCount();
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), count);  // no more, the live ones go on
}

TEST_F(ParticleSystemTest, ParticlesLoseTheirFirstFrameAndStillbornOnesNeverDraw) {
    ProbeSystem* system = steadyEmitter();
    system->setSpeed(10);  // along angle 0: +x
    system->update(0.35f);
    ASSERT_EQ(system->drawn.size(), 3u);
    // All three were born in the same update and have aged by the full 0.35 s, whichever interval
    // each was due in: 10 units a second for 0.35 s gives 3.5.
    for (const auto& d : system->drawn) {
        EXPECT_FLOAT_EQ(d.timeToLive, 10.0f - 0.35f);
        EXPECT_NEAR(d.position.x, 3.5f, 1e-4f);  // moved for the whole frame
        EXPECT_NEAR(d.position.y, 0.0f, 1e-4f);
    }
    EXPECT_EQ(system->postSteps, 1);

    ProbeSystem* stillborn = steadyEmitter();
    stillborn->setLife(-1);  // clamped to no life at all
    // The first frame's time is taken off before drawing, so a particle born with no life is
    // removed in the same update and never reaches the hook.
    stillborn->update(0.35f);
    EXPECT_EQ(stillborn->getParticleCount(), 0);
    EXPECT_TRUE(stillborn->drawn.empty());
}

TEST_F(ParticleSystemTest, BirthValuesAreClampedAndEndSizeCanBeKept) {
    ProbeSystem* system = steadyEmitter();
    system->setStartColor(Color4F(255, 0.5f, -3, 1));  // bytes by mistake, as the game does
    system->setEndColor(Color4F(0, 0, 0, 0));
    system->setStartSize(-5);
    system->setEndSize(20);
    // 0.15 s at ten a second covers one whole interval, hence a single particle, which is then
    // aged by the full 0.15 s.
    system->update(0.15f);
    ASSERT_EQ(system->getParticleCount(), 1);
    const Particle& p = system->particles()[0];
    EXPECT_FLOAT_EQ(p.color.r + 0.15f / 10.0f, 1.0f);  // clamped to 1, then fading for one frame
    // The change per second is taken from the clamped start: (0 - 1) over 10 s is -0.1. Using the
    // raw 255 would give -25.5.
    EXPECT_FLOAT_EQ(p.deltaColor.r, -0.1f);
    EXPECT_NEAR(p.size, 20.0f / 10.0f * 0.15f, 1e-5f);  // born at 0, growing to 20

    ProbeSystem* constant = steadyEmitter();
    constant->setStartSize(8);
    // The constant is a marker, not a size: it makes the end size equal the start size, so the
    // change per second is exactly 0.
    constant->setEndSize(ParticleSystem::SAME_END_SIZE);
    constant->update(0.15f);
    EXPECT_EQ(constant->particles()[0].size, 8.0f);
    EXPECT_EQ(constant->particles()[0].deltaSize, 0.0f);
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheOrigin) {
    ProbeSystem* system = steadyEmitter();
    system->setEmitterMode(ParticleSystem::Mode::RADIUS);
    system->setStartRadius(100);
    system->setEndRadius(ParticleSystem::SAME_END_RADIUS);
    system->setRotatePerSecond(90);
    system->setAngle(30);
    system->update(0.15f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // With the first update this makes 0.15 + 5 * 0.2 = 1.15 s. Later births go behind the first
    // particle and nothing dies, so slot 0 still holds it.
    for (int i = 0; i < 5; ++i) system->update(0.2f);
    const Particle& p = system->particles()[0];
    // 30 degrees plus 103.5 degrees of turning is 133.5, converted to radians. The position uses
    // the negated cosine and sine, which puts the particle on the opposite side of the origin from
    // its angle.
    const float angle = (30 + 90 * 1.15f) * 0.017453292f;
    EXPECT_NEAR(p.angle, angle, 1e-4f);
    EXPECT_NEAR(p.position.x, -std::cos(angle) * 100, 1e-3f);
    EXPECT_NEAR(p.position.y, -std::sin(angle) * 100, 1e-3f);
    EXPECT_EQ(p.radius, 100.0f);
}

TEST_F(ParticleSystemTest, GravityAndRadialAccelerationBendTheDirection) {
    ProbeSystem* system = steadyEmitter();
    system->setGravity(Vec2(0, -10));
    system->setSourcePosition(Vec2(3, 4));  // radial direction (0.6, 0.8)
    system->setRadialAccel(5);
    system->setTangentialAccel(10);
    system->update(0.15f);
    // No speed is set, so the direction starts at zero and holds only what the accelerations
    // added.
    const Particle& p = system->particles()[0];
    // radial (3, 4) + tangential (-8, 6) + gravity (0, -10), for 0.15 s
    EXPECT_NEAR(p.direction.x, -5 * 0.15f, 1e-5f);
    EXPECT_NEAR(p.direction.y, 0 * 0.15f, 1e-5f);
    // The position moves by the direction already updated in this frame: 3 - 0.75 * 0.15 = 2.8875.
    // Moving first would leave it at 3.
    EXPECT_NEAR(p.position.x, 3 + p.direction.x * 0.15f, 1e-5f);
}

TEST_F(ParticleSystemTest, ADeadParticleIsReplacedByTheLastAndHandledInTheSamePass) {
    ProbeSystem* system = steadyEmitter();
    system->update(0.35f);
    ASSERT_EQ(system->getParticleCount(), 3);
    Particle* p = system->particles();
    // Tell them apart by their life.
    p[0].timeToLive = 0.05f;
    p[1].timeToLive = 5.0f;
    p[2].timeToLive = 7.0f;
    // The first update recorded three draws; they are cleared, and the rate is set to zero, so
    // that only the pass under test shows up.
    system->drawn.clear();
    system->setEmissionRate(0);
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 2);
    // Slot 0 runs out (0.05 - 0.1) and takes over the particle with 7.0. The pass must look at
    // slot 0 again: skipping it would leave 7.0, and handling it twice would give 6.8.
    EXPECT_FLOAT_EQ(p[0].timeToLive, 6.9f);  // the former last, moved once
    EXPECT_FLOAT_EQ(p[1].timeToLive, 4.9f);
    ASSERT_EQ(system->drawn.size(), 2u);
    EXPECT_FLOAT_EQ(system->drawn[0].timeToLive, 6.9f);
    EXPECT_FLOAT_EQ(system->drawn[1].timeToLive, 4.9f);
}

TEST_F(ParticleSystemTest, StopLetsParticlesRunOutAndResetKillsThem) {
    ProbeSystem* system = steadyEmitter();
    system->update(0.35f);
    system->stopSystem();
    // An active system would have added three more in this time.
    system->update(0.35f);
    EXPECT_EQ(system->getParticleCount(), 3);
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 0.0f);
    // Without births the count after the update shows only what the reset did; a reset system is
    // active again and could otherwise refill.
    system->setEmissionRate(0);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, TotalParticlesAboveTheAllocationIsClamped) {
    ProbeSystem* system = steadyEmitter(4);
    system->setTotalParticles(1000);
    EXPECT_EQ(system->getTotalParticles(), 4);
    // Twenty births are due here against an allocation of four.
    system->update(2.0f);  // room for many more if the limit were not held
    EXPECT_EQ(system->getParticleCount(), 4);
    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2);
    // The live count must fit the lowered limit at once, with no update in between.
    EXPECT_LE(system->getParticleCount(), 2);
}

TEST_F(ParticleSystemTest, ScaleAndRotationMarkTheSystemUntilTheNextUpdate) {
    ProbeSystem* system = steadyEmitter();
    system->setScale(2);
    EXPECT_TRUE(system->isTransformSystemDirty());
    system->update(0.01f);
    EXPECT_FALSE(system->isTransformSystemDirty());
    system->setRotation(10);
    EXPECT_TRUE(system->isTransformSystemDirty());
}

TEST_F(ParticleSystemTest, BlendFollowsTheTexturesAlpha) {
    ProbeSystem* system = steadyEmitter();
    // With no texture set, the blend is the premultiplied one.
    EXPECT_EQ(system->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());

    Texture2D* straight = render_test::makeTexture(1, 1, {255, 255, 255, 255}, false);
    system->setTexture(straight);
    // Leaving additive mode picks the blend from the texture held at that moment, here one with
    // straight alpha.
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);

    ProbeSystem* other = steadyEmitter();
    Texture2D* premultiplied = render_test::makeTexture(1, 1, {255, 255, 255, 255}, true);
    other->setTexture(premultiplied);
    EXPECT_TRUE(other->isOpacityModifyRGB());
    EXPECT_EQ(other->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    // Changing the texture is enough to switch both the blend and the opacity flag;
    // setBlendAdditive is not called on this system.
    other->setTexture(straight);
    EXPECT_FALSE(other->isOpacityModifyRGB());
    EXPECT_EQ(other->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
}

// The parent holds the only reference to a system that removes itself: the
// system must outlive the update that removed it, until the pool drains.
TEST_F(ParticleSystemTest, ASystemThatRemovesItselfSurvivesItsLastUpdate) {
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    Node* parent = Node::create();
    parent->retain();
    ProbeSystem* system = steadyEmitter();
    system->setDuration(0.5f);
    system->setLife(0.25f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    // Draining drops the reference from create, which leaves the parent's as the only one.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(system->getReferenceCount(), 1u);

    int updates = 0;
    while (parent->getChildrenCount() > 0 && updates < 100) {
        // The sixth update passes 0.5 s and stops emission. A particle born in it has 0.15 s left
        // at its end, 0.05 s after the seventh, and dies in the eighth.
        system->update(0.1f);
        ++updates;
    }
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(updates, 8);  // emission stops after 0.6 s, the last particle dies 0.25 s later
    // Still a live object here; the drain below frees it.
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParent(), nullptr);
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    parent->release();
}

// A system in a running scene removes itself through the scheduler's call.
TEST_F(ParticleSystemTest, AFinishedSystemLeavesTheRunningScene) {
    Scene* scene = Scene::create();
    ProbeSystem* system = steadyEmitter();
    system->setDuration(0.5f);
    system->setLife(0.25f);
    system->setAutoRemoveOnFinish(true);
    scene->addChild(system);
    director->runWithScene(scene);
    stepper.tickWithoutTime();
    // The frame limit ends the loop if the system never leaves; the check below then fails instead
    // of hanging.
    for (int frame = 0; frame < 120 && scene->getChildrenCount() > 0; ++frame) stepper.step();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Further frames after the removal would show a scheduler that still calls the system.
    stepper.step(2);
}

TEST_F(ParticleSystemTest, OnlyARunningSystemIsUpdatedByTheScheduler) {
    Scene* scene = Scene::create();
    ProbeSystem* system = steadyEmitter();
    scene->addChild(system);
    director->runWithScene(scene);
    stepper.tickWithoutTime();
    stepper.step(30);
    EXPECT_GT(system->getParticleCount(), 0);
    // Removal drops the parent's reference, so the test holds its own to read the count
    // afterwards.
    system->retain();
    system->removeFromParent();
    const int count = system->getParticleCount();
    stepper.step(30);
    EXPECT_EQ(system->getParticleCount(), count);
    system->release();
}

/*
 * Checks the render commands without drawing a frame: their kinds and defaults, the material id
 * that decides whether quads may be merged, and the render queue ids that group commands borrow.
 * Material ids depend on real shader programs, so that test opens a GL fixture first. Group
 * commands take a queue id from the director's renderer when they are built and give it back when
 * destroyed. Their fixture therefore ends the director after each test, so that the next one
 * starts with a single queue.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <memory>

#include "engine/render/BatchCommand.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"

using engine::BlendFactors;
using engine::GLProgramState;
using engine::GroupCommand;
using engine::Mat4;
using engine::QuadCommand;
using engine::RenderCommand;
using render_test::GLFixture;

TEST(RenderCommand, KindsAndDefaults) {
    QuadCommand quad;
    engine::CustomCommand custom;
    engine::BatchCommand batch;
    EXPECT_EQ(quad.getType(), RenderCommand::Type::QUAD);
    EXPECT_EQ(custom.getType(), RenderCommand::Type::CUSTOM);
    EXPECT_EQ(batch.getType(), RenderCommand::Type::BATCH);
    // Pins the number itself, so that adding or reordering kinds ahead of it is noticed.
    EXPECT_EQ(static_cast<int>(RenderCommand::Type::MESH), 5);
    EXPECT_EQ(quad.getGlobalZOrder(), 0.0f);
    EXPECT_EQ(quad.getMaterialId(), 0u);
    EXPECT_EQ(quad.getBlendType(), BlendFactors::DISABLED);

    // A custom command without a function does nothing.
    custom.init(2.5f);
    custom.execute();
    EXPECT_EQ(custom.getGlobalZOrder(), 2.5f);
}

TEST(QuadCommandMaterial, EqualMaterialsShareAnIdAndUniformsForbidMerging) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgramState* plain = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    GLProgramState* label = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(label, nullptr);
    engine::Quad quad{};

    QuadCommand a, b, c;
    // The two commands differ only in their global order, 0 and 3, which is not part of the
    // material.
    a.init(0, 7, plain, BlendFactors::PREMULTIPLIED_ALPHA, &quad, 1, Mat4::IDENTITY);
    b.init(3, 7, plain, BlendFactors::PREMULTIPLIED_ALPHA, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(a.getMaterialId(), 0u);
    EXPECT_EQ(a.getMaterialId(), b.getMaterialId());

    // The id is the 32-bit hash of the program, texture and blend words.
    const std::uint32_t words[4] = {plain->getGLProgram()->getProgram(), 7, BlendFactors::PREMULTIPLIED_ALPHA.src,
                                    BlendFactors::PREMULTIPLIED_ALPHA.dst};
    // Sixteen bytes are hashed with seed 0, in the order program, texture, source factor,
    // destination factor; another order would give another id.
    EXPECT_EQ(a.getMaterialId(), XXH32(words, sizeof(words), 0));

    const std::uint32_t before = b.getMaterialId();
    // Each init changes one part of the material against the first, then the last one restores it.
    // The old id must come back, since it depends on the values alone and not on earlier use.
    b.init(0, 7, plain, BlendFactors::ADDITIVE, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(b.getMaterialId(), before);
    b.init(0, 8, plain, BlendFactors::PREMULTIPLIED_ALPHA, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(b.getMaterialId(), before);
    b.init(0, 7, plain, BlendFactors::PREMULTIPLIED_ALPHA, &quad, 1, Mat4::IDENTITY);
    EXPECT_EQ(b.getMaterialId(), before);

    // Uniform values could differ between two users of the program.
    c.init(0, 7, label, BlendFactors::PREMULTIPLIED_ALPHA, &quad, 1, Mat4::IDENTITY);
    // Zero marks a command that must not be merged with its neighbours, even one with the same
    // program, texture and blend.
    EXPECT_EQ(c.getMaterialId(), 0u);

    // Re-initialising with the same material keeps the id and takes the
    // new geometry.
    engine::Quad quads[3]{};
    Mat4 moved;
    Mat4::createTranslation(5, 6, 0, &moved);
    a.init(-1, 7, plain, BlendFactors::PREMULTIPLIED_ALPHA, quads, 3, moved);
    EXPECT_EQ(a.getMaterialId(), before);
    // The pointers are compared: the command refers to the caller's array, which has to stay alive
    // as long as the command uses it.
    EXPECT_EQ(a.getQuads(), quads);
    EXPECT_EQ(a.getQuadCount(), 3);
    EXPECT_EQ(a.getModelView(), moved);
    EXPECT_EQ(a.getGlobalZOrder(), -1.0f);
}

namespace {

// The group commands take their ids from the director's renderer.
class GroupCommandTest : public ::testing::Test {
protected:
    void SetUp() override { director = engine::Director::getInstance(); }
    // The tick after end() carries out the shutdown; without it the queues of one test would still
    // be counted in the next.
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();
    }
    testing_support::FrameStepper stepper;
    engine::Director* director = nullptr;
};

}  // namespace

TEST_F(GroupCommandTest, FreedIdsAreReusedBeforeNewQueuesAreMade) {
    engine::Renderer* renderer = director->getRenderer();
    ASSERT_EQ(renderer->getRenderQueueCount(), 1u);

    auto first = std::make_unique<GroupCommand>();
    auto second = std::make_unique<GroupCommand>();
    auto third = std::make_unique<GroupCommand>();
    // One queue existed before, and each of the three constructors added one.
    EXPECT_EQ(renderer->getRenderQueueCount(), 4u);
    const int secondId = second->getRenderQueueId();
    for (const GroupCommand* group : {first.get(), second.get(), third.get()}) {
        // Id 0 belongs to the queue that the renderer has from the start, so no group may receive
        // it.
        EXPECT_GT(group->getRenderQueueId(), 0);
    }
    EXPECT_NE(first->getRenderQueueId(), secondId);
    EXPECT_NE(third->getRenderQueueId(), secondId);

    second.reset();
    // Takes the id that the destroyed second group gave back, so the queue count stays at 4.
    GroupCommand fourth;
    EXPECT_EQ(fourth.getRenderQueueId(), secondId);
    EXPECT_EQ(renderer->getRenderQueueCount(), 4u);

    // init gives the id back and takes one again: always a valid one.
    fourth.init(1.0f);
    // If init took a new id without returning the old one, repeated calls would use up ids and the
    // queue count would grow past 4.
    fourth.init(2.0f);
    EXPECT_GT(fourth.getRenderQueueId(), 0);
    EXPECT_NE(fourth.getRenderQueueId(), first->getRenderQueueId());
    EXPECT_NE(fourth.getRenderQueueId(), third->getRenderQueueId());
    EXPECT_EQ(renderer->getRenderQueueCount(), 4u);
    EXPECT_EQ(fourth.getGlobalZOrder(), 2.0f);
}

TEST_F(GroupCommandTest, AGroupMayOutliveTheRenderer) {
    auto group = std::make_unique<GroupCommand>();
    director->end();
    stepper.tickWithoutTime();  // the director and its renderer go
    // The destructor runs when the renderer that issued the id is gone, and must cope with having
    // nowhere to return it.
    group.reset();
    // The old pointer is stale after the shutdown, and TearDown still calls end() through it, so a
    // new director is fetched.
    director = engine::Director::getInstance();
}

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/ShaderWarmup.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"

using namespace engine;
using testing_support::GLCall;
using testing_support::GLCallLog;

namespace {

// (program, source factor, destination factor) of one draw; factors (1, 0)
// stand for blending off.
using DrawState = std::tuple<long, long, long>;

// The program and blend state in force at each draw call of the log.
std::set<DrawState> drawStates() {
    std::set<DrawState> out;
    long program = 0;
    bool blending = false;
    long src = GL_ONE;
    long dst = GL_ZERO;
    for (const GLCall& call : GLCallLog::calls()) {
        if (call.name == "glUseProgram") program = call.args.at(0);
        if (call.name == "glEnable" && call.args.at(0) == GL_BLEND) blending = true;
        if (call.name == "glDisable" && call.args.at(0) == GL_BLEND) blending = false;
        if (call.name == "glBlendFunc") std::tie(src, dst) = std::tie(call.args.at(0), call.args.at(1));
        if (call.name.rfind("glDraw", 0) == 0) {
            out.emplace(program, blending ? src : GL_ONE, blending ? dst : GL_ZERO);
        }
    }
    return out;
}

class ShaderWarmupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }
    void TearDown() override { GLCallLog::stop(); }
    render_test::GLFixture gl{16, 16};
};

TEST_F(ShaderWarmupTest, EveryProgramIsDrawnInEachOfItsBlendModes) {
    const auto& variants = ShaderWarmup::variants();
    GLCallLog::start();
    {
        ShaderWarmup warmup;
        warmup.runAll();
        EXPECT_TRUE(warmup.done());
    }
    const std::set<DrawState> drawn = drawStates();
    std::set<long> programs;
    for (const ShaderWarmup::Variant& variant : variants) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(variant.programKey);
        ASSERT_NE(program, nullptr) << variant.programKey;
        programs.insert(program->getProgram());
        EXPECT_TRUE(drawn.count({program->getProgram(), variant.blend.src, variant.blend.dst}))
            << variant.programKey << " with " << variant.blend.src << ", " << variant.blend.dst << "\n"
            << GLCallLog::describe();
    }
    // Each blend mode the renderer uses, and the programs of sprites, colour
    // layers, labels and draw nodes among those drawn.
    const std::vector<BlendFactors> blends = {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::STRAIGHT_ALPHA,
                                              BlendFactors::ADDITIVE, BlendFactors::DISABLED};
    for (const char* key : {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                            GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, GLProgram::SHADER_NAME_LABEL_NORMAL,
                            GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR}) {
        const long id = GLProgramCache::getInstance()->getGLProgram(key)->getProgram();
        for (const BlendFactors& blend : blends) {
            EXPECT_TRUE(drawn.count({id, blend.src, blend.dst})) << key << " " << blend.src << ", " << blend.dst;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderWarmupTest, AStepOfNoBudgetDrawsOneVariantSoTheWorkSpreadsOverFrames) {
    ShaderWarmup warmup;
    const std::size_t total = ShaderWarmup::variants().size();
    ASSERT_GT(total, 1u);
    EXPECT_FALSE(warmup.step(0.0));
    EXPECT_EQ(warmup.drawn(), 1u);
    std::size_t steps = 1;
    while (!warmup.step(0.0)) ++steps;
    EXPECT_EQ(steps + 1, total);
    EXPECT_TRUE(warmup.step(0.0));  // nothing left: no more draws
    EXPECT_EQ(warmup.drawn(), total);
}

// The director's frames around a warm-up run between two of them, as the
// splash runs it: the frame after must look exactly like the frame before,
// the warm-up's pixel cleared and no GL state of its own left behind.
constexpr int kWidth = 32;
constexpr int kHeight = 24;

class ShaderWarmupFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kWidth, kHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    testing_support::FrameStepper stepper{0.125};
    Director* director = nullptr;
};

TEST_F(ShaderWarmupFrameTest, TheFrameAfterTheWarmupIsUnchanged) {
    Scene* scene = Scene::create();
    // A half-transparent colour layer over the lower-left corner, where the
    // warm-up draws, and a textured sprite beside it. Both blend the same
    // way, so the frame sets its blend only if the state cache was told of
    // the warm-up's own: a blend changed behind its back would stick.
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 128), 12.0f, 12.0f);
    layer->setBlendFunc(BlendFactors::STRAIGHT_ALPHA);
    scene->addChild(layer);
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {255, 128, 0, 255});
    Sprite* sprite = Sprite::createWithTexture(render_test::makeTexture(2, 2, rgba, true));
    sprite->setBlendFunc(BlendFactors::STRAIGHT_ALPHA);
    sprite->setScale(4.0f);
    sprite->setPosition(Vec2(22.0f, 12.0f));
    scene->addChild(sprite);
    director->runWithScene(scene);
    stepper.step(2);
    const testing_support::Pixels before = testing_support::readPixels(0, 0, kWidth, kHeight);

    ShaderWarmup warmup;
    warmup.runAll();
    stepper.step(1);
    const testing_support::Pixels after = testing_support::readPixels(0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(render_test::hex(after.at(x, y)), render_test::hex(before.at(x, y))) << "at " << x << "," << y;
        }
    }
    // The layer and the sprite are on screen, so the comparison means something.
    EXPECT_NE(render_test::hex(before.at(2, kHeight - 3)), render_test::hex(before.at(28, 2)));
    EXPECT_TRUE(render_test::near(before.at(22, kHeight - 1 - 12), 0xFF8000FF)) << render_test::hex(before.at(22, kHeight - 1 - 12));
}

}  // namespace

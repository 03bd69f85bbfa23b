#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/ShaderWarmup.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/ScopedEnv.h"

using namespace engine;
using testing_support::GLCall;
using testing_support::GLCallLog;

namespace {

// (program, source factor, destination factor) of one draw; factors (1, 0)
// stand for blending off.
using DrawState = std::tuple<long, long, long>;

// The program and blend state in force at each draw call of the log, in order.
std::vector<DrawState> drawStates() {
    std::vector<DrawState> out;
    long program = 0;
    bool blending = false;
    long src = GL_ONE;
    long dst = GL_ZERO;
    for (const GLCall& call : GLCallLog::calls()) {
        if (call.name == "glUseProgram") program = call.args.at(0);
        if (call.name == "glEnable" && call.args.at(0) == GL_BLEND) blending = true;
        if (call.name == "glDisable" && call.args.at(0) == GL_BLEND) blending = false;
        if (call.name == "glBlendFunc") std::tie(src, dst) = std::tie(call.args.at(0), call.args.at(1));
        if (call.name.rfind("glDraw", 0) == 0)
            out.emplace_back(program, blending ? src : GL_ONE, blending ? dst : GL_ZERO);
    }
    return out;
}

class ShaderWarmupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }
    void TearDown() override { GLCallLog::stop(); }
    render_test::GLFixture gl{16, 16};
};

// Each variant is drawn once, in its blend, with a program of its own (a
// program drawn before is keyed apart by the driver), never one of the
// cache's; and the variants hold every blend mode the renderer uses with
// the programs of sprites (tinted and full white), colour layers, labels
// and draw nodes.
TEST_F(ShaderWarmupTest, EveryProgramIsDrawnInEachOfItsBlendModes) {
    const auto& variants = ShaderWarmup::variants();
    GLCallLog::start();
    {
        ShaderWarmup warmup;
        warmup.runAll();
        EXPECT_TRUE(warmup.done());
    }
    GLCallLog::stop();
    const std::vector<DrawState> drawn = drawStates();
    ASSERT_EQ(drawn.size(), variants.size()) << GLCallLog::describe();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const auto& [program, src, dst] = drawn[i];
        EXPECT_EQ(src, static_cast<long>(variants[i].blend.src)) << i << " " << variants[i].programKey;
        EXPECT_EQ(dst, static_cast<long>(variants[i].blend.dst)) << i << " " << variants[i].programKey;
        EXPECT_NE(program,
                  static_cast<long>(GLProgramCache::getInstance()->getGLProgram(variants[i].programKey)->getProgram()));
    }

    const std::vector<BlendFactors> blends = {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::STRAIGHT_ALPHA,
                                              BlendFactors::ADDITIVE, BlendFactors::DISABLED};
    for (const char* key :
         {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, GLProgram::SHADER_NAME_POSITION_TEXTURE,
          GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, GLProgram::SHADER_NAME_LABEL_NORMAL,
          GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR}) {
        for (const BlendFactors& blend : blends) {
            EXPECT_TRUE(std::any_of(
                variants.begin(), variants.end(),
                [&](const ShaderWarmup::Variant& v) { return std::string(v.programKey) == key && v.blend == blend; }))
                << key << " " << blend.src << ", " << blend.dst;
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
constexpr int kWarmupWidth = 32;
constexpr int kWarmupHeight = 24;

class ShaderWarmupFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kWarmupWidth, kWarmupHeight);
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
    const testing_support::Pixels before = testing_support::readPixels(0, 0, kWarmupWidth, kWarmupHeight);

    {
        ShaderWarmup warmup;
        warmup.runAll();
    }
    stepper.step(1);
    const testing_support::Pixels after = testing_support::readPixels(0, 0, kWarmupWidth, kWarmupHeight);
    for (int y = 0; y < kWarmupHeight; ++y) {
        for (int x = 0; x < kWarmupWidth; ++x) {
            ASSERT_EQ(render_test::hex(after.at(x, y)), render_test::hex(before.at(x, y))) << "at " << x << "," << y;
        }
    }
    // The layer and the sprite are on screen, so the comparison means something.
    EXPECT_NE(render_test::hex(before.at(2, kWarmupHeight - 3)), render_test::hex(before.at(28, 2)));
    EXPECT_TRUE(render_test::near(before.at(22, kWarmupHeight - 1 - 12), 0xFF8000FF))
        << render_test::hex(before.at(22, kWarmupHeight - 1 - 12));
}

// What the warm-up is for: a game's first scenes draw nothing it left
// unbuilt. Counted by the driver's cache files in a folder of the test's
// own: a warm-up on one context fills it (closing every context of the
// display writes it out), and a second context, warmed up from that cache,
// then draws a scene; any variant the scene needs that the warm-up did not
// draw is built and written as a file of its own.
std::size_t countFiles(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

// A picture of one colour, half transparent or opaque, sampled as the
// game's pictures are (linear, clamped), its alpha premultiplied or not.
Texture2D* makePicture(int width, int height, bool opaque, bool premultiplied) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {200, 100, 0, static_cast<unsigned char>(opaque ? 255 : 128)});
    Texture2D* texture = render_test::makeTexture(width, height, rgba, premultiplied);
    texture->setAntiAliasTexParameters();
    return texture;
}

// The colour layer of a fade, drawn from its own arrays, two stacked
// shades, and pictures whose sides are not powers of two, in each blend
// they are drawn in, full white and tinted.
TEST(ShaderWarmupCacheTest, AFadeStackedShadesAndPicturesOfAnySizeDrawNothingTheWarmupLeftUnbuilt) {
    char pattern[] = "/tmp/engine-shader-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    {
        testing_support::ScopedEnv cacheFolder("MESA_SHADER_CACHE_DIR", folder.c_str());
        testing_support::ScopedEnv cacheOn("MESA_SHADER_CACHE_DISABLE", nullptr);
        {
            render_test::GLFixture gl{16, 16};
            ASSERT_TRUE(gl.ok());
            ShaderWarmup warmup;
            warmup.runAll();
        }
        const std::size_t afterWarmup = countFiles(folder);
        ASSERT_GT(afterWarmup, 0u) << "the driver keeps no shader cache";
        {
            Director* director = render_test::startFlatDirector(kWarmupWidth, kWarmupHeight);
            ASSERT_NE(director, nullptr);
            ShaderWarmup().runAll();
            testing_support::FrameStepper stepper{1.0 / 60.0};
            Scene* scene = Scene::create();
            // Pictures side by side, none over another: (width, height,
            // opaque, premultiplied).
            const std::tuple<int, int, bool, bool> pictures[] = {
                {30, 30, false, true},   // neither side a power of two
                {32, 30, false, true},   // the height
                {30, 32, false, true},   // the width
                {30, 30, false, false},  // straight alpha
                {30, 30, true, true},    // opaque: drawn unblended
            };
            // Each picture full white (sampled alone) and tinted (the texel
            // times the colour), in draws of their own: two programs. Each
            // also scaled (filtered) and one texel to a pixel (the nearest
            // texel sampled): the driver builds apart for the filter.
            float x = 3.0f;
            for (const auto& [width, height, opaque, premultiplied] : pictures) {
                // A texture each way, so that the two never share a draw.
                Texture2D* textures[] = {makePicture(width, height, opaque, premultiplied),
                                         makePicture(width, height, opaque, premultiplied)};
                for (const bool tinted : {false, true}) {
                    for (const bool onPixels : {false, true}) {
                        Sprite* sprite = Sprite::createWithTexture(textures[onPixels ? 1 : 0]);
                        if (!premultiplied) sprite->setBlendFunc(BlendFactors::STRAIGHT_ALPHA);
                        if (tinted) sprite->setColor(Color3B(255, 200, 200));
                        if (onPixels) {
                            sprite->setTextureRect(Rect(0, 0, 3, 3));
                            sprite->setAnchorPoint(Vec2::ZERO);
                            sprite->setPosition(Vec2(std::floor(x), tinted ? 0.0f : 10.0f));
                        } else {
                            sprite->setScale(0.1f);
                            sprite->setPosition(Vec2(x, tinted ? 6.0f : 18.0f));
                        }
                        sprite->setLocalZOrder(tinted ? 1 : 0);
                        scene->addChild(sprite);
                    }
                }
                x += 7.0f;
            }
            // A fade's colour layer, half way, over all of them, and a
            // second shade of its colour over it (a pop-up's over a
            // close-up's): the two are drawn as one with a blend of their own.
            scene->addChild(LayerColor::create(Color4B(0, 0, 0, 128)));
            scene->addChild(LayerColor::create(Color4B(0, 0, 0, 128)));
            // Smoke drawn into a texture at a quarter of the resolution.
            ParticleSmoke* smoke = ParticleSmoke::create();
            smoke->setDrawnAtScale(0.25f);
            smoke->setEmissionRate(600);
            scene->addChild(smoke);
            director->runWithScene(scene);
            stepper.step(2);
            director->end();
            stepper.tickWithoutTime();
            ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        }
        EXPECT_EQ(countFiles(folder) - afterWarmup, 0u) << "builds the warm-up left to the scene";
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

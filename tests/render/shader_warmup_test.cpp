#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/FrameGate.h"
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
#include "support/ScopedEnv.h"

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
    // Each blend mode the renderer uses, and the programs of sprites (tinted
    // and full white), colour layers, labels and draw nodes among those drawn.
    const std::vector<BlendFactors> blends = {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::STRAIGHT_ALPHA,
                                              BlendFactors::ADDITIVE, BlendFactors::DISABLED};
    for (const char* key :
         {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, GLProgram::SHADER_NAME_POSITION_TEXTURE,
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

    // Drawn on this context alone, then again with a worker first: the
    // worker's draws must leave this context's pixels and state alone.
    for (const bool withWorker : {false, true}) {
        SCOPED_TRACE(withWorker ? "with a worker" : "on this thread");
        ShaderWarmup warmup;
        if (withWorker) {
            ASSERT_TRUE(warmup.startWorker(director->getOpenGLView()->createWorkerContext()));
        }
        warmup.runAll();
        EXPECT_EQ(warmup.drawnByWorker(), withWorker ? ShaderWarmup::variants().size() : 0u);
        stepper.step(1);
        const testing_support::Pixels after = testing_support::readPixels(0, 0, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(render_test::hex(after.at(x, y)), render_test::hex(before.at(x, y))) << "at " << x << "," << y;
            }
        }
    }
    // The layer and the sprite are on screen, so the comparison means something.
    EXPECT_NE(render_test::hex(before.at(2, kHeight - 3)), render_test::hex(before.at(28, 2)));
    EXPECT_TRUE(render_test::near(before.at(22, kHeight - 1 - 12), 0xFF8000FF)) << render_test::hex(before.at(22, kHeight - 1 - 12));
}

// A worker context that notes when and on which thread it was closed, or
// one that cannot be made current at all.
struct WorkerNotes {
    std::atomic<bool> madeCurrent{false};
    std::atomic<bool> closed{false};
    std::thread::id closedOn{};
};

class NotingWorkerContext final : public GLWorkerContext {
public:
    NotingWorkerContext(std::unique_ptr<GLWorkerContext> inner, WorkerNotes& notes)
        : _inner(std::move(inner)), _notes(notes) {}
    bool makeCurrent() override {
        const bool made = _inner != nullptr && _inner->makeCurrent();
        _notes.madeCurrent.store(made);
        return made;
    }
    void close() override {
        if (_inner != nullptr) _inner->close();
        if (_notes.closed.load()) return;
        _notes.closedOn = std::this_thread::get_id();
        _notes.closed.store(true);
    }

private:
    std::unique_ptr<GLWorkerContext> _inner;
    WorkerNotes& _notes;
};

void waitUntilClosed(const WorkerNotes& notes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!notes.closed.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(ShaderWarmupTest, EndedAtOnceItStopsItsWorkerAndClosesItsContextOnThatThread) {
    const std::size_t total = ShaderWarmup::variants().size();
    // The program quits during the splash: the warm-up is destroyed, or it
    // was parked when the splash ended and the director ends it.
    for (const bool parked : {false, true}) {
        SCOPED_TRACE(parked ? "parked" : "destroyed");
        WorkerNotes notes;
        GLCallLog::start();
        auto warmup = std::make_unique<ShaderWarmup>();
        ASSERT_TRUE(warmup->startWorker(
            std::make_unique<NotingWorkerContext>(gl.gl().view()->createWorkerContext(), notes)));
        if (parked) {
            ShaderWarmup::park(std::move(warmup));
            ShaderWarmup::endParked();
        } else {
            warmup.reset();
        }
        GLCallLog::stop();
        EXPECT_TRUE(notes.closed.load());
        EXPECT_NE(notes.closedOn, std::this_thread::get_id());
        EXPECT_LT(GLCallLog::count("glDrawArrays"), static_cast<int>(total)) << "the worker ran to its end";
    }
    // The screen's context is untouched and current: a warm-up here works.
    ShaderWarmup after;
    after.runAll();
    EXPECT_TRUE(after.done());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The worker makes its buffer and textures only between frames (the
// driver, filling a store, reads what every context's drawing holds, which
// the screen's context frees as a frame starts), but takes up its context
// at once: in a window that takes longer than a frame should wait. A
// warm-up ended inside a frame lets the worker's last turn run there
// rather than waiting for the frame to end.
TEST_F(ShaderWarmupTest, TheWorkerFillsNoStoreInsideAFrame) {
    WorkerNotes notes;
    auto warmup = std::make_unique<ShaderWarmup>();
    {
        FrameGate::MainThreadWork frame(&FrameGate::mainLoop());
        GLCallLog::start();
        ASSERT_TRUE(warmup->startWorker(
            std::make_unique<NotingWorkerContext>(gl.gl().view()->createWorkerContext(), notes)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!notes.madeCurrent.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(notes.madeCurrent.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        GLCallLog::stop();
        EXPECT_EQ(GLCallLog::calls().size(), 0u) << GLCallLog::describe();
        EXPECT_EQ(warmup->drawnByWorker(), 0u);
    }
    const auto drawDeadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (warmup->drawnByWorker() == 0 && std::chrono::steady_clock::now() < drawDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(warmup->drawnByWorker(), 0u);
    {
        FrameGate::MainThreadWork frame(&FrameGate::mainLoop());
        warmup.reset();
        EXPECT_TRUE(notes.closed.load());
    }
}

TEST_F(ShaderWarmupTest, AWorkerWhoseContextFailsLeavesEveryVariantToTheSteps) {
    WorkerNotes notes;
    ShaderWarmup warmup;
    ASSERT_TRUE(warmup.startWorker(std::make_unique<NotingWorkerContext>(nullptr, notes)));
    waitUntilClosed(notes);
    std::size_t steps = 0;
    while (!warmup.step(0.0) && steps < 1000) ++steps;
    EXPECT_TRUE(warmup.done());
    EXPECT_EQ(warmup.drawnByWorker(), 0u);
}

// What the worker is for: the variants the screen's context needs have
// been built by the worker into the driver's shader cache, so the screen's
// own warm-up builds nothing new. Counted by the driver's cache files in a
// folder of the test's own; closing every context of the display writes
// the cache out. A worker that draws unlike the screen (another colour
// format, other programs, one program drawn again in other states) leaves
// some of them to it.
std::size_t countFiles(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

TEST(ShaderWarmupWorkerTest, TheScreenFindsEveryVariantItDrawsInTheCacheTheWorkerFilled) {
    char pattern[] = "/tmp/engine-shader-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    std::size_t afterWorker = 0;
    {
        testing_support::ScopedEnv cacheFolder("MESA_SHADER_CACHE_DIR", folder.c_str());
        testing_support::ScopedEnv cacheOn("MESA_SHADER_CACHE_DISABLE", nullptr);
        {
            render_test::GLFixture gl{16, 16};
            ASSERT_TRUE(gl.ok());
            WorkerNotes notes;
            ShaderWarmup warmup;
            ASSERT_TRUE(warmup.startWorker(
                std::make_unique<NotingWorkerContext>(gl.gl().view()->createWorkerContext(), notes)));
            waitUntilClosed(notes);
            ASSERT_EQ(warmup.drawnByWorker(), ShaderWarmup::variants().size());
        }
        afterWorker = countFiles(folder);
        ASSERT_GT(afterWorker, 0u) << "the driver keeps no shader cache";
        {
            render_test::GLFixture gl{16, 16};
            ASSERT_TRUE(gl.ok());
            ShaderWarmup warmup;
            warmup.runAll();
        }
        EXPECT_EQ(countFiles(folder) - afterWorker, 0u) << "builds of the screen's own";
    }
    std::filesystem::remove_all(folder);
}

// What the screen's context draws ahead when its steps are limited to what
// a game's first scenes draw, after the worker: only what it finds in the
// worker's cache, nothing it has to build from nothing in a frame (as it
// does for the few variants it keys differently, all beyond those).
TEST(ShaderWarmupWorkerTest, StepsLimitedToTheFirstScenesBuildNothingOfTheScreensOwn) {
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
            ASSERT_TRUE(warmup.startWorker(gl.gl().view()->createWorkerContext()));
            warmup.limitSteps(0);
            warmup.runAll();
            ASSERT_EQ(warmup.drawnByWorker(), ShaderWarmup::variants().size());
            EXPECT_EQ(warmup.drawn(), 0u);
        }
        const std::size_t afterWorker = countFiles(folder);
        ASSERT_GT(afterWorker, 0u) << "the driver keeps no shader cache";
        {
            render_test::GLFixture gl{16, 16};
            ASSERT_TRUE(gl.ok());
            ShaderWarmup warmup;
            warmup.limitSteps(ShaderWarmup::firstScenesVariantCount());
            warmup.runAll();
            EXPECT_TRUE(warmup.done());
            EXPECT_EQ(warmup.drawn(), ShaderWarmup::firstScenesVariantCount());
        }
        EXPECT_EQ(countFiles(folder) - afterWorker, 0u) << "builds of the screen's own";
    }
    std::filesystem::remove_all(folder);
}

// A picture of one colour, half transparent or opaque, sampled as the
// game's pictures are (linear, clamped), its alpha premultiplied or not.
Texture2D* makePicture(int width, int height, bool opaque, bool premultiplied) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {200, 100, 0, static_cast<unsigned char>(opaque ? 255 : 128)});
    Texture2D* texture = render_test::makeTexture(width, height, rgba, premultiplied);
    texture->setAntiAliasTexParameters();
    return texture;
}

// What the worker is drawn for: the first frames of a game's scene, with
// the screen's own warm-up not run at all (the splash can end before it
// gets anywhere), find everything they draw in the cache the worker
// filled: the colour layer of a fade, drawn from its own arrays, and
// pictures whose sides are not powers of two, in each blend they are
// drawn in, full white and tinted.
TEST(ShaderWarmupWorkerTest, AFadeStackedShadesAndPicturesOfAnySizeDrawNothingTheWorkerLeftUnbuilt) {
    char pattern[] = "/tmp/engine-shader-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    {
        testing_support::ScopedEnv cacheFolder("MESA_SHADER_CACHE_DIR", folder.c_str());
        testing_support::ScopedEnv cacheOn("MESA_SHADER_CACHE_DISABLE", nullptr);
        {
            render_test::GLFixture gl{16, 16};
            ASSERT_TRUE(gl.ok());
            WorkerNotes notes;
            ShaderWarmup warmup;
            ASSERT_TRUE(warmup.startWorker(
                std::make_unique<NotingWorkerContext>(gl.gl().view()->createWorkerContext(), notes)));
            waitUntilClosed(notes);
            ASSERT_EQ(warmup.drawnByWorker(), ShaderWarmup::variants().size());
        }
        const std::size_t afterWorker = countFiles(folder);
        ASSERT_GT(afterWorker, 0u) << "the driver keeps no shader cache";
        {
            Director* director = render_test::startFlatDirector(kWidth, kHeight);
            ASSERT_NE(director, nullptr);
            testing_support::FrameStepper stepper{1.0 / 60.0};
            Scene* scene = Scene::create();
            // Pictures side by side, none over another: (width, height,
            // opaque, premultiplied).
            const std::tuple<int, int, bool, bool> pictures[] = {
                {30, 30, false, true},  // neither side a power of two
                {32, 30, false, true},  // the height
                {30, 32, false, true},  // the width
                {30, 30, false, false},  // straight alpha
                {30, 30, true, true},   // opaque: drawn unblended
            };
            // Each picture full white (sampled alone) and tinted (the texel
            // times the colour), in draws of their own: two programs.
            float x = 3.0f;
            for (const auto& [width, height, opaque, premultiplied] : pictures) {
                Texture2D* texture = makePicture(width, height, opaque, premultiplied);
                for (const bool tinted : {false, true}) {
                    Sprite* sprite = Sprite::createWithTexture(texture);
                    if (!premultiplied) sprite->setBlendFunc(BlendFactors::STRAIGHT_ALPHA);
                    if (tinted) sprite->setColor(Color3B(255, 200, 200));
                    sprite->setScale(0.1f);
                    sprite->setPosition(Vec2(x, tinted ? 6.0f : 18.0f));
                    sprite->setLocalZOrder(tinted ? 1 : 0);
                    scene->addChild(sprite);
                }
                x += 7.0f;
            }
            // A fade's colour layer, half way, over all of them, and a
            // second shade of its colour over it (a pop-up's over a
            // close-up's): the two are drawn as one with a blend of their own.
            scene->addChild(LayerColor::create(Color4B(0, 0, 0, 128)));
            scene->addChild(LayerColor::create(Color4B(0, 0, 0, 128)));
            director->runWithScene(scene);
            stepper.step(2);
            director->end();
            stepper.tickWithoutTime();
            ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        }
        EXPECT_EQ(countFiles(folder) - afterWorker, 0u) << "builds of the screen's own";
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/BatchCommand.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/MeshCommand.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "render_fixtures.h"
#include "support/GLCallLog.h"
#include "support/PngWriter.h"

using engine::BlendFactors;
using engine::Color4B;
using engine::CustomCommand;
using engine::GLProgramState;
using engine::Mat4;
using engine::Quad;
using engine::QuadCommand;
using engine::Renderer;
using render_test::GLFixture;
using render_test::makeQuad;
using testing_support::GLCallLog;

namespace {

constexpr int kCapacity = Renderer::QUAD_CAPACITY;
constexpr int kRendererSize = 64;

// Runs the renderer on both ways of feeding the quad buffer to GL: through
// a vertex array object and without one.
class RendererTest : public ::testing::TestWithParam<bool> {
protected:
    bool hideVAO() const { return GetParam(); }

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        if (!hideVAO() && !engine::Configuration::getInstance()->supportsShareableVAO()) {
            GTEST_SKIP() << "this GPU has no vertex array objects";
        }
        renderer.initGLView();
        ASSERT_EQ(renderer.usesVAO(), !hideVAO());
        glViewport(0, 0, kRendererSize, kRendererSize);
        white = render_test::makeSolidTexture(Color4B::WHITE);
        other = render_test::makeSolidTexture(Color4B::WHITE);
        plain = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
        withUniforms = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(withUniforms, nullptr);
        withUniforms->setUniformVec4("u_textColor", engine::Vec4(1, 1, 1, 1));
    }
    void TearDown() override {
        GLCallLog::stop();
        if (white) engine::GLStateCache::deleteTexture(white);
        if (other) engine::GLStateCache::deleteTexture(other);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Quads of one colour, all covering the same rectangle (by default
    // none: counting draws needs no fragments).
    std::vector<Quad>& quadsOf(int count, Color4B color = Color4B::WHITE, float x0 = 0, float y0 = 0, float x1 = 0,
                               float y1 = 0) {
        storage.emplace_back(static_cast<std::size_t>(count), makeQuad(x0, y0, x1, y1, color));
        return storage.back();
    }
    QuadCommand* quadCommand(char material, std::vector<Quad>& quads, float z = 0,
                             BlendFactors blend = BlendFactors::DISABLED) {
        commands.emplace_back(std::make_unique<QuadCommand>());
        QuadCommand* command = commands.back().get();
        GLuint texture = material == 'B' ? other : white;
        GLProgramState* state = material == '0' ? withUniforms : plain;
        command->init(z, texture, state, blend, quads.data(), static_cast<ssize_t>(quads.size()), Mat4::IDENTITY);
        return command;
    }

    GLFixture gl{kRendererSize, kRendererSize, GetParam()};
    Renderer renderer;
    GLuint white = 0;
    GLuint other = 0;
    GLProgramState* plain = nullptr;
    GLProgramState* withUniforms = nullptr;
    std::vector<std::vector<Quad>> storage;
    std::vector<std::unique_ptr<QuadCommand>> commands;
};

std::vector<long> drawnIndexCounts() {
    std::vector<long> counts;
    for (const auto& call : GLCallLog::calls()) {
        if (call.name == "glDrawElements") counts.push_back(call.args[1]);
    }
    return counts;
}

}  // namespace

TEST_P(RendererTest, CommandsRunInGlobalZOrderAndSceneOrderWithinZero) {
    std::vector<std::string> order;
    CustomCommand commands[5];
    const struct {
        const char* name;
        float z;
    } added[] = {{"plus1", 1}, {"zeroA", 0}, {"minus1", -1}, {"zeroB", 0}, {"minus5", -5}};
    for (int i = 0; i < 5; ++i) {
        commands[i].init(added[i].z);
        commands[i].func = [&order, name = added[i].name] { order.push_back(name); };
        renderer.addCommand(&commands[i]);
    }
    EXPECT_EQ(renderer.getRenderQueue(0).size(), 5u);
    renderer.render();
    EXPECT_EQ(order, (std::vector<std::string>{"minus5", "minus1", "zeroA", "zeroB", "plus1"}));
    EXPECT_EQ(renderer.getRenderQueue(0).size(), 0u);

    // The next frame starts empty.
    order.clear();
    renderer.render();
    EXPECT_TRUE(order.empty());
}

TEST_P(RendererTest, RunsOfOneMaterialShareADrawCall) {
    // A step is a material ('A', 'B', '0' for a program state with uniform
    // values, 'C' for a custom command) and a quad count.
    struct Step {
        char material;
        int quads;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<long> drawnIndices;  // per draw call
    } cases[] = {
        {"empty", {}, {}},
        {"A A B", {{'A', 1}, {'A', 2}, {'B', 1}}, {18, 6}},
        {"A 0 A", {{'A', 1}, {'0', 1}, {'A', 1}}, {6, 6, 6}},
        {"0 0", {{'0', 1}, {'0', 1}}, {6, 6}},
        {"A custom A", {{'A', 1}, {'C', 0}, {'A', 1}}, {6, 6}},
        {"full buffer", {{'A', kCapacity}}, {6L * kCapacity}},
        {"full buffer then one", {{'A', kCapacity}, {'A', 1}}, {6L * kCapacity, 6}},
        {"almost full then more", {{'A', kCapacity - 2}, {'A', 5}}, {6L * (kCapacity - 2), 30}},
        // Commands larger than the buffer go in buffer-sized parts.
        {"one past the buffer", {{'A', kCapacity + 1}}, {6L * kCapacity, 6}},
        {"two buffers and more", {{'A', 2 * kCapacity + 5}}, {6L * kCapacity, 6L * kCapacity, 30}},
        {"B then past the buffer then A", {{'B', 3}, {'A', kCapacity + 1}, {'A', 2}}, {18, 6L * kCapacity, 18}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        storage.clear();
        CustomCommand custom;
        for (const Step& step : c.steps) {
            if (step.material == 'C') {
                renderer.addCommand(&custom);
            } else {
                renderer.addCommand(quadCommand(step.material, quadsOf(step.quads)));
            }
        }
        GLCallLog::start();
        renderer.render();
        GLCallLog::stop();

        long indices = 0;
        for (long n : c.drawnIndices) indices += n;
        EXPECT_EQ(drawnIndexCounts(), c.drawnIndices);
        EXPECT_EQ(renderer.getDrawnBatches(), static_cast<int>(c.drawnIndices.size()));
        EXPECT_EQ(renderer.getDrawnVertices(), indices);
    }
}

// A root quad command's print is its own whatever came before it: the
// commands of a run that share a texture, blend, program state and tint are
// described by one description of those, so a command that differs from
// the one before in any of them, or a texture whose texels changed since
// the last frame, must sign anew. Each command's digest in a mixed queue is
// held to the digest it gets described alone.
TEST_P(RendererTest, EachCommandsPrintFollowsItsOwnMaterialInARun) {
    const BlendFactors alpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const auto queue = [&](bool untintedFourth) {
        commands.clear();
        storage.clear();
        std::vector<QuadCommand*> queued = {
            quadCommand('A', quadsOf(1, Color4B::WHITE, 0, 0, 8, 8)),
            quadCommand('A', quadsOf(1, Color4B::WHITE, 8, 0, 16, 8)),
            quadCommand('B', quadsOf(1, Color4B::WHITE, 8, 0, 16, 8)),
            quadCommand('B', quadsOf(1, Color4B::WHITE, 8, 0, 16, 8), 0, alpha),
            quadCommand('B', quadsOf(1, Color4B::WHITE, 8, 0, 16, 8), 0, alpha),
            quadCommand('0', quadsOf(1, Color4B::WHITE, 8, 0, 16, 8), 0, alpha),
            quadCommand('A', quadsOf(1, Color4B::WHITE, 8, 0, 16, 8), 0, alpha),
        };
        queued[4]->setUntinted(untintedFourth);
        return queued;
    };
    const auto prints = [&](const std::vector<QuadCommand*>& queued) {
        for (QuadCommand* command : queued) renderer.addCommand(command);
        engine::FrameSignature signature;
        renderer.describe(signature);
        std::vector<std::uint64_t> digests;
        for (const engine::CommandPrint& print : renderer.getCommandPrints()) digests.push_back(print.digest);
        renderer.clean();
        return digests;
    };
    for (bool untinted : {false, true}) {
        SCOPED_TRACE(untinted ? "the fifth untinted" : "all tinted");
        const std::vector<std::uint64_t> together = prints(queue(untinted));
        ASSERT_EQ(together.size(), 7u);
        const std::vector<QuadCommand*> queued = queue(untinted);
        for (std::size_t i = 0; i < queued.size(); ++i) {
            EXPECT_EQ(prints({queued[i]}), std::vector<std::uint64_t>{together[i]}) << "command " << i;
        }
        // The same quads with another texture, blend or tint sign apart.
        EXPECT_NE(together[1], together[2]);
        EXPECT_NE(together[2], together[3]);
        EXPECT_EQ(together[3] != together[4], untinted);
        EXPECT_NE(together[4], together[5]);
        EXPECT_NE(together[5], together[6]);
    }
    // New texels in a texture the run shares: every command of it signs anew.
    const std::vector<std::uint64_t> before = prints(queue(false));
    engine::GLStateCache::bindTexture2D(white);
    const GLubyte texel[4] = {1, 2, 3, 255};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    const std::vector<std::uint64_t> after = prints(queue(false));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i : {0u, 1u, 5u, 6u}) EXPECT_NE(after[i], before[i]) << "command " << i;
    for (std::size_t i : {2u, 3u, 4u}) EXPECT_EQ(after[i], before[i]) << "command " << i;
}

// A draw of untinted quads only (a texel times full white) goes with the
// program that samples the texel alone; one tinted quad keeps the run on its
// material's program, in the same draw. The material's program comes back
// for a run that continues past a full buffer.
TEST_P(RendererTest, DrawsOfUntintedQuadsOnlyLeaveTheColourProductOut) {
    const GLuint plainProgram = plain->getGLProgram()->getProgram();
    engine::GLProgramCache* programs = engine::GLProgramCache::getInstance();
    const GLuint texelOnly = programs->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE)->getProgram();
    struct Step {
        int quads;
        bool untinted;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<GLuint> programPerDraw;
    } cases[] = {
        {"untinted", {{1, true}, {2, true}}, {texelOnly}},
        {"one tinted among them", {{1, true}, {1, false}, {1, true}}, {plainProgram}},
        {"untinted past the buffer, then tinted", {{kCapacity, true}, {1, false}}, {texelOnly, plainProgram}},
        {"tinted past the buffer, then untinted", {{kCapacity, false}, {1, true}}, {plainProgram, texelOnly}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        storage.clear();
        for (const Step& step : c.steps) {
            QuadCommand* command = quadCommand('A', quadsOf(step.quads));
            command->setUntinted(step.untinted);
            renderer.addCommand(command);
        }
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        GLCallLog::start();
        renderer.render();
        GLCallLog::stop();

        std::vector<GLuint> programPerDraw;
        for (const auto& call : GLCallLog::calls()) {
            if (call.name == "glUseProgram") current = static_cast<GLint>(call.args[0]);
            if (call.name == "glDrawElements") programPerDraw.push_back(static_cast<GLuint>(current));
        }
        EXPECT_EQ(programPerDraw, c.programPerDraw) << GLCallLog::describe();
    }
}

// Each buffer-full of quads goes to GL in one call that carries it: an
// empty store filled through a mapping has the driver clear the store first
// and copy the quads a second time, every frame.
TEST_P(RendererTest, EachBufferOfQuadsIsUploadedInOneCallWithItsData) {
    const struct {
        const char* name;
        std::vector<int> commandQuads;
        std::vector<long> uploadedQuads;
    } cases[] = {
        {"two materials", {1, 2, 1}, {4}},
        {"one past the buffer", {kCapacity + 1}, {kCapacity, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        storage.clear();
        char material = 'A';
        for (int quads : c.commandQuads) {
            renderer.addCommand(quadCommand(material, quadsOf(quads)));
            material = material == 'A' ? 'B' : 'A';
        }
        GLCallLog::start();
        renderer.render();
        GLCallLog::stop();

        std::vector<long> uploaded;
        for (const auto& call : GLCallLog::calls()) {
            if (call.name == "glBufferSubData") ADD_FAILURE() << GLCallLog::describe();
            if (call.name != "glBufferData" || call.args[0] != GL_ARRAY_BUFFER) continue;
            EXPECT_EQ(call.args[2], 1L) << "uploaded without its data: " << GLCallLog::describe();
            uploaded.push_back(call.args[1] / static_cast<long>(sizeof(Quad)));
        }
        EXPECT_EQ(uploaded, c.uploadedQuads);
    }
}

namespace {

// What a batch command needs of a texture atlas: its texture's name, a
// call that draws its quads and one that describes them.
struct FakeTexture {
    GLuint name;
    GLuint getName() const { return name; }
};
struct FakeAtlas {
    FakeTexture texture;
    std::vector<std::string>* order;
    const FakeTexture* getTexture() const { return &texture; }
    void drawQuads() { order->push_back("atlas"); }
    void describe(engine::FrameSignature&) const {}
    engine::Quad* getQuads() { return nullptr; }
    ssize_t getTotalQuads() const { return 0; }
};

}  // namespace

// Batch and mesh commands draw in their place: the quads before them are
// drawn first, and consecutive meshes of one material share their set-up.
TEST_P(RendererTest, BatchAndMeshCommandsEndTheQuadRun) {
    std::vector<std::string> order;
    FakeAtlas atlas{{other}, &order};
    engine::BatchCommand batch;
    batch.init(0, engine::GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor"),
               BlendFactors::PREMULTIPLIED_ALPHA, &atlas, Mat4::IDENTITY);
    EXPECT_EQ(batch.getTexture(), other);

    // One triangle in a buffer of its own, drawn by the 3D colour program.
    const GLfloat triangle[9] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
    const GLushort indices[3] = {0, 1, 2};
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLProgramState* meshState = GLProgramState::getOrCreateWithGLProgramName("Shader3DPosition");
    ASSERT_NE(meshState, nullptr);
    meshState->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    auto mesh = [&] {
        auto command = std::make_unique<engine::MeshCommand>();
        command->init(0, white, meshState, BlendFactors::DISABLED, buffers[0], buffers[1], GL_TRIANGLES,
                      GL_UNSIGNED_SHORT, 3, Mat4::IDENTITY);
        command->setCullFaceEnabled(true);
        return command;
    };
    auto firstMesh = mesh();
    auto secondMesh = mesh();
    auto lastMesh = mesh();
    EXPECT_NE(firstMesh->getMaterialId(), 0u);
    EXPECT_EQ(firstMesh->getMaterialId(), secondMesh->getMaterialId());

    CustomCommand marker;
    marker.func = [&order] { order.push_back("custom"); };
    std::vector<Quad>& quads = quadsOf(2);
    renderer.addCommand(quadCommand('A', quads));
    renderer.addCommand(&batch);
    renderer.addCommand(quadCommand('A', quads));
    renderer.addCommand(firstMesh.get());
    renderer.addCommand(secondMesh.get());
    renderer.addCommand(quadCommand('A', quads));
    renderer.addCommand(lastMesh.get());
    renderer.addCommand(&marker);

    GLCallLog::start();
    renderer.render();
    GLCallLog::stop();
    EXPECT_EQ(order, (std::vector<std::string>{"atlas", "custom"}));
    // Quads, quads, two meshes, quads, one mesh.
    EXPECT_EQ(drawnIndexCounts(), (std::vector<long>{12, 12, 3, 3, 12, 3}));
    // Two mesh runs: each is set up and torn down once.
    int cullOn = 0, cullOff = 0;
    for (const auto& call : GLCallLog::calls()) {
        cullOn += call.name == "glEnable" && call.args[0] == GL_CULL_FACE;
        cullOff += call.name == "glDisable" && call.args[0] == GL_CULL_FACE;
    }
    EXPECT_EQ(cullOn, 2);
    EXPECT_EQ(cullOff, 2);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    firstMesh.reset();
    secondMesh.reset();
    lastMesh.reset();
    glDeleteBuffers(2, buffers);
}

TEST_P(RendererTest, AnEmptyFrameMakesNoGLCall) {
    renderer.addCommand(quadCommand('A', quadsOf(1)));
    renderer.render();
    ASSERT_EQ(renderer.getDrawnBatches(), 1);

    GLCallLog::start();
    renderer.render();
    GLCallLog::stop();
    EXPECT_TRUE(GLCallLog::calls().empty()) << GLCallLog::describe();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(renderer.getDrawnVertices(), 0);
}

TEST_P(RendererTest, FrameReadsBackInZOrderWithQuadsInWorldSpace) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Added in an order that differs from the drawing order.
    QuadCommand* top = quadCommand('A', quadsOf(1, Color4B::BLUE, -0.25f, -0.25f, 0.25f, 0.25f), 1);
    QuadCommand* left = quadCommand('A', quadsOf(1, Color4B::RED, -1, -1, 0, 0.5f));
    QuadCommand* right = quadCommand('A', quadsOf(1, Color4B::GREEN, 0, -1, 1, 0.5f));
    QuadCommand* under = quadCommand('A', quadsOf(1, Color4B::YELLOW, -1, -1, 1, 1), -1);
    // Local coordinates, moved to the upper-left corner by the model-view.
    std::vector<Quad>& local = quadsOf(1, Color4B::MAGENTA, 0, 0, 0.25f, 0.25f);
    Mat4 moved;
    Mat4::createTranslation(-1, 0.75f, 0, &moved);
    commands.emplace_back(std::make_unique<QuadCommand>());
    QuadCommand* corner = commands.back().get();
    corner->init(0, white, plain, BlendFactors::DISABLED, local.data(), 1, moved);

    for (QuadCommand* command : {top, left, right, under, corner}) renderer.addCommand(command);
    renderer.render();
    // One material: one call, its quads in the buffer in drawing order.
    EXPECT_EQ(renderer.getDrawnBatches(), 1);

    const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kRendererSize, kRendererSize);
    testing_support::writePng(std::string("renderer_frame_") + (hideVAO() ? "without_vao" : "with_vao") + ".png",
                              pixels);
    const struct {
        int x, y;  // from the top-left
        std::uint32_t rgba;
    } expected[] = {
        {4, 4, 0xFF00FFFF},    // magenta corner
        {40, 4, 0xFFFF00FF},   // yellow beneath, uncovered
        {8, 40, 0xFF0000FF},   // red
        {56, 40, 0x00FF00FF},  // green
        {32, 32, 0x0000FFFF},  // blue on top of both
        {28, 36, 0x0000FFFF},
    };
    for (const auto& e : expected) {
        EXPECT_TRUE(render_test::near(pixels.at(e.x, e.y), e.rgba))
            << e.x << "," << e.y << ": " << render_test::hex(pixels.at(e.x, e.y));
    }
}

// Every part of a command larger than the buffer reaches the screen, and
// nothing is written past the buffer.
TEST_P(RendererTest, OversizedCommandDrawsItsLastQuad) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<Quad>& quads = quadsOf(kCapacity + 1, Color4B::WHITE, 0, 0, 0, 0);  // degenerate
    quads.front() = makeQuad(-1, -1, 0, 0, Color4B::RED);
    quads.back() = makeQuad(0, 0, 1, 1, Color4B::GREEN);
    renderer.addCommand(quadCommand('A', quads));
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 2);

    const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kRendererSize, kRendererSize);
    EXPECT_TRUE(render_test::near(pixels.at(16, 48), 0xFF0000FF)) << render_test::hex(pixels.at(16, 48));
    EXPECT_TRUE(render_test::near(pixels.at(48, 16), 0x00FF00FF)) << render_test::hex(pixels.at(48, 16));
}

// Sixteen-bit indices reach 16,384 quads: that many go in one draw, the
// last of them (vertices 65,532 to 65,535) drawn where it belongs.
TEST_P(RendererTest, AsManyQuadsAsSixteenBitIndicesReachGoInOneDraw) {
    const struct {
        int quads;
        int draws;
    } cases[] = {{16384, 1}, {16385, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quads);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        storage.clear();
        std::vector<Quad>& quads = quadsOf(c.quads, Color4B::WHITE, 0, 0, 0, 0);  // degenerate
        quads.front() = makeQuad(-1, -1, 0, 0, Color4B::RED);
        quads[16383] = makeQuad(0, 0, 1, 1, Color4B::GREEN);
        renderer.addCommand(quadCommand('A', quads));
        renderer.render();
        EXPECT_EQ(renderer.getDrawnBatches(), c.draws);
        const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kRendererSize, kRendererSize);
        EXPECT_TRUE(render_test::near(pixels.at(16, 48), 0xFF0000FF)) << render_test::hex(pixels.at(16, 48));
        EXPECT_TRUE(render_test::near(pixels.at(48, 16), 0x00FF00FF)) << render_test::hex(pixels.at(48, 16));
    }
}

namespace {

// Whether blending was on for each draw call in the log, starting from the
// state GL was in when the log started.
std::vector<bool> blendingPerDraw(bool blendingAtStart) {
    std::vector<bool> perDraw;
    bool on = blendingAtStart;
    for (const auto& call : GLCallLog::calls()) {
        if ((call.name == "glEnable" || call.name == "glDisable") && call.args[0] == GL_BLEND) {
            on = call.name == "glEnable";
        } else if (call.name == "glDrawElements") {
            perDraw.push_back(on);
        }
    }
    return perDraw;
}

}  // namespace

// A draw whose every command paints opaquely goes with blending off; one
// that mixes opaque and blended commands, or has none opaque, blends. Draws
// are split exactly as before, a run continued from a full buffer included,
// and the frame reads back the same as when every command blends.
TEST_P(RendererTest, OpaqueDrawsGoWithoutBlending) {
    // A step is a material ('A' or 'B'), whether it paints opaquely, and
    // a quad count; each step paints its own strip of the window.
    struct Step {
        char material;
        bool opaque;
        int quads;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> blendedDraws;
    } cases[] = {
        {"opaque run", {{'A', true, 1}, {'A', true, 2}}, {false}},
        {"mixed run", {{'A', true, 1}, {'A', false, 1}, {'A', true, 1}}, {true}},
        {"opaque then blended material", {{'A', true, 1}, {'B', false, 1}, {'A', true, 1}}, {false, true, false}},
        {"opaque past the buffer, then blended", {{'A', true, kCapacity + 1}, {'A', false, 1}}, {false, true}},
        // The continuation sets no material: the blend must still follow
        // the commands of each draw.
        {"blended fills the buffer, opaque goes on", {{'A', false, kCapacity}, {'A', true, 2}}, {true, false}},
        {"opaque past the buffer after blended", {{'A', false, 2}, {'A', true, kCapacity}}, {true, false}},
    };

    const BlendFactors blend = BlendFactors::PREMULTIPLIED_ALPHA;
    // Half-transparent green, premultiplied: over blue it shows only if
    // blended.
    const Color4B halfGreen(0, 128, 0, 128);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::Pixels frames[2];
        for (int judged = 0; judged < 2; ++judged) {
            commands.clear();
            storage.clear();
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            const float width = 2.0f / static_cast<float>(c.steps.size());
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const Step& step = c.steps[i];
                // Only the first quad of a step has an area; its colour is
                // opaque exactly when the step is.
                std::vector<Quad>& quads = quadsOf(step.quads);
                const float x0 = -1 + width * static_cast<float>(i);
                quads.front() = makeQuad(x0, -1, x0 + width, 1, step.opaque ? Color4B::RED : halfGreen);
                QuadCommand* command = quadCommand(step.material, quads, 0, blend);
                // The first frame has every command taken as blended: what
                // was drawn before opaque draws went without blending.
                command->setOpaque(judged == 1 && step.opaque);
                renderer.addCommand(command);
            }
            const bool blendingAtStart = glIsEnabled(GL_BLEND) == GL_TRUE;
            GLCallLog::start();
            renderer.render();
            GLCallLog::stop();
            EXPECT_EQ(renderer.getDrawnBatches(), static_cast<int>(c.blendedDraws.size()));
            if (judged == 1) {
                EXPECT_EQ(blendingPerDraw(blendingAtStart), c.blendedDraws) << GLCallLog::describe();
            }
            frames[judged] = testing_support::readPixels(0, 0, kRendererSize, kRendererSize);
        }
        EXPECT_TRUE(frames[0].rgba == frames[1].rgba);
        // Each strip, sampled in its middle.
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const int x =
                static_cast<int>((static_cast<float>(i) + 0.5f) * kRendererSize / static_cast<float>(c.steps.size()));
            const std::uint32_t expected = c.steps[i].opaque ? 0xFF0000FF : 0x008080FF;
            EXPECT_TRUE(render_test::near(frames[1].at(x, kRendererSize / 2), expected))
                << i << ": " << render_test::hex(frames[1].at(x, kRendererSize / 2));
        }
    }
}

TEST_P(RendererTest, RenderingBeforeTheGLViewDropsTheFrame) {
    Renderer fresh;
    bool ran = false;
    CustomCommand command;
    command.func = [&ran] { ran = true; };
    fresh.addCommand(&command);
    GLCallLog::start();
    fresh.render();
    GLCallLog::stop();
    EXPECT_FALSE(ran);
    EXPECT_EQ(fresh.getRenderQueue(0).size(), 0u);
    EXPECT_TRUE(GLCallLog::calls().empty());
}

INSTANTIATE_TEST_SUITE_P(VertexArrays, RendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithoutVAO" : "WithVAO";
                         });

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/MeshCommand.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/PngWriter.h"

using engine::Color4B;
using engine::Director;
using engine::Mat4;
using engine::Node;
using engine::Renderer;
using engine::Size;
using engine::Vec2;

namespace {

constexpr int kSceneWidth = 128;
constexpr int kSceneHeight = 96;

// A rectangle of its content size in one colour, drawn the way sprites draw:
// one quad command with the node's transform.
class ColorQuadNode : public Node {
public:
    static ColorQuadNode* create(const Vec2& position, const Size& size, Color4B color, GLuint texture) {
        auto* node = new ColorQuadNode();
        node->_color = color;
        node->_texture = texture;
        node->setPosition(position);
        node->setContentSize(size);
        node->setGLProgramState(engine::GLProgramState::getOrCreateWithGLProgramName(
            engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t) override {
        const Size& size = getContentSize();
        _quad = render_test::makeQuad(0, 0, size.width, size.height, _color);
        _command.init(getGlobalZOrder(), _texture, getGLProgramState(), engine::BlendFactors::DISABLED, &_quad, 1,
                      transform);
        renderer->addCommand(&_command);
    }

private:
    Color4B _color;
    GLuint _texture = 0;
    engine::Quad _quad{};
    engine::QuadCommand _command;
};

// A rectangle of its content size at depth z (in points; larger is nearer),
// drawn by a mesh command with the depth test and depth writes on.
class DepthQuadNode : public Node {
public:
    static DepthQuadNode* create(const Size& size, float z, const engine::Vec4& color) {
        auto* node = new DepthQuadNode();
        node->setContentSize(size);
        node->_color = color;
        const GLfloat corners[12] = {0, 0, z, size.width, 0, z, size.width, size.height, z, 0, size.height, z};
        const GLushort indices[6] = {0, 1, 2, 0, 2, 3};
        glGenBuffers(2, node->_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, node->_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, node->_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        node->autorelease();
        return node;
    }
    ~DepthQuadNode() override { glDeleteBuffers(2, _buffers); }

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t) override {
        // A program state of its own: the mesh sets its colour uniform.
        if (_state == nullptr) {
            _state = engine::GLProgramState::create(
                engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_3D_POSITION));
            _state->retain();
            _state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        _command.init(getGlobalZOrder(), 0, _state, engine::BlendFactors::DISABLED, _buffers[0], _buffers[1],
                      GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, transform);
        _command.setDisplayColor(_color);
        _command.setDepthTestEnabled(true);
        _command.setDepthWriteEnabled(true);
        renderer->addCommand(&_command);
    }
    void cleanup() override {
        if (_state != nullptr) _state->release();
        _state = nullptr;
        Node::cleanup();
    }

private:
    GLuint _buffers[2] = {0, 0};
    engine::Vec4 _color;
    engine::GLProgramState* _state = nullptr;
    engine::MeshCommand _command;
};

// Draws its children as one unit in a render queue of their own, at its own
// global z-order.
class GroupNode : public Node {
public:
    static GroupNode* create() {
        auto* node = new GroupNode();
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override {
        _group.init(getGlobalZOrder());
        renderer->addCommand(&_group);
        renderer->pushGroup(_group.getRenderQueueId());
        Node::visit(renderer, parentTransform, parentFlags);
        renderer->popGroup();
    }

private:
    engine::GroupCommand _group;
};

// The director with a headless view of kSceneWidth x kSceneHeight points and the 2D
// projection, so that points are pixels.
class DirectorWithView {
protected:
    void open(bool hideVAO) {
        engine::Configuration::setShareableVAOHidden(hideVAO);
        director = Director::getInstance();
        // Trust nothing from an earlier context. This also resets the
        // director's matrix stacks, so it comes before the projection.
        engine::GLStateCache::invalidate();
        engine::GLView* view = engine::GLView::createHeadless(kSceneWidth, kSceneHeight);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        director->setProjection(Director::PROJECTION_2D);
        // What a drawn frame does is tested here: every frame draws.
        director->setSkipsUnchangedFrames(false);
        engine::GLStateCache::bindTexture2D(0);
        white = render_test::makeSolidTexture(Color4B::WHITE);
    }
    void close() {
        if (white) engine::GLStateCache::deleteTexture(white);
        director->end();
        stepper.tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        engine::Configuration::setShareableVAOHidden(false);
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    GLuint white = 0;
};

// Both ways of feeding the quad buffer: with and without a vertex array
// object.
class SceneRenderTest : public ::testing::TestWithParam<bool>, protected DirectorWithView {
protected:
    void SetUp() override {
        open(GetParam());
        ASSERT_EQ(director->getRenderer()->usesVAO(),
                  !GetParam() && engine::Configuration::getInstance()->supportsShareableVAO());
    }
    void TearDown() override { close(); }
};

class VisibilityTest : public ::testing::Test, protected DirectorWithView {
protected:
    void SetUp() override { open(false); }
    void TearDown() override { close(); }
};

class FrameClearTest : public ::testing::Test, protected DirectorWithView {
protected:
    void SetUp() override { open(false); }
    void TearDown() override { close(); }

    // The masks of the clears one frame makes.
    std::vector<long> clearsOfOneFrame() {
        testing_support::GLCallLog::start();
        stepper.step();
        testing_support::GLCallLog::stop();
        std::vector<long> masks;
        for (const testing_support::GLCall& call : testing_support::GLCallLog::calls()) {
            if (call.name == "glClear") masks.push_back(call.args.at(0));
        }
        return masks;
    }
    std::uint32_t centre() {
        return testing_support::readPixels(0, 0, kSceneWidth, kSceneHeight).at(kSceneWidth / 2, kSceneHeight / 2);
    }

    static constexpr long kColour = GL_COLOR_BUFFER_BIT;
    static constexpr long kAll = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
};

class CornerFillTest : public ::testing::Test, protected DirectorWithView {
protected:
    void SetUp() override { open(false); }
    void TearDown() override { close(); }
};

}  // namespace

// Off screen, ordinary frames can fill only a corner of the surface while
// everything else stays that of the whole frame; a frame to be read is drawn
// again over the whole frame, with no time passing.
TEST_F(CornerFillTest, OrdinaryFramesLeaveTheWholeFrameAndARedrawFillsIt) {
    engine::platform::GLSurface* surface = engine::GLView::from(director->getOpenGLView())->getSurface();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(ColorQuadNode::create(Vec2(0, 0), Size(kSceneWidth, kSceneHeight), Color4B::RED, white));
    auto* green = ColorQuadNode::create(Vec2(0, 0), Size(kSceneWidth, kSceneHeight), Color4B::GREEN, white);
    green->setVisible(false);
    scene->addChild(green);
    int updates = 0;
    director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, this, 0, false);
    director->runWithScene(scene);
    stepper.step(2);
    const auto centre = [] { return testing_support::readPixels(kSceneWidth / 2, kSceneHeight / 2, 1, 1).at(0, 0); };
    EXPECT_TRUE(render_test::near(centre(), 0xFF0000FF)) << render_test::hex(centre());

    ASSERT_TRUE(surface->setFillsWholeFrame(false));
    EXPECT_FALSE(surface->fillsWholeFrame());
    green->setVisible(true);
    stepper.step();
    // The frame was drawn as a whole one would be...
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), Size(kSceneWidth, kSceneHeight));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);
    // ...but filled only the corner: the whole frame still shows red.
    ASSERT_TRUE(surface->setFillsWholeFrame(true));
    EXPECT_TRUE(render_test::near(centre(), 0xFF0000FF)) << render_test::hex(centre());

    const std::uint32_t frames = director->getTotalFrames();
    const int updatesBefore = updates;
    director->redrawScene();
    EXPECT_TRUE(render_test::near(centre(), 0x00FF00FF)) << render_test::hex(centre());
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(updates, updatesBefore);
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_P(SceneRenderTest, TheDirectorsFrameDrawsTheSceneInGlobalZOrder) {
    engine::Scene* scene = engine::Scene::create();
    // Black background from the director's clear colour.
    auto* red = ColorQuadNode::create(Vec2(10, 10), Size(40, 40), Color4B::RED, white);
    auto* green = ColorQuadNode::create(Vec2(30, 30), Size(40, 40), Color4B::GREEN, white);
    green->setGlobalZOrder(-1);  // later in the scene, drawn first
    auto* parent = Node::create();
    parent->setPosition(80, 10);
    auto* yellow = ColorQuadNode::create(Vec2(5, 5), Size(20, 20), Color4B::YELLOW, white);
    parent->addChild(yellow);
    auto* group = GroupNode::create();
    group->setGlobalZOrder(1);
    group->addChild(ColorQuadNode::create(Vec2(40, 40), Size(20, 20), Color4B::MAGENTA, white));
    scene->addChild(red);
    scene->addChild(green);
    scene->addChild(parent);
    scene->addChild(group);

    director->runWithScene(scene);
    stepper.step(2);  // the first tick after starting draws nothing

    // Green, red and yellow in one run; the group's magenta on its own.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 24);

    const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kSceneWidth, kSceneHeight);
    EXPECT_TRUE(testing_support::writePng(
        std::string("scene_frame_") + (GetParam() ? "without_vao" : "with_vao") + ".png", pixels));
    // Points are GL coordinates from the lower-left; the pixels count rows
    // from the top.
    const struct {
        int x, y;
        std::uint32_t rgba;
    } expected[] = {
        {5, 5, 0x000000FF},    // background
        {20, 20, 0xFF0000FF},  // red alone
        {35, 35, 0xFF0000FF},  // red over green, which is later in the scene
        {65, 65, 0x00FF00FF},  // green alone
        {90, 20, 0xFFFF00FF},  // yellow, placed by its parent
        {50, 50, 0xFF00FFFF},  // the group's magenta over everything
        {78, 20, 0x000000FF},  // between the parent's origin and the child
    };
    for (const auto& e : expected) {
        const std::uint32_t actual = pixels.at(e.x, kSceneHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba)) << e.x << "," << e.y << ": " << render_test::hex(actual);
    }

    // The next frame is drawn from fresh queues with the same result.
    stepper.step();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
}

TEST_F(VisibilityTest, AgainstTheWindow) {
    Renderer* renderer = director->getRenderer();
    const struct {
        const char* name;
        float x, y, scale;
        Size size;
        bool visible;
    } cases[] = {
        {"inside", 10, 10, 1, Size(20, 20), true},
        {"left of the window", -50, 10, 1, Size(40, 40), false},
        {"overlapping the left edge by half a point", -39.5f, 10, 1, Size(40, 40), true},
        {"touching the left edge", -40, 10, 1, Size(40, 40), false},
        {"touching the right edge", kSceneWidth, 10, 1, Size(10, 10), false},
        {"overlapping the right edge", kSceneWidth - 0.5f, 10, 1, Size(10, 10), true},
        {"above the window", 10, kSceneHeight, 1, Size(10, 10), false},
        {"below the window", 10, -11, 1, Size(10, 10), false},
        {"larger than the window", -100, -100, 1, Size(400, 400), true},
        {"scaled out of sight", -25, 10, 2, Size(10, 10), false},
        {"scaled into sight", -15, 10, 2, Size(10, 10), true},
    };
    for (const auto& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.x, c.y, 0, &transform);
        transform.scale(c.scale, c.scale, 1);
        EXPECT_EQ(renderer->checkVisibility(transform, c.size), c.visible) << c.name;
    }
}

// Frames of sprites clear the colour alone; a frame after one that drew with
// the depth test clears depth and stencil too, so that a far mesh drawn then
// is not hidden by the depth a nearer one left, whether frames of sprites
// came in between or not.
TEST_F(FrameClearTest, DepthIsClearedOnlyAfterAFrameThatTestedIt) {
    auto* scene = engine::Scene::create();
    director->runWithScene(scene);
    stepper.step(2);  // the first frames know nothing of the buffers
    scene->addChild(ColorQuadNode::create(Vec2(0, 0), Size(8, 8), Color4B::WHITE, white));
    EXPECT_EQ(clearsOfOneFrame(), std::vector<long>{kColour});

    const Size whole(kSceneWidth, kSceneHeight);
    const engine::Vec4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    Node* nearRed = DepthQuadNode::create(whole, 100, red);
    scene->addChild(nearRed);
    EXPECT_EQ(clearsOfOneFrame(), std::vector<long>{kColour});
    EXPECT_EQ(centre(), 0xFF0000FFu);

    // Straight after: the near quad's depth is gone before the far one draws.
    scene->removeChild(nearRed);
    Node* farGreen = DepthQuadNode::create(whole, -100, green);
    scene->addChild(farGreen);
    EXPECT_EQ(clearsOfOneFrame(), std::vector<long>{kAll});
    EXPECT_EQ(centre(), 0x00FF00FFu);

    // Sprites alone: one full clear for what the far quad left, then colour.
    scene->removeChild(farGreen);
    EXPECT_EQ(clearsOfOneFrame(), std::vector<long>{kAll});
    EXPECT_EQ(clearsOfOneFrame(), std::vector<long>{kColour});
    EXPECT_EQ(centre(), 0x000000FFu);

    // A far quad after frames of sprites alone still finds the depth cleared.
    scene->addChild(DepthQuadNode::create(whole, -200, blue));
    EXPECT_EQ(clearsOfOneFrame(), std::vector<long>{kColour});
    EXPECT_EQ(centre(), 0x0000FFFFu);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
}

INSTANTIATE_TEST_SUITE_P(VertexArrays, SceneRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithoutVAO" : "WithVAO";
                         });

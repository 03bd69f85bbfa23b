// Draw nodes: the triangles a polygon appends, buffer growth, uploads, a
// drawn frame read back; and the immediate filled primitives.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/DrawNode.h"
#include "engine/sprites/PrimitiveDrawing.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using testing_support::GLCallLog;

namespace {

constexpr int kDrawWidth = 96;
constexpr int kDrawHeight = 64;

// Counter-clockwise from the lower-left corner. The expected triangles below depend on this order:
// the fill fan starts at the first point and the first edge runs along the bottom.
const Vec2 kSquare[4] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
const Color4F kFill(1, 0, 0, 1);
const Color4F kBorder(0, 0, 1, 1);

// Reaches the vertex count, to start growth from a given fill.
class DrawNodeProbe : public DrawNode {
public:
    // Uses EXPECT rather than ASSERT because a fatal assertion needs a function that returns void.
    // The node belongs to the autorelease pool, so a test that never adds it to a scene has
    // nothing to free.
    static DrawNodeProbe* create() {
        auto* node = new DrawNodeProbe();
        EXPECT_TRUE(node->init());
        node->autorelease();
        return node;
    }
    // Changes the count alone and writes no vertices, so a node altered this way is fit for
    // capacity checks but not for drawing.
    void setBufferCount(int count) { _bufferCount = count; }
};

class DrawNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kDrawWidth, kDrawHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        // The upload test starts the log and leaves stopping it to this line, so recording does
        // not run on into the next test.
        GLCallLog::stop();
        // The end only takes effect in the tick that follows, so the tick has to come before the
        // pool is cleared.
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after starting draws nothing
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

struct Triangle {
    Vec2 a, b, c;
};

// Reads three vertices from v, so the caller must know that the buffer reaches that far. Corners
// are compared in order: the same triangle started from another corner fails.
void expectTriangle(const ShapeVertex* v, const Triangle& t, const Color4B& color, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(v[0].position, t.a);
    EXPECT_EQ(v[1].position, t.b);
    EXPECT_EQ(v[2].position, t.c);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].color, color);
}

}  // namespace

TEST_F(DrawNodeTest, SquareAppendsAFanAndABandPerEdge) {
    const Color4B fill(kFill);
    const Color4B border(kBorder);
    // Without a visible border (width 0, or a border colour with alpha 0 whatever its width) the
    // fill grows by 0.5 on each side and the edge bands take the fill colour. With a visible one
    // the fill keeps its size and each band reaches the full width to both sides of the edge: for
    // width 2 the bottom band runs from y = -2 to y = 2, and its outer corners lie at x = -2 and x
    // = 12.
    const struct {
        const char* name;
        float width;
        Color4F borderColor;
        Triangle firstFill, firstEdge, secondEdge;
        Color4B edgeColor;
    } cases[] = {
        {"no border",
         0,
         kBorder,
         {{-0.5f, -0.5f}, {10.5f, -0.5f}, {10.5f, 10.5f}},
         {{-0.5f, -0.5f}, {10.5f, -0.5f}, {9.5f, 0.5f}},
         {{-0.5f, -0.5f}, {0.5f, 0.5f}, {9.5f, 0.5f}},
         fill},
        {"clear border",
         5,
         Color4F(0, 0, 1, 0),
         {{-0.5f, -0.5f}, {10.5f, -0.5f}, {10.5f, 10.5f}},
         {{-0.5f, -0.5f}, {10.5f, -0.5f}, {9.5f, 0.5f}},
         {{-0.5f, -0.5f}, {0.5f, 0.5f}, {9.5f, 0.5f}},
         fill},
        {"outlined",
         2,
         kBorder,
         {{0, 0}, {10, 0}, {10, 10}},
         {{-2, -2}, {12, -2}, {8, 2}},
         {{-2, -2}, {2, 2}, {8, 2}},
         border},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = DrawNode::create();
        node->drawPolygon(kSquare, 4, kFill, c.width, c.borderColor);
        // Fatal, since the reads below go up to vertex 11 and would otherwise run past what was
        // appended. Four points give (4 - 2) * 3 = 6 fill vertices and 4 * 6 = 24 edge vertices.
        ASSERT_EQ(node->getBufferCount(), 30);  // 2 fill and 8 edge triangles
        const ShapeVertex* v = node->getBuffer();
        expectTriangle(v, c.firstFill, fill, "fill");
        // The edges follow the 6 fill vertices, and each edge takes two triangles, at offsets 6
        // and 9 for the first.
        expectTriangle(v + 6, c.firstEdge, c.edgeColor, "edge a");
        expectTriangle(v + 9, c.secondEdge, c.edgeColor, "edge b");
        EXPECT_TRUE(node->isDirty());
    }

    // The edge's texture coordinates carry its outward normal (0, 1).
    DrawNode* outlined = DrawNode::create();
    outlined->drawPolygon(kSquare, 4, kFill, 2, kBorder);
    const ShapeVertex* edge = outlined->getBuffer() + 6;
    // Vertex 0 is the outer corner (-2, -2) and vertex 2 the inner corner (8, 2), so the
    // coordinate changes sign across the band.
    EXPECT_EQ(edge[0].texCoord.v, -1.0f);
    EXPECT_EQ(edge[2].texCoord.v, 1.0f);
}

TEST_F(DrawNodeTest, TooFewVerticesDrawNothing) {
    render_test::LogRecorder logs;
    DrawNode* node = DrawNode::create();
    // One point, a count of zero and a null array with a valid count are each refused before
    // anything is appended.
    const Vec2 one[1] = {Vec2(5, 5)};
    node->drawPolygon(one, 1, kFill, 0, kBorder);
    node->drawPolygon(kSquare, 0, kFill, 0, kBorder);
    node->drawPolygon(nullptr, 4, kFill, 0, kBorder);
    EXPECT_EQ(node->getBufferCount(), 0);
    EXPECT_TRUE(logs.contains("too few"));

    // Two vertices make a segment: two bands, no fill.
    node->drawPolygon(kSquare, 2, kFill, 1, kBorder);
    // The segment is walked there and back as two edges of 6 vertices each, and a fan over two
    // points has no triangle.
    EXPECT_EQ(node->getBufferCount(), 12);
}

TEST_F(DrawNodeTest, BufferGrowsByAtLeastDoublingAndRefusesTheImpossible) {
    DrawNodeProbe* fresh = DrawNodeProbe::create();
    EXPECT_EQ(fresh->getBufferCapacity(), 512);
    // Capacity grows by the larger of itself and the request: 512 + 600 = 1112 here, and 512 + 512
    // = 1024 below, where only 100 more are asked for.
    EXPECT_TRUE(fresh->ensureCapacity(600));
    EXPECT_EQ(fresh->getBufferCapacity(), 1112);

    DrawNodeProbe* filled = DrawNodeProbe::create();
    // 500 used and 100 more make 600, past the 512 available. An empty node would have had room
    // for the 100 and not grown.
    filled->setBufferCount(500);
    EXPECT_TRUE(filled->ensureCapacity(100));
    EXPECT_EQ(filled->getBufferCapacity(), 1024);

    render_test::LogRecorder logs;
    const ShapeVertex* before = filled->getBuffer();
    // Added to the 500 in use, this request exceeds the range of int. A refusal must leave both
    // the capacity and the buffer pointer as they were.
    EXPECT_FALSE(filled->ensureCapacity(INT_MAX));
    EXPECT_FALSE(filled->ensureCapacity(-1));
    EXPECT_EQ(filled->getBufferCapacity(), 1024);
    EXPECT_EQ(filled->getBuffer(), before);
    EXPECT_TRUE(logs.contains("would not fit"));

    // Many polygons grow the buffer past its start.
    DrawNode* node = DrawNode::create();
    // Each square takes 30 vertices, so 17 of them (510) fit in 512 and the 18th makes the buffer
    // double once.
    for (int i = 0; i < 20; ++i) node->drawPolygon(kSquare, 4, kFill, 1, kBorder);
    EXPECT_EQ(node->getBufferCount(), 600);
    EXPECT_EQ(node->getBufferCapacity(), 1024);
}

TEST_F(DrawNodeTest, DrawsShapesReadBackAndUploadsOnlyAfterAChange) {
    DrawNode* node = DrawNode::create();
    const Vec2 left[4] = {Vec2(8, 8), Vec2(40, 8), Vec2(40, 40), Vec2(8, 40)};
    node->drawPolygon(left, 4, Color4F(1, 0, 0, 1), 0, kBorder);
    const Vec2 right[3] = {Vec2(56, 8), Vec2(88, 8), Vec2(72, 56)};
    node->drawPolygon(right, 3, Color4F(0, 1, 0, 1), 3, Color4F(0, 0, 1, 1));
    show(node);
    EXPECT_FALSE(node->isDirty());
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // The square gives 30 vertices; the triangle gives 3 for its fill and 3 * 6 = 18 for its
    // edges. Both shapes share one buffer and go out in a single batch.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 30 + 21);

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kDrawWidth, kDrawHeight);
    testing_support::writePng("draw_node_frame.png", frame);
    // The outline point lies on the triangle's bottom edge at y = 8, where a border of width 3
    // covers 5 to 11. The last point lies in the gap between the two shapes.
    const struct {
        int x, y;  // from the bottom
        std::uint32_t rgba;
    } expected[] = {
        {24, 24, 0xFF0000FF},  // inside the square
        {72, 24, 0x00FF00FF},  // inside the triangle
        {72, 8, 0x0000FFFF},   // on the triangle's outline
        {4, 60, 0x000000FF},   // nothing
        {48, 24, 0x000000FF},
    };
    for (const auto& e : expected) {
        // Rows of the read picture count from the top, while node coordinates count from the
        // bottom.
        const std::uint32_t pixel = frame.at(e.x, kDrawHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(pixel, e.rgba, 8)) << e.x << "," << e.y << " is " << render_test::hex(pixel);
    }

    // No change: no upload. A clear uploads once and draws no vertex.
    GLCallLog::start();
    stepper.step();
    EXPECT_EQ(GLCallLog::count("glBufferData"), 0) << GLCallLog::describe();
    node->clear();
    stepper.step();
    // The emptied buffer is still uploaded, once. The unchanged count after the next step shows
    // that the change was marked as handled although no vertex was drawn.
    EXPECT_EQ(GLCallLog::count("glBufferData"), 1) << GLCallLog::describe();
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 0);
    stepper.step();
    EXPECT_EQ(GLCallLog::count("glBufferData"), 1);
}

TEST_F(DrawNodeTest, SolidRectDrawsAtOnceAndSetsItsProgramUpAgainAfterRelease) {
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    stepper.step(2);
    // Runs between frames: the rectangle is drawn during the call and read back without a step.
    // Clearing first keeps an earlier rectangle from passing for the new one.
    auto drawRect = [&](const Color4F& colour) {
        glClear(GL_COLOR_BUFFER_BIT);
        PrimitiveDrawing::drawSolidRect(Vec2(10, 10), Vec2(30, 20), colour);
        return testing_support::readPixels(0, 0, kDrawWidth, kDrawHeight);
    };
    const int before = director->getRenderer()->getDrawnBatches();
    testing_support::Pixels frame = drawRect(Color4F(1, 1, 0, 1));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), before + 1);
    EXPECT_EQ(frame.at(20, kDrawHeight - 1 - 15), 0xFFFF00FFu);
    // The second point is the opposite corner, not a size: as a size it would stretch the
    // rectangle to x = 40 and y = 30, and this pixel and the next would be lit.
    EXPECT_EQ(frame.at(35, kDrawHeight - 1 - 15), 0x000000FFu);
    EXPECT_EQ(frame.at(20, kDrawHeight - 1 - 25), 0x000000FFu);

    PrimitiveDrawing::releaseResources();
    // A different colour from the first shows that the colour is set again too, after the release.
    frame = drawRect(Color4F(0, 1, 1, 1));
    EXPECT_EQ(frame.at(20, kDrawHeight - 1 - 15), 0x00FFFFFFu);
    PrimitiveDrawing::releaseResources();
}

TEST_F(DrawNodeTest, DrawsWithoutVertexArrayObjects) {
    // Hidden before the node is created, so that its set-up as well as its drawing runs under the
    // setting.
    Configuration::setShareableVAOHidden(true);
    DrawNode* node = DrawNode::create();
    const Vec2 square[4] = {Vec2(8, 8), Vec2(40, 8), Vec2(40, 40), Vec2(8, 40)};
    node->drawPolygon(square, 4, Color4F(1, 1, 1, 1), 0, kBorder);
    show(node);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kDrawWidth, kDrawHeight);
    // The setting is static and would carry over into later tests, so it is put back as soon as
    // the frame has been read.
    Configuration::setShareableVAOHidden(false);
    EXPECT_EQ(frame.at(24, kDrawHeight - 1 - 24), 0xFFFFFFFFu);
}

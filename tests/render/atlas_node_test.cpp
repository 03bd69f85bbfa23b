/*
 * Checks a node that cuts its texture into a grid of equal tiles and draws quads from an atlas.
 * TileRow supplies what the base leaves to subclasses: it fills the atlas with one quad for each
 * tile index and says how many to draw. Most tests only build nodes and read back their grid,
 * blending or colour; the last puts a row in a scene, steps the director and compares the pixels
 * drawn. Each test starts and purges the shared director, so no scene or scale passes to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/AtlasNode.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/PngWriter.h"

using engine::AtlasNode;
using engine::BlendFactors;
using engine::Color3B;
using engine::Director;
using engine::Quad;
using engine::Size;
using engine::Texture2D;
using render_test::blankTexture;
using render_test::makeTexture;

namespace {

// Wide enough for the drawn row of four tiles, 80 points from x = 8 to 88, with background left
// around it to check.
constexpr int kAtlasWidth = 96;
constexpr int kAtlasHeight = 64;

// Draws a row of tiles given by their index in the texture's grid, the way
// a character-map label does: tile n of the text at x = n × tile width.
class TileRow : public AtlasNode {
public:
    // The base must accept the texture and tile size before the tiles are stored, as the atlas
    // gets its capacity, one quad for each tile, and the grid its counts there. A refused node was
    // not yet autoreleased, so it is deleted directly and the caller gets null.
    static TileRow* create(Texture2D* texture, int tileWidth, int tileHeight, std::vector<int> tiles) {
        auto* node = new TileRow();
        if (!node->initWithTexture(texture, tileWidth, tileHeight, static_cast<int>(tiles.size()))) {
            delete node;
            return nullptr;
        }
        node->_tiles = std::move(tiles);
        // Called by hand, since the tiles were still empty during initWithTexture.
        node->updateAtlasValues();
        node->autorelease();
        return node;
    }

    // Rewrites the quads from the tile indexes. It divides by the tiles per row and per column, so
    // both must be above zero whenever there are tiles; with no tiles the loop does not run.
    void updateAtlasValues() override {
        engine::TextureAtlas* atlas = getTextureAtlas();
        const auto w = static_cast<float>(_itemWidth);
        const auto h = static_cast<float>(_itemHeight);
        const engine::Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
        for (std::size_t i = 0; i < _tiles.size(); ++i) {
            // Tiles are numbered along the rows: in a grid 2 wide, tile 3 is row 1, column 1, and
            // its texture coordinates run from 0.5 to 1 both ways.
            const int row = _tiles[i] / _itemsPerRow;
            const int column = _tiles[i] % _itemsPerRow;
            const float left = static_cast<float>(column) / static_cast<float>(_itemsPerRow);
            const float right = static_cast<float>(column + 1) / static_cast<float>(_itemsPerRow);
            const float top = static_cast<float>(row) / static_cast<float>(_itemsPerColumn);
            const float bottom = static_cast<float>(row + 1) / static_cast<float>(_itemsPerColumn);
            const float x = static_cast<float>(i) * w;
            Quad quad;
            // Texture coordinates grow downwards from the first row of the picture while the
            // node's y grows upwards, so the upper corners at y = h take the smaller coordinate,
            // top. Swapping them would turn each tile upside down.
            quad.tl = {{x, h, 0}, color, {left, top}};
            quad.bl = {{x, 0, 0}, color, {left, bottom}};
            quad.tr = {{x + w, h, 0}, color, {right, top}};
            quad.br = {{x + w, 0, 0}, color, {right, bottom}};
            atlas->updateQuad(quad, static_cast<ssize_t>(i));
        }
        // The atlas may hold more quads than should be shown, so the number to draw is set apart
        // from the quads themselves.
        setQuadsToDraw(static_cast<ssize_t>(_tiles.size()));
    }

private:
    std::vector<int> _tiles;
};

// The director with a headless view and the 2D projection, so that points
// are pixels.
class AtlasNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kAtlasWidth, kAtlasHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        // The grid test leaves a scale of 2 on the director, which is shared, so it is put back
        // before the end.
        director->setContentScaleFactor(1);
        director->end();
        stepper.tickWithoutTime();  // the purge
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

}  // namespace

TEST_F(AtlasNodeTest, TileGridFollowsTheTextureSizeInPointsOrPixels) {
    // The grid is the texture size divided by the tile size, rounded down: 256 / 30 gives 8 tiles
    // in a row. At scale 2 a texture 512 pixels wide is 256 points, so tiles of 16 give 16 in a
    // row; when the scale is ignored, the 512 pixels give 32.
    const struct {
        const char* name;
        int pixelsWide, pixelsHigh;
        float scale;
        bool ignoreScale;
        int tileWidth, tileHeight;
        int perRow, perColumn;
    } cases[] = {
        {"tiles that divide the texture", 256, 64, 1, false, 16, 32, 16, 2},
        {"a width that does not divide rounds down", 256, 64, 1, false, 30, 32, 8, 2},
        {"points at scale 2", 512, 128, 2, false, 16, 32, 16, 2},
        {"pixels at scale 2", 512, 128, 2, true, 16, 32, 32, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director->setContentScaleFactor(c.scale);
        auto* node = new AtlasNode();
        // Set before initWithTexture, which cuts the grid and has to know the unit by then.
        node->setIgnoreContentScaleFactor(c.ignoreScale);
        ASSERT_TRUE(node->initWithTexture(blankTexture(c.pixelsWide, c.pixelsHigh), c.tileWidth, c.tileHeight, 3));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        EXPECT_EQ(node->getQuadsToDraw(), 3);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 3);
        node->release();
    }
}

// A tile without area would cut no grid and leave a node whose tiles divide
// by zero: it is refused, and a subclass's factory gives no node.
TEST_F(AtlasNodeTest, TilesWithoutAreaAreRefused) {
    const struct {
        int tileWidth, tileHeight;
        const char* logged;
    } cases[] = {
        {0, 32, "tile size 0 x 32"},
        {16, 0, "tile size 16 x 0"},
        {0, 0, "tile size 0 x 0"},
        {-4, 8, "tile size -4 x 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        render_test::LogRecorder log;
        // The factory must pass the refusal on as null. Going on to updateAtlasValues with tile 0
        // would divide by a tile count of zero.
        EXPECT_EQ(TileRow::create(blankTexture(16, 16), c.tileWidth, c.tileHeight, {0}), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
    // So is a capacity the atlas cannot index.
    render_test::LogRecorder log;
    auto* node = new AtlasNode();
    // 20000 quads of four corners need 80000 vertices, more than the 65536 that a 16-bit index can
    // tell apart.
    EXPECT_FALSE(node->initWithTexture(blankTexture(16, 16), 4, 4, 20000));
    EXPECT_TRUE(log.contains("capacity 20000"));
    // A refused init leaves the node with its creator, who still has to release it.
    node->release();
}

TEST_F(AtlasNodeTest, BlendAndOpacityModifyRGBFollowTheTexture) {
    auto* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(blankTexture(4, 4, true), 2, 2, 1));
    EXPECT_EQ(node->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    EXPECT_TRUE(node->isOpacityModifyRGB());

    // Changing the texture chooses the blending anew, so a node does not keep the premultiplied
    // setting of the texture it had before.
    node->setTexture(blankTexture(4, 4, false));
    EXPECT_EQ(node->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    node->release();

    auto* straight = new AtlasNode();
    ASSERT_TRUE(straight->initWithTexture(blankTexture(4, 4, false), 2, 2, 1));
    EXPECT_EQ(straight->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    straight->release();

    // Without a texture: no grid, straight alpha, nothing to crash on.
    auto* bare = new AtlasNode();
    ASSERT_TRUE(bare->initWithTexture(nullptr, 2, 2, 1));
    EXPECT_EQ(bare->getTexture(), nullptr);
    EXPECT_EQ(bare->getItemsPerRow(), 0);
    EXPECT_EQ(bare->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    bare->release();
}

TEST_F(AtlasNodeTest, ColourIsPremultipliedByOpacityAndKeptPlain) {
    auto* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(blankTexture(4, 4, true), 2, 2, 1));
    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    // The qualified call reads the colour the base class holds, already multiplied: 100 × 128 /
    // 255 is 50.2, kept as 50. The node's own getColor answers with the colour as it was set.
    EXPECT_EQ(node->Node::getColor(), Color3B(128, 50, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));

    // A new opacity premultiplies the plain colour again.
    node->setOpacity(255);
    EXPECT_EQ(node->Node::getColor(), Color3B(255, 100, 0));
    node->setOpacity(128);
    EXPECT_EQ(node->Node::getColor(), Color3B(128, 50, 0));

    // Opacity is still 128 here; with the multiplying turned off the base gets the plain colour
    // back at once.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->Node::getColor(), Color3B(255, 100, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));
    node->release();
}

TEST_F(AtlasNodeTest, DrawsItsTilesInOneCommandReadBack) {
    // Two tiles across, two down: red, green / blue, white.
    const std::vector<unsigned char> pixels = {
        255, 0, 0,   255, 0,   255, 0,   255,  //
        0,   0, 255, 255, 255, 255, 255, 255,
    };
    // The order differs from the texture's, so a wrong row or column shows: from the left the
    // tiles are green, blue, red and white.
    TileRow* row = TileRow::create(makeTexture(2, 2, pixels, true), 1, 1, {1, 2, 0, 3});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getItemsPerRow(), 2);
    EXPECT_EQ(row->getItemsPerColumn(), 2);
    EXPECT_EQ(row->getTextureAtlas()->getTotalQuads(), 4);
    // One-point tiles become 20 points wide, so the row covers x from 8 to 88 and y from 8 to 28,
    // with tile centres at x = 18, 38, 58 and 78. Sampling there stays clear of blended edges.
    row->setScale(20);
    row->setAnchorPoint(engine::Vec2(0, 0));
    row->setPosition(8, 8);

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(row);
    director->runWithScene(scene);
    stepper.step(2);  // the first tick after starting draws nothing
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // Four quads of two triangles each: 4 × 6 = 24 vertices.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 24);

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kAtlasWidth, kAtlasHeight);
    testing_support::writePng("atlas_node_frame.png", frame);
    const struct {
        int x, y;  // points from the lower-left
        std::uint32_t rgba;
    } expected[] = {
        {18, 18, 0x00FF00FF},  // tile 1
        {38, 18, 0x0000FFFF},  // tile 2
        {58, 18, 0xFF0000FF},  // tile 0
        {78, 18, 0xFFFFFFFF},  // tile 3
        {4, 4, 0x000000FF},    // outside
        {18, 40, 0x000000FF},  // above the row
    };
    for (const auto& e : expected) {
        // The expected points count y from below, the picture's rows count from the top: y = 18 is
        // row 64 - 1 - 18 = 45.
        const std::uint32_t actual = frame.at(e.x, kAtlasHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba)) << e.x << "," << e.y << ": " << render_test::hex(actual);
    }

    // Fewer quads to draw leaves the rest out; more than the atlas holds is
    // cut to its capacity instead of reading past it.
    row->setQuadsToDraw(2);
    stepper.step();
    // Two quads make 12 vertices. The third tile, red at x = 58 before, must now show the black
    // background.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);
    EXPECT_TRUE(render_test::near(testing_support::readPixels(58, 18, 1, 1).at(0, 0), 0x000000FF));
    row->setQuadsToDraw(100);
    stepper.step();
    // 100 is cut to the 4 quads of the atlas, which gives 24 vertices again and not 600.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 24);
}

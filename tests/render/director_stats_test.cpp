// The director's statistics rows: their font, placement, when their texts
// change, and a drawn frame showing all three.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/StatsFont.h"
#include "engine/sprites/DrawNode.h"
#include "engine/text/LabelAtlas.h"
#include "render/render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;

namespace {

constexpr int kStatsWidth = 240;
constexpr int kStatsHeight = 120;

class DirectorStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kStatsWidth, kStatsHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        director->setDisplayStats(false);
        director->setContentScaleFactor(1);
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    void show(Scene* scene) {
        director->runWithScene(scene);
        stepper.tickWithoutTime();
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

}  // namespace

TEST_F(DirectorStatsTest, RowsAreBuiltWithTheViewFromTheCharacterMap) {
    LabelAtlas* fps = director->getFPSLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(director->getDrawnBatchesLabel(), nullptr);
    ASSERT_NE(director->getDrawnVerticesLabel(), nullptr);
    EXPECT_EQ(fps->getString(), "00.0");
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "000");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), "00000");

    Texture2D* font = director->getTextureCache()->getTextureForKey("/cc_fps_images");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fps->getTexture(), font);
    EXPECT_EQ(font->getPixelsWide(), 999);
    EXPECT_EQ(font->getPixelsHigh(), 54);
    EXPECT_EQ(font->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA8888);  // restored
    EXPECT_EQ(StatsFont::getImageLength(), 999u * 54u * 4u);

    EXPECT_EQ(fps->getPosition(), Vec2(0, 0));
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 22));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 44));
}

TEST_F(DirectorStatsTest, RowSpacingFollowsTheContentScale) {
    const struct {
        float scale;
        float step;
    } cases[] = {{2, 11}, {3, 7}};
    for (const auto& c : cases) {
        director->setContentScaleFactor(c.scale);
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, c.step));
        EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 2 * c.step));
        EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), 1 / c.scale);
    }
    // Rebuilding replaced the rows and their texture; only one texture is kept.
    EXPECT_NE(director->getTextureCache()->getTextureForKey("/cc_fps_images"), nullptr);
}

TEST_F(DirectorStatsTest, TextsChangeOnlyWhenDueAndNotAtAllWhenOff) {
    show(Scene::create());
    stepper.step(3);
    EXPECT_EQ(director->getFPSLabel()->getString(), "00.0");  // off: never touched

    director->setDisplayStats(true);
    stepper.step(5);  // not yet past 0.1 s
    EXPECT_EQ(director->getFPSLabel()->getString(), "00.0");
    stepper.step(2);
    EXPECT_EQ(director->getFPSLabel()->getString(), "60.0 / 0.000");
    // The rows themselves are what is drawn: their backing's quad, then one
    // batched call of six vertices per character (12 + 15 + 15 once the
    // texts are in).
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "GL calls:     2");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), "GL verts:   256");

    LabelAtlas* calls = director->getDrawnBatchesLabel();
    const std::string shown = calls->getString();
    calls->setString("marker");
    stepper.step();
    EXPECT_EQ(calls->getString(), "marker");  // same count: left alone
    auto* node = DrawNode::create();
    const Vec2 square[4] = {Vec2(100, 10), Vec2(110, 10), Vec2(110, 20), Vec2(100, 20)};
    node->drawPolygon(square, 4, Color4F(1, 0, 0, 1), 0, Color4F());
    director->getRunningScene()->addChild(node);
    stepper.step(2);
    EXPECT_EQ(calls->getString(), "GL calls:     3");
}

TEST_F(DirectorStatsTest, FrameShowsTheThreeRows) {
    director->setDisplayStats(true);
    show(Scene::create());
    stepper.step(10);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kStatsWidth, kStatsHeight);
    testing_support::writePng("director_stats_frame.png", frame);

    // Lit pixels in the glyph band of each row, from the bottom, and none
    // right of the longest text or above the top row.
    auto litIn = [&](int x0, int x1, int y0, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if ((frame.at(x, kStatsHeight - 1 - y) >> 24) > 128) ++lit;
            }
        }
        return lit;
    };
    EXPECT_GT(litIn(0, 160, 5, 27), 50) << "frame rate";
    EXPECT_GT(litIn(0, 180, 27, 49), 50) << "draw calls";
    EXPECT_GT(litIn(0, 180, 49, 71), 50) << "vertices";
    EXPECT_EQ(litIn(0, kStatsWidth, 80, kStatsHeight), 0);
    EXPECT_EQ(litIn(190, kStatsWidth, 0, kStatsHeight), 0);
}

// Over a white scene (a talk's text box) the white rows stay legible: they
// sit on a dark backing that ends where the rows end.
TEST_F(DirectorStatsTest, RowsStayLegibleOverAWhiteScene) {
    director->setDisplayStats(true);
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255), kStatsWidth, kStatsHeight));
    show(scene);
    stepper.step(10);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kStatsWidth, kStatsHeight);
    testing_support::writePng("director_stats_on_white.png", frame);

    auto red = [&](int x, int y) { return static_cast<int>(frame.at(x, kStatsHeight - 1 - y) >> 24); };
    int bright = 0;
    int dark = 0;
    for (int y = 5; y < 71; ++y) {
        for (int x = 0; x < 180; ++x) (red(x, y) > 200 ? bright : dark) += 1;
    }
    EXPECT_GT(bright, 150) << "the rows' glyphs";
    EXPECT_GT(dark, bright) << "the backing behind them";
    EXPECT_LT(red(182, 40), 80) << "inside the backing, right of the rows";
    EXPECT_GT(red(200, 40), 240) << "the scene beside the backing";
    EXPECT_GT(red(100, 100), 240) << "the scene above the backing";
}

// A game moves the rows off its controls: the backing, rows and all, stands
// with the asked point of it at the asked place, through a rebuild of the
// rows too, and nothing is left at the lower-left corner.
TEST_F(DirectorStatsTest, RowsStandWhereTheGamePutsThem) {
    director->setDisplayStats(true);
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255), kStatsWidth, kStatsHeight));
    show(scene);
    const struct {
        const char* where;
        Vec2 position, anchor;
        int left, bottom;  // the backing's lower-left corner, 184 x 80
    } cases[] = {
        {"upper-left corner", Vec2(0, kStatsHeight), Vec2(0, 1), 0, kStatsHeight - 80},
        {"lower-right corner", Vec2(kStatsWidth, 0), Vec2(1, 0), kStatsWidth - 184, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        director->setStatsPosition(c.position, c.anchor);
        director->createStatsLabel();
        stepper.step(10);
        const testing_support::Pixels frame = testing_support::readPixels(0, 0, kStatsWidth, kStatsHeight);
        testing_support::writePng(
            std::string("director_stats_") + (c.left == 0 ? "upper_left" : "lower_right") + ".png", frame);
        auto red = [&](int x, int y) { return static_cast<int>(frame.at(x, kStatsHeight - 1 - y) >> 24); };
        int bright = 0, dark = 0, darkOutside = 0;
        for (int y = 0; y < kStatsHeight; ++y) {
            for (int x = 0; x < kStatsWidth; ++x) {
                const bool inside = x >= c.left + 2 && x < c.left + 182 && y >= c.bottom + 2 && y < c.bottom + 78;
                const bool outside = x < c.left - 1 || x > c.left + 185 || y < c.bottom - 1 || y > c.bottom + 81;
                if (inside) (red(x, y) > 200 ? bright : dark) += 1;
                if (outside && red(x, y) < 240) ++darkOutside;
            }
        }
        EXPECT_GT(bright, 150) << "the rows' glyphs";
        EXPECT_GT(dark, bright) << "the backing behind them";
        EXPECT_EQ(darkOutside, 0) << "drawn outside the backing";
    }
}

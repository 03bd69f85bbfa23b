// Nine-slice sprites: the cut and the stretch factors as a table of cases,
// rotated frames, what each operation does to the content size, hostile
// frames and insets, and a drawn frame read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WidgetStage.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/widgets/Scale9Sprite.h"
#include "render/render_fixtures.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using namespace engine::extension;

namespace {

Texture2D* whiteTexture(int w, int h) {
    return render_test::makeTexture(w, h, std::vector<unsigned char>(static_cast<std::size_t>(w * h * 4), 255), false);
}

class Scale9SpriteTest : public widgettest::WidgetStage {
protected:
    // A 30 x 30 frame, unless told otherwise.
    Scale9Sprite* make(Rect frame = Rect(0, 0, 30, 30), bool rotated = false) {
        Texture2D* texture = whiteTexture(128, 128);
        SpriteFrame* spriteFrame = rotated
                                       ? SpriteFrame::createWithTexture(texture, frame, true, Vec2(0, 0), frame.size)
                                       : SpriteFrame::createWithTexture(texture, frame);
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(spriteFrame);
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
    // Lays the slices out as a draw would.
    void layOut(Scale9Sprite* sprite) { sprite->visit(director->getRenderer(), Mat4::IDENTITY, 0); }
};

}  // namespace

TEST_F(Scale9SpriteTest, SlicesStretchTheCentreAndEdgesAndKeepTheCorners) {
    const struct {
        const char* name;
        float left, top, right, bottom;  // inset values; all 0: thirds
        Size size;
        float scaleX, scaleY;  // of the centre
        Size corner;           // top-left slice
        Vec2 topRight;         // position of the top-right slice
    } cases[] = {
        {"thirds, wider and taller", 0, 0, 0, 0, Size(100, 40), 8, 2, Size(10, 10), Vec2(90, 30)},
        {"thirds, at the image size", 0, 0, 0, 0, Size(30, 30), 1, 1, Size(10, 10), Vec2(20, 20)},
        // Smaller than both corners: the middle is drawn mirrored.
        {"thirds, smaller than the corners", 0, 0, 0, 0, Size(15, 15), -0.5f, -0.5f, Size(10, 10), Vec2(5, 5)},
        {"insets of 5", 5, 5, 5, 5, Size(100, 40), 4.5f, 1.5f, Size(5, 5), Vec2(95, 35)},
        {"uneven insets", 4, 6, 2, 8, Size(36, 44), 30.0f / 24, 30.0f / 16, Size(4, 6), Vec2(34, 38)},
        // Nothing left in the middle to stretch: scale 0, not infinity.
        {"empty centre column", 15, 5, 15, 5, Size(100, 40), 0, 1.5f, Size(15, 5), Vec2(15, 35)},
        // Insets past the image are clamped to it.
        {"left inset past the image", 40, 0, 9, 30, Size(60, 60), 0, 0, Size(30, 0), Vec2(30, 30)},
        {"negative insets", -5, 10, 10, 10, Size(40, 40), 1.5f, 2, Size(0, 10), Vec2(30, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Sprite* sprite = make();
        sprite->setInsetLeft(c.left);
        sprite->setInsetTop(c.top);
        sprite->setInsetRight(c.right);
        sprite->setInsetBottom(c.bottom);
        sprite->setPreferredSize(c.size);
        layOut(sprite);

        Sprite* centre = sprite->getSlice(Scale9Sprite::CENTRE);
        ASSERT_NE(centre, nullptr);
        EXPECT_FLOAT_EQ(centre->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(centre->getScaleY(), c.scaleY);
        EXPECT_EQ(sprite->getSlice(Scale9Sprite::TOP_LEFT)->getContentSize(), c.corner);
        EXPECT_EQ(sprite->getSlice(Scale9Sprite::TOP_RIGHT)->getPosition(), c.topRight);
        EXPECT_EQ(sprite->getSlice(Scale9Sprite::BOTTOM_LEFT)->getPosition(), Vec2(0, 0));
        for (int i = 0; i < Scale9Sprite::SLICE_COUNT; ++i) {
            const Sprite* slice = sprite->getSlice(static_cast<Scale9Sprite::Slice>(i));
            EXPECT_GE(slice->getContentSize().width, 0.0f) << i;
            EXPECT_GE(slice->getContentSize().height, 0.0f) << i;
            EXPECT_TRUE(std::isfinite(slice->getScaleX()) && std::isfinite(slice->getScaleY())) << i;
            EXPECT_EQ(slice->getAnchorPoint(), Vec2(0, 0)) << i;
        }
    }
}

TEST_F(Scale9SpriteTest, SlicesComeFromTheirPartOfTheFrameAlsoWhenItIsStoredRotated) {
    Scale9Sprite* plain = make(Rect(10, 20, 30, 60));
    EXPECT_EQ(plain->getSlice(Scale9Sprite::TOP_LEFT)->getTextureRect(), Rect(10, 20, 10, 20));
    EXPECT_EQ(plain->getSlice(Scale9Sprite::CENTRE)->getTextureRect(), Rect(20, 40, 10, 20));
    EXPECT_EQ(plain->getSlice(Scale9Sprite::BOTTOM_RIGHT)->getTextureRect(), Rect(30, 60, 10, 20));

    // Shown 30 x 60, stored as 60 x 30 turned by a quarter: the image's
    // top-left corner lies at the stored rectangle's top-right.
    Scale9Sprite* rotated = make(Rect(10, 20, 30, 60), true);
    const struct {
        Scale9Sprite::Slice slice;
        Rect expected;
    } cases[] = {
        {Scale9Sprite::TOP_LEFT, Rect(50, 20, 10, 20)},
        {Scale9Sprite::TOP_RIGHT, Rect(50, 40, 10, 20)},
        {Scale9Sprite::CENTRE, Rect(30, 30, 10, 20)},
        {Scale9Sprite::BOTTOM_RIGHT, Rect(10, 40, 10, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slice);
        const Sprite* slice = rotated->getSlice(c.slice);
        EXPECT_TRUE(slice->isTextureRectRotated());
        const Rect r = slice->getTextureRect();
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-3);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-3);
        EXPECT_EQ(r.size, c.expected.size);
    }
}

TEST_F(Scale9SpriteTest, ContentSizeFollowsTheFrameButNotTheCut) {
    Scale9Sprite* sprite = make();
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
    EXPECT_EQ(sprite->getOriginalSize(), Size(30, 30));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));

    sprite->setPreferredSize(Size(80, 50));
    sprite->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_EQ(sprite->getContentSize(), Size(80, 50));
    EXPECT_EQ(sprite->getCapInsets(), Rect(5, 5, 20, 20));

    sprite->setInsetLeft(3);
    EXPECT_EQ(sprite->getCapInsets(), Rect(3, 0, 27, 30));
    sprite->setInsetLeft(0);  // all four zero: thirds again
    EXPECT_EQ(sprite->getCapInsets(), Rect::ZERO);
    EXPECT_EQ(sprite->getSlice(Scale9Sprite::CENTRE)->getContentSize(), Size(10, 10));

    // A new frame resets the size and the insets; user children go.
    Node* extra = Node::create();
    sprite->addChild(extra);
    sprite->setInsetTop(4);
    EXPECT_EQ(extra->getParent(), nullptr);
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(whiteTexture(8, 8), Rect(0, 0, 12, 9)));
    EXPECT_EQ(sprite->getContentSize(), Size(12, 9));
    EXPECT_EQ(sprite->getInsetTop(), 0.0f);
    EXPECT_EQ(sprite->getCapInsets(), Rect::ZERO);
    // Nine slices and the batch node that carries the texture.
    EXPECT_EQ(sprite->getChildrenCount(), 10u);
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachTheSlicesAndSurviveARebuild) {
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    empty->setOpacity(10);
    empty->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(empty->getOpacity(), 255);  // no image: ignored
    EXPECT_EQ(empty->getColor(), Color3B::WHITE);

    Scale9Sprite* sprite = make();
    sprite->setOpacity(100);
    sprite->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(sprite->getSlice(Scale9Sprite::TOP)->getDisplayedOpacity(), 100);
    sprite->setInsetLeft(5);  // rebuilds every slice
    EXPECT_EQ(sprite->getSlice(Scale9Sprite::TOP)->getDisplayedOpacity(), 100);
    EXPECT_EQ(sprite->getSlice(Scale9Sprite::CENTRE)->getDisplayedColor(), Color3B(200, 100, 50));
}

TEST_F(Scale9SpriteTest, MissingFramesAndFilesAreRefusedWithALogLine) {
    render_test::LogRecorder log;
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(Scale9Sprite::create("/nonexistent/image.png"), nullptr);
    EXPECT_TRUE(log.contains("no such frame"));

    Scale9Sprite* sprite = make();
    sprite->setPreferredSize(Size(50, 50));
    log.lines.clear();
    sprite->setSpriteFrame(nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(sprite->getContentSize(), Size(50, 50));
    EXPECT_NE(sprite->getSlice(Scale9Sprite::CENTRE), nullptr);

    // An empty sprite has nothing to cut and survives every setter.
    Scale9Sprite* empty = Scale9Sprite::create();
    empty->setCapInsets(Rect(1, 1, 1, 1));
    empty->setInsetLeft(3);
    empty->setPreferredSize(Size(10, 10));
    layOut(empty);
    EXPECT_EQ(empty->getSlice(Scale9Sprite::CENTRE), nullptr);
}

// A 3 x 3 image of nine colours cut in thirds (one texel a slice), drawn
// 9 x 6 points at scale 10: corners stay 10 pixels square, the edges and the
// centre fill the rest.
TEST_F(Scale9SpriteTest, DrawnFrameShowsEachSliceInItsPlace) {
    const std::uint32_t colours[9] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF,   // top row
                                      0xFFFF00FF, 0xFF00FFFF, 0x00FFFFFF,   // middle
                                      0xFFFFFFFF, 0x808080FF, 0x800000FF};  // bottom
    std::vector<unsigned char> rgba;
    for (std::uint32_t c : colours) {
        for (int shift = 24; shift >= 0; shift -= 8) rgba.push_back(static_cast<unsigned char>(c >> shift));
    }
    Texture2D* texture = render_test::makeTexture(3, 3, rgba, false);
    Scale9Sprite* sprite =
        Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 3, 3)));
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(10, 10);
    sprite->setScale(10);
    sprite->setPreferredSize(Size(9, 6));
    scene->addChild(sprite);
    stepper.step();

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kWidth, kHeight);
    testing_support::writePng("scale9_frame.png", frame);
    // Columns x 10-20, 20-90, 90-100; rows y 10-20, 20-60, 60-70.
    const struct {
        int x, y;
        std::uint32_t rgba;
    } expected[] = {
        {15, 65, colours[0]}, {55, 65, colours[1]},  {95, 65, colours[2]},  //
        {15, 40, colours[3]}, {55, 40, colours[4]},  {95, 40, colours[5]},  //
        {15, 15, colours[6]}, {55, 15, colours[7]},  {95, 15, colours[8]},  //
        {5, 5, 0x000000FF},   {105, 40, 0x000000FF}, {55, 75, 0x000000FF},
    };
    for (const auto& e : expected) {
        const std::uint32_t actual = frame.at(e.x, kHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba)) << e.x << "," << e.y << ": " << render_test::hex(actual);
    }
}

// Labels drawn in headless frames and read back: the text must show inside
// the box where the label puts it and nowhere else. Each frame is also
// written as a PNG into the working folder for a person to look at.
#include <gtest/gtest.h>

#include "label_fixture.h"
#include "support/GLCallLog.h"

namespace label_test {
namespace {

using testing_support::Pixels;
using testing_support::readPixels;

class LabelRender : public LabelStage {
protected:
    Pixels frame(const char* png) {
        Pixels pixels = readPixels(0, 0, kWidth, kHeight);
        testing_support::writePng(png, pixels);
        return pixels;
    }
    // 0xRRGGBBAA of the pixel at GL coordinates (x from the left, y from
    // the bottom).
    static std::uint32_t at(const Pixels& pixels, int x, int y) { return pixels.at(x, pixels.height - 1 - y); }

    text_test::PinnedFonts fonts;
};

TEST_F(LabelRender, GlyphLabelDrawsEachLetterWhereTheLayoutPutIt) {
    BoxLabel* label = boxLabel("AB\nC");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(40, 100);
    Scene* scene = Scene::create();
    scene->addChild(label);
    show(scene);
    const Pixels pixels = frame("label_box_font_frame.png");

    // 'A' covers x 41..48 and y 100 + 38 - 16 .. 100 + 38 of the frame.
    EXPECT_EQ(at(pixels, 44, 130), 0xFFFFFFFFu);
    EXPECT_EQ(at(pixels, 54, 130), 0xFFFFFFFFu);  // 'B'
    EXPECT_EQ(at(pixels, 44, 110), 0xFFFFFFFFu);  // 'C' on the second line
    EXPECT_EQ(at(pixels, 50, 130), 0x000000FFu);  // between 'A' and 'B'
    EXPECT_EQ(at(pixels, 54, 110), 0x000000FFu);  // nothing after 'C'
    const Coverage cover = coverage(pixels, Rect(40, 100, 20, 40));
    EXPECT_EQ(cover.inside, 3 * 8 * 16);
    EXPECT_EQ(cover.outside, 0);
}

// Labels that are never drawn hold no GL buffers: a label makes them when
// it first draws, and draws its letters all the same.
TEST_F(LabelRender, GlyphLabelMakesItsBuffersWhenFirstDrawn) {
    testing_support::GLCallLog::start();
    BoxLabel* label = boxLabel("AB");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(40, 100);
    EXPECT_EQ(label->getStringNumLines(), 1);  // laid out
    testing_support::GLCallLog::stop();
    EXPECT_EQ(testing_support::GLCallLog::count("glBufferData"), 0) << testing_support::GLCallLog::describe();

    Scene* scene = Scene::create();
    scene->addChild(label);
    show(scene);
    const Coverage cover = coverage(frame("label_first_draw_frame.png"), Rect(40, 100, 20, 40));
    EXPECT_EQ(cover.inside, 2 * 8 * 16);  // both letters, whole
    EXPECT_EQ(cover.outside, 0);
}

TEST_F(LabelRender, GlyphLabelColourAndShadow) {
    BoxLabel* label = boxLabel("A");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(100, 100);
    label->setColor(Color3B(255, 0, 0));
    label->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4));
    Scene* scene = Scene::create();
    scene->addChild(label);
    show(scene);
    const Pixels pixels = frame("label_box_font_shadow_frame.png");

    // The letter over its shadow, the shadow 4 right and 4 down.
    EXPECT_EQ(at(pixels, 104, 110), 0xFF0000FFu);
    EXPECT_EQ(at(pixels, 111, 104), 0x0000FFFFu);
    EXPECT_EQ(at(pixels, 103, 99), 0x000000FFu);
    const Coverage cover = coverage(pixels, Rect(100, 98, 14, 22));
    EXPECT_GT(cover.inside, 8 * 16);
    EXPECT_EQ(cover.outside, 0);
}

TEST_F(LabelRender, JapaneseSystemFontTextWrapsInsideItsBox) {
    const Rect box(60, 40, 200, 150);
    Label* label = Label::createWithSystemFont(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。",
        "Helvetica", 18, box.size, TextHAlignment::LEFT, TextVAlignment::TOP);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(box.origin);
    Scene* scene = Scene::create();
    scene->addChild(label);
    show(scene);
    const Pixels pixels = frame("label_system_font_japanese_frame.png");

    EXPECT_FLOAT_EQ(label->getContentSize().width, box.size.width);
    EXPECT_FLOAT_EQ(label->getContentSize().height, box.size.height);
    const Coverage cover = coverage(pixels, box);
    EXPECT_GT(cover.inside, 2000);  // several lines of dense glyphs
    EXPECT_EQ(cover.outside, 0);
    // Top aligned: the first line's ink reaches the top few rows of the box.
    const Coverage top = coverage(pixels, Rect(box.origin.x, box.getMaxY() - 24, box.size.width, 24));
    EXPECT_GT(top.inside, 200);
}

TEST_F(LabelRender, BitmapFontLabel) {
    Label* label = Label::createWithBMFont(writeBitmapFont(dir), "HI H");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(50, 50);
    Scene* scene = Scene::create();
    scene->addChild(label);
    show(scene);
    const Pixels pixels = frame("label_bitmap_font_frame.png");

    // Glyph cells 1 below the line's top: y 51..64; 'H' x 51..60, 'I' x 63..66.
    EXPECT_EQ(at(pixels, 55, 58), 0xFFFFFFFFu);
    EXPECT_EQ(at(pixels, 64, 58), 0xFFFFFFFFu);
    EXPECT_EQ(at(pixels, 80, 58), 0xFFFFFFFFu);
    EXPECT_EQ(at(pixels, 70, 58), 0x000000FFu);
    const Coverage cover = coverage(pixels, Rect(50, 50, 36, 16));
    EXPECT_EQ(cover.inside, (10 + 4 + 10) * 14);
    EXPECT_EQ(cover.outside, 0);
}

// Ink of a TrueType label inside its content box, none outside; returns
// the box in frame coordinates.
Rect placeTrueType(Label* label, const Vec2& at, Scene* scene) {
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(at);
    scene->addChild(label);
    return Rect(at.x, at.y, label->getContentSize().width, label->getContentSize().height);
}

TEST_F(LabelRender, TrueTypeLabels) {
    Label* plain = Label::createWithTTF(TTFConfig(kDejaVu, 32), "Hello");
    Label* outlined = Label::createWithTTF(TTFConfig(kDejaVu, 32), "Edge");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    outlined->enableOutline(Color4B(255, 0, 0, 255), 2);
    Scene* scene = Scene::create();
    const Rect plainBox = placeTrueType(plain, Vec2(20, 150), scene);
    // An outline reaches past the line by its width on every side.
    Rect outlinedBox = placeTrueType(outlined, Vec2(20, 40), scene);
    outlinedBox = Rect(outlinedBox.origin.x - 2, outlinedBox.origin.y - 2, outlinedBox.size.width + 4,
                       outlinedBox.size.height + 4);
    show(scene);
    const Pixels pixels = frame("label_true_type_frame.png");

    EXPECT_GT(plainBox.size.width, 60);
    EXPECT_GT(plainBox.size.height, 30);
    const Coverage plainCover = coverage(pixels, plainBox);
    const Coverage outlinedCover = coverage(pixels, outlinedBox);
    EXPECT_GT(plainCover.inside, 400);
    EXPECT_GT(outlinedCover.inside, 400);
    // The boxes do not overlap: every lit pixel outside one lies in the other.
    EXPECT_EQ(plainCover.outside, outlinedCover.inside);
    EXPECT_EQ(outlinedCover.outside, plainCover.inside);

    // White glyphs in the plain label; red edges around white in the outlined one.
    int white = 0, red = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = at(pixels, x, y);
            const bool inOutlined = outlinedBox.containsPoint(Vec2(static_cast<float>(x), static_cast<float>(y)));
            if (p == 0xFFFFFFFFu) ++white;
            if (inOutlined && (p >> 24) > 200 && ((p >> 16) & 255) < 40 && ((p >> 8) & 255) < 40) ++red;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(red, 100);
}

}  // namespace
}  // namespace label_test

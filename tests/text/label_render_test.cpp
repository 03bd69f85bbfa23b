// Labels drawn in headless frames and read back: the text must show inside
// the box where the label puts it and nowhere else. Each frame is also
// written as a PNG into the working folder for a person to look at.
#include <gtest/gtest.h>

#include "label_fixture.h"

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

}  // namespace
}  // namespace label_test

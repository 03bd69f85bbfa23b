// System-font text drawn by the device into RGBA bitmaps, and the texture
// made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/Device.h"
#include "engine/platform/linux/TextDrawing.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/text/TextWarmup.h"
#include "support/HeadlessGL.h"
#include "system_font_fixture.h"

using namespace engine;
using text_test::inkBox;
using text_test::InkBox;

namespace {

struct Bitmap {
    Data data;
    int width = -7;
    int height = -7;
    bool premultiplied = false;
    InkBox ink() const { return inkBox(data.getBytes(), width, height); }
};

Bitmap draw(const char* text, const FontDefinition& definition, Device::TextAlign align = Device::TextAlign::TOP_LEFT) {
    Bitmap bitmap;
    bitmap.data =
        Device::getTextureDataForText(text, definition, align, bitmap.width, bitmap.height, bitmap.premultiplied);
    return bitmap;
}

FontDefinition font(const char* name, int size) {
    FontDefinition definition;
    definition.fontName = name;
    definition.fontSize = size;
    return definition;
}

class SystemFontText : public ::testing::Test {
protected:
    text_test::PinnedFonts fonts;
};

TEST_F(SystemFontText, UnboxedTextIsExactlyItsMeasuredSizeAndStrokeAddsMarginsOnEverySide) {
    FontDefinition plain = font("Helvetica", 20);
    const Bitmap unboxed = draw("Hello", plain);
    ASSERT_FALSE(unboxed.data.isNull());
    EXPECT_EQ(unboxed.data.getSize(), unboxed.width * unboxed.height * 4);
    EXPECT_TRUE(unboxed.premultiplied);
    // One line of 20-pixel text: a line height of a little more than the size.
    EXPECT_GE(unboxed.height, 20);
    EXPECT_LE(unboxed.height, 30);
    EXPECT_GT(unboxed.width, 40);
    // The ink reaches near both ends: the bitmap is the text's own size.
    const InkBox ink = unboxed.ink();
    EXPECT_LE(ink.x, 3);
    EXPECT_GE(ink.x + ink.w, unboxed.width - 3);

    FontDefinition stroked = plain;
    stroked.stroke.enabled = true;
    stroked.stroke.size = 1.5f;
    const Bitmap withStroke = draw("Hello", stroked);
    ASSERT_FALSE(withStroke.data.isNull());
    EXPECT_EQ(withStroke.width, unboxed.width + 4);
    EXPECT_EQ(withStroke.height, unboxed.height + 4);

    // A stroke that is switched off adds nothing, whatever its size.
    FontDefinition strokeOff = plain;
    strokeOff.stroke.size = 6;
    const Bitmap off = draw("Hello", strokeOff);
    EXPECT_EQ(off.width, unboxed.width);
    EXPECT_EQ(off.height, unboxed.height);
}

TEST_F(SystemFontText, PixelsArePremultipliedInTheFillColourAndStrokeColourSurroundsThem) {
    FontDefinition definition = font("Arial", 32);
    definition.fillColor = Color3B(255, 0, 0);
    definition.stroke.enabled = true;
    definition.stroke.size = 3;
    definition.stroke.color = Color3B(0, 0, 255);
    const Bitmap bitmap = draw("HI", definition);
    ASSERT_FALSE(bitmap.data.isNull());
    int red = 0, blue = 0;
    const std::uint8_t* p = bitmap.data.getBytes();
    for (int i = 0; i < bitmap.width * bitmap.height; ++i, p += 4) {
        ASSERT_LE(p[0], p[3]);
        ASSERT_LE(p[1], p[3]);
        ASSERT_LE(p[2], p[3]);
        if (p[3] == 255 && p[0] == 255 && p[2] == 0) ++red;
        if (p[3] == 255 && p[2] == 255 && p[0] == 0) ++blue;
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    // The stroke margin keeps the outline off the edges.
    const InkBox ink = bitmap.ink();
    EXPECT_GE(ink.x, 1);
    EXPECT_GE(ink.y, 1);
}

TEST_F(SystemFontText, JapaneseTextWrapsInsideItsBoxAndAlignsAsAsked) {
    const char* text = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
    FontDefinition definition = font("Helvetica", 16);
    definition.dimensions = Size(120, 200);

    const Bitmap topLeft = draw(text, definition, Device::TextAlign::TOP_LEFT);
    ASSERT_FALSE(topLeft.data.isNull());
    EXPECT_EQ(topLeft.width, 120);
    EXPECT_EQ(topLeft.height, 200);
    const InkBox ink = topLeft.ink();
    ASSERT_FALSE(ink.empty());
    // Several lines of Japanese glyphs (the sans family has none: they come
    // from the Japanese font), from the top down.
    EXPECT_GE(ink.h, 16 * 4);
    EXPECT_LE(ink.y, 6);
    EXPECT_LE(ink.y + ink.h, 200);

    const Bitmap bottom = draw(text, definition, Device::TextAlign::BOTTOM);
    const InkBox low = bottom.ink();
    ASSERT_FALSE(low.empty());
    EXPECT_GE(low.y + low.h, 194);
    EXPECT_GT(low.y, ink.y);

    definition.dimensions = Size(300, 0);
    const Bitmap right = draw("right", definition, Device::TextAlign::RIGHT);
    const Bitmap left = draw("right", definition, Device::TextAlign::LEFT);
    ASSERT_FALSE(right.data.isNull());
    EXPECT_EQ(right.width, 300);
    EXPECT_GE(right.ink().x + right.ink().w, 296);
    EXPECT_LE(left.ink().x, 4);
    const Bitmap centre = draw("right", definition, Device::TextAlign::CENTER);
    const InkBox middle = centre.ink();
    EXPECT_NEAR(middle.x + middle.w / 2.0, 150, 4);
}

TEST_F(SystemFontText, ABoxShowsOnlyTheWholeLinesThatFit) {
    FontDefinition definition = font("DejaVu Sans", 16);
    definition.dimensions = Size(200, 30);
    const Bitmap bitmap = draw("first\nsecond\nthird", definition);
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_EQ(bitmap.height, 30);
    const InkBox ink = bitmap.ink();
    // One line of 16-pixel text, nothing of the second line's top.
    EXPECT_LE(ink.y + ink.h, 22);
}

TEST_F(SystemFontText, MappedAndUnknownNamesDrawWithInstalledFonts) {
    const Bitmap helvetica = draw("Abc", font("Helvetica", 18));
    const Bitmap dejavu = draw("Abc", font("DejaVu Sans", 18));
    const Bitmap unknown = draw("Abc", font("fonts/NoSuchFace.ttf", 18));
    // Installed on the machine but not among the test's fonts: pinned away.
    const Bitmap unpinned = draw("Abc", font("IPAMincho", 18));
    ASSERT_FALSE(helvetica.data.isNull());
    ASSERT_FALSE(unknown.data.isNull());
    ASSERT_EQ(helvetica.data.getSize(), dejavu.data.getSize());
    EXPECT_EQ(0, std::memcmp(helvetica.data.getBytes(), dejavu.data.getBytes(), helvetica.data.getSize()));
    EXPECT_EQ(unknown.width, dejavu.width);
    ASSERT_EQ(unpinned.data.getSize(), dejavu.data.getSize());
    EXPECT_EQ(0, std::memcmp(unpinned.data.getBytes(), dejavu.data.getBytes(), dejavu.data.getSize()));
}

TEST_F(SystemFontText, RefusedInputLeavesTheOutputsAlone) {
    const Bitmap none = draw(nullptr, font("Helvetica", 12));
    EXPECT_TRUE(none.data.isNull());
    EXPECT_EQ(none.width, -7);
    EXPECT_EQ(none.height, -7);
    EXPECT_FALSE(none.premultiplied);
    EXPECT_TRUE(draw("", font("Helvetica", 12)).data.isNull());
    EXPECT_TRUE(draw("x", font("Helvetica", 0)).data.isNull());
    FontDefinition huge = font("Helvetica", 12);
    huge.dimensions = Size(1e9f, 1e9f);
    EXPECT_TRUE(draw("x", huge).data.isNull());
    // Bytes that are not UTF-8 still draw what they can.
    EXPECT_FALSE(draw("ok\xff\xfe", font("Helvetica", 12)).data.isNull());
}

TEST_F(SystemFontText, TextureFromStringIsDrawnInPixelsOfTheContentScale) {
    testing_support::HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.ok());
    Director* director = Director::getInstance();
    FontDefinition definition = font("Helvetica", 20);
    definition.dimensions = Size(100, 40);

    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("Label", definition));
    EXPECT_EQ(texture->getPixelsWide(), 100);
    EXPECT_EQ(texture->getPixelsHigh(), 40);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    director->setContentScaleFactor(2);
    ASSERT_TRUE(texture->initWithString("Label", definition));
    EXPECT_EQ(texture->getPixelsWide(), 200);
    EXPECT_EQ(texture->getPixelsHigh(), 80);
    director->setContentScaleFactor(1);

    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    ASSERT_TRUE(texture->initWithString("Label", definition));
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::AUTO);

    EXPECT_FALSE(texture->initWithString("", definition));
    EXPECT_FALSE(texture->initWithString(nullptr, definition));
    FontDefinition badAlignment = definition;
    badAlignment.vAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("Label", badAlignment));
    texture->release();
}

// What the drawing holds once the text library's worker threads, which may
// keep a font map that the drawing let go for a while, are done with it.
// Polls, since nothing says when they are; a map that is never freed shows
// after the deadline as more than one.
SystemFontCounts settledCounts() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    SystemFontCounts counts = systemFontCounts();
    while ((counts.fontMaps > 1 || counts.fonts > counts.fontsAskedFor) &&
           std::chrono::steady_clock::now() < deadline) {
        // wall clock: the font library frees its maps on its own threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        counts = systemFontCounts();
    }
    return counts;
}

// Every distinct font (family, weight and size) that text was drawn in used
// to stay in memory for good. What the drawing holds is bounded, however
// many fonts a game's labels ask for, and what it lets go is freed: counted
// as live objects rather than as the process's heap, which anything else in
// the process moves.
TEST_F(SystemFontText, WhatTheDrawingHoldsStaysBoundedOverManyFontSizes) {
    std::size_t mostFonts = 0;
    for (const char* name : {"Helvetica", "Helvetica-Bold", "DejaVu Serif", "IPAGothic"}) {
        for (int size = 6; size < 106; ++size) {
            SCOPED_TRACE(testing::Message() << name << " " << size);
            ASSERT_FALSE(draw("x", font(name, size)).data.isNull());
            const SystemFontCounts held = settledCounts();
            // One font map: the ones let go were freed, whatever they held.
            ASSERT_EQ(held.fontMaps, 1u);
            ASSERT_GE(held.fontsAskedFor, 1u);
            ASSERT_LE(held.fontsAskedFor, kFontsPerFontMap);
            // Only the map in use keeps fonts: one for each font asked of
            // it, since one Latin letter needs no fallback.
            ASSERT_GE(held.fonts, 1u);
            ASSERT_LE(held.fonts, held.fontsAskedFor);
            ASSERT_EQ(held.layouts, 0u);
            ASSERT_EQ(held.contexts, 0u);
            mostFonts = std::max(mostFonts, held.fonts);
        }
    }
    // The map in use did keep the fonts it was asked for until it was
    // renewed: the bound was reached, not dodged.
    EXPECT_EQ(mostFonts, kFontsPerFontMap);
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width == b.width && a.height == b.height && a.data.getSize() == b.data.getSize() &&
           std::memcmp(a.data.getBytes(), b.data.getBytes(), static_cast<std::size_t>(a.data.getSize())) == 0;
}

// The warm-up sets the text system up on its own thread for the fonts of
// the moment (this test's), so the main thread's first label finds the
// configuration read and the font map made; what it draws is unchanged.
TEST_F(SystemFontText, WarmUpSetsTheFontsUpOffTheMainThreadAndChangesNoPixel) {
    FontDefinition sans = font("Helvetica", 28);
    {
        TextWarmup warmup({sans, font("DejaVu Serif", 20)});
        warmup.wait();
        EXPECT_TRUE(warmup.finished());
        EXPECT_EQ(warmup.drawn(), 2);
    }
    // The fonts it drew in are the ones the map in use was asked for: the
    // configuration it read is this test's, not one a later drawing
    // replaces.
    EXPECT_EQ(systemFontCounts().fontsAskedFor, 2u);
    const Bitmap first = draw("Start 始める", sans);
    ASSERT_FALSE(first.data.isNull());
    EXPECT_EQ(systemFontCounts().fontsAskedFor, 2u);
    EXPECT_TRUE(samePixels(first, draw("Start 始める", sans)));
}

// Labels drawn on the main thread while a warm-up draws on its own take
// turns with it: every one comes out as it does alone.
TEST_F(SystemFontText, DrawingsDuringAWarmUpComeOutAsAlone) {
    std::vector<FontDefinition> warmed;
    for (int size = 10; size < 58; size += 2) warmed.push_back(font(size % 4 ? "Helvetica" : "IPAGothic", size));
    std::vector<Bitmap> during;
    {
        TextWarmup warmup(warmed);
        for (int size = 11; size < 59; size += 2) during.push_back(draw("Hint ヒント 12", font("Helvetica", size)));
    }
    for (std::size_t i = 0; i < during.size(); ++i) {
        SCOPED_TRACE(i);
        const Bitmap alone = draw("Hint ヒント 12", font("Helvetica", 11 + 2 * static_cast<int>(i)));
        ASSERT_FALSE(alone.data.isNull());
        EXPECT_TRUE(samePixels(during[i], alone));
    }
    EXPECT_LE(systemFontCounts().fontsAskedFor, kFontsPerFontMap);
}

}  // namespace

// System-font text drawn ahead by the texture cache's loader: a label that
// later shows exactly that text takes it, pixel for pixel what it would have
// drawn, without drawing on the main thread; any other text is drawn as
// before; and what nobody takes is freed when it is let go.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "system_font_fixture.h"

using namespace engine;

namespace {

constexpr const char* kPage =
    "Tap things in a room to look at them or to use them. 部屋の物をタップ。\nThe ? button shows a hint.";

// How each label of the tests is made: a box of text as the game's pages
// show them, and what one of them may change.
struct LabelSpec {
    std::string text = kPage;
    std::string font = "Helvetica";
    float size = 18;
    Size box{220, 180};
    TextHAlignment h = TextHAlignment::LEFT;
    TextVAlignment v = TextVAlignment::TOP;
    Color4B colour{255, 255, 255, 255};
    int outline = 0;
};

RefPtr<Label> makeLabel(const LabelSpec& spec) {
    RefPtr<Label> label(Label::createWithSystemFont(spec.text, spec.font, spec.size, spec.box, spec.h, spec.v));
    label->setTextColor(spec.colour);
    if (spec.outline > 0) label->enableOutline(Color4B(0, 0, 80, 255), spec.outline);
    return label;
}

class TextAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        view = GLView::createHeadless(64, 64);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        cache = director->getTextureCache();
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();  // the purge joins the loader
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // Steps frames until the loader and the poll have answered every request.
    void stepUntilAllAnswered() { ASSERT_TRUE(stepper.stepUntilTexturesAnswered()); }

    std::string prepare(const LabelSpec& spec) {
        const RefPtr<Label> label = makeLabel(spec);
        return cache->prepareText(label->getString(), label->systemFontDefinition());
    }

    // The label's text as shown, after the drawing that showing it does.
    static Texture2D* shownTexture(Label& label) {
        label.getContentSize();
        return label.getTextSprite() != nullptr ? label.getTextSprite()->getTexture() : nullptr;
    }

    testing_support::FrameStepper stepper;
    text_test::PinnedFonts fonts;
    Director* director = nullptr;
    GLView* view = nullptr;
    TextureCache* cache = nullptr;
};

std::vector<std::uint8_t> readBack(const Texture2D& texture) {
    const int width = texture.isStoredAsOneTexel() ? 1 : texture.getPixelsWide();
    const int height = texture.isStoredAsOneTexel() ? 1 : texture.getPixelsHigh();
    return testing_support::readTextureRows(texture.getName(), width, height);
}

// The texture names alive in the share group: one not freed shows here.
int liveTextureNames() {
    int live = 0;
    for (GLuint name = 1; name <= 4096; ++name) live += glIsTexture(name) == GL_TRUE ? 1 : 0;
    return live;
}

TEST_F(TextAheadTest, ALabelTakesItsTextDrawnAheadPixelForPixelWithoutDrawingOnTheMainThread) {
    const struct {
        const char* what;
        std::function<void(LabelSpec&)> change;
    } cases[] = {
        {"a page of text in a box", [](LabelSpec&) {}},
        {"centred low in its box, in colour",
         [](LabelSpec& s) {
             s.h = TextHAlignment::CENTER;
             s.v = TextVAlignment::BOTTOM;
             s.colour = Color4B(250, 200, 40, 255);
         }},
        {"outlined, no box",
         [](LabelSpec& s) {
             s.text = "Loading...";
             s.box = Size::ZERO;
             s.outline = 2;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelSpec spec;
        c.change(spec);

        // Drawn in the frame, as without asking ahead.
        const RefPtr<Label> inTheFrame = makeLabel(spec);
        const int drawnBefore = cache->getMainThreadTexts();
        Texture2D* drawn = shownTexture(*inTheFrame);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(cache->getMainThreadTexts(), drawnBefore + 1);

        const int loaderBefore = cache->getLoaderStats().textsDrawn;
        const std::string key = prepare(spec);
        ASSERT_FALSE(key.empty());
        stepUntilAllAnswered();
        EXPECT_EQ(cache->getLoaderStats().textsDrawn, loaderBefore + 1);

        // Shown twice (a box opened again): both take it, neither draws.
        for (int opening = 0; opening < 2; ++opening) {
            const RefPtr<Label> ahead = makeLabel(spec);
            Texture2D* taken = shownTexture(*ahead);
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(cache->getMainThreadTexts(), drawnBefore + 1) << "opening " << opening;
            EXPECT_EQ(taken->getPixelsWide(), drawn->getPixelsWide());
            EXPECT_EQ(taken->getPixelsHigh(), drawn->getPixelsHigh());
            EXPECT_EQ(ahead->getContentSize().width, inTheFrame->getContentSize().width);
            EXPECT_EQ(ahead->getContentSize().height, inTheFrame->getContentSize().height);
            EXPECT_EQ(taken->hasPremultipliedAlpha(), drawn->hasPremultipliedAlpha());
            EXPECT_EQ(taken->isOpaque(), drawn->isOpaque());
            EXPECT_TRUE(readBack(*taken) == readBack(*drawn)) << "the pixels differ";
        }
        cache->letPreparedTextGo(key);
    }
    EXPECT_EQ(cache->getPreparedTextCount(), 0u);
}

TEST_F(TextAheadTest, ATextDifferingInAnyPropertyFromTheOneAskedForIsDrawnAsUsual) {
    const LabelSpec asked;
    const std::string key = prepare(asked);
    stepUntilAllAnswered();

    const struct {
        const char* what;
        std::function<void(LabelSpec&)> change;
    } cases[] = {
        {"the text", [](LabelSpec& s) { s.text += "!"; }},
        {"the font", [](LabelSpec& s) { s.font = "HiraKakuProN-W6"; }},
        {"the size", [](LabelSpec& s) { s.size = 19; }},
        {"the box's width", [](LabelSpec& s) { s.box.width = 221; }},
        {"the box's height", [](LabelSpec& s) { s.box.height = 0; }},
        {"the horizontal alignment", [](LabelSpec& s) { s.h = TextHAlignment::RIGHT; }},
        {"the vertical alignment", [](LabelSpec& s) { s.v = TextVAlignment::CENTER; }},
        {"the colour", [](LabelSpec& s) { s.colour = Color4B(0, 0, 0, 255); }},
        {"an outline", [](LabelSpec& s) { s.outline = 1; }},
    };
    Texture2D* prepared = nullptr;
    {
        const RefPtr<Label> same = makeLabel(asked);
        const int before = cache->getMainThreadTexts();
        prepared = shownTexture(*same);
        ASSERT_NE(prepared, nullptr);
        ASSERT_EQ(cache->getMainThreadTexts(), before) << "the text asked for is taken";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelSpec spec;
        c.change(spec);
        const RefPtr<Label> label = makeLabel(spec);
        const int before = cache->getMainThreadTexts();
        Texture2D* shown = shownTexture(*label);
        EXPECT_EQ(cache->getMainThreadTexts(), before + 1);
        EXPECT_NE(shown, prepared);
    }
    EXPECT_EQ(cache->getPreparedTextCount(), 1u) << "the text asked for is still held";
    cache->letPreparedTextGo(key);
}

TEST_F(TextAheadTest, WhatIsLetGoIsFreedAndWhatALabelTookLivesAsLongAsTheLabel) {
    stepper.step();
    const int namesBefore = liveTextureNames();
    LabelSpec taken;
    LabelSpec untaken;
    untaken.text = "A hint nobody opens.";
    const std::string takenKey = prepare(taken);
    const std::string untakenKey = prepare(untaken);
    // Asked for twice (two boxes holding it): it stays until both let go.
    EXPECT_EQ(prepare(untaken), untakenKey);
    stepUntilAllAnswered();
    EXPECT_EQ(liveTextureNames(), namesBefore + 2);

    RefPtr<Label> label = makeLabel(taken);
    ASSERT_NE(shownTexture(*label), nullptr);
    cache->letPreparedTextGo(takenKey);
    cache->letPreparedTextGo(untakenKey);
    EXPECT_EQ(liveTextureNames(), namesBefore + 2) << "one ask still holds the untaken text";
    cache->letPreparedTextGo(untakenKey);
    EXPECT_EQ(liveTextureNames(), namesBefore + 1) << "the untaken text is freed; the label keeps its own";
    label = nullptr;
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(liveTextureNames(), namesBefore);
    EXPECT_EQ(cache->getPreparedTextCount(), 0u);

    // Let go before the loader got to it, or while it draws it: its store
    // is deleted when it arrives, and nothing waits for an answer.
    for (int i = 0; i < 4; ++i) {
        LabelSpec spec;
        spec.text = "Let go early " + std::to_string(i);
        cache->letPreparedTextGo(prepare(spec));
    }
    stepUntilAllAnswered();
    EXPECT_EQ(liveTextureNames(), namesBefore);
    EXPECT_EQ(cache->getPreparedTextCount(), 0u);
}

// A box opened before the loader has answered: the text is either drawn
// once on the main thread (the loader had not started it) or waited for and
// taken (it was being drawn), never drawn twice; and it shows the same.
TEST_F(TextAheadTest, ATextAskedForAgainBeforeItArrivesIsDrawnOnce) {
    const LabelSpec spec;
    const RefPtr<Label> reference = makeLabel(spec);
    const std::vector<std::uint8_t> expected = readBack(*shownTexture(*reference));
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        LabelSpec other = spec;
        other.size = static_cast<float>(12 + attempt);  // a text of its own each time
        const RefPtr<Label> warm = makeLabel(other);    // the loader is busy first
        const int loaderBefore = cache->getLoaderStats().textsDrawn;
        cache->prepareText(warm->getString(), warm->systemFontDefinition());
        const std::string key = prepare(spec);
        // wall clock: the main thread and the loader made to race.
        if (attempt % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(attempt * 5));

        const int mainBefore = cache->getMainThreadTexts();
        const RefPtr<Label> label = makeLabel(spec);
        Texture2D* shown = shownTexture(*label);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(readBack(*shown) == expected);
        stepUntilAllAnswered();
        const int drawings =
            cache->getMainThreadTexts() - mainBefore + cache->getLoaderStats().textsDrawn - loaderBefore;
        EXPECT_EQ(drawings, 2) << "the other text, and this one once";
        const RefPtr<Label> again = makeLabel(spec);
        EXPECT_EQ(shownTexture(*again), shown) << "later labels share what the first took";
        cache->letPreparedTextGo(key);
        cache->letPreparedTextGo(cache->preparedTextKey(warm->getString(), warm->systemFontDefinition()));
    }
    EXPECT_EQ(cache->getPreparedTextCount(), 0u);
}

// Keys are plain strings: a holder that outlived its cache (a director made
// anew) tells by the serial that its keys are not this cache's to let go.
TEST_F(TextAheadTest, ACacheMadeAnewHasANewSerialAndNoneOfTheTextsBefore) {
    const std::string key = prepare(LabelSpec{});
    const std::uint64_t before = cache->getSerial();
    auto* fresh = new TextureCache();
    EXPECT_NE(fresh->getSerial(), before);
    EXPECT_FALSE(fresh->isTextPrepared(key));
    fresh->release();
    cache->letPreparedTextGo(key);
}

}  // namespace

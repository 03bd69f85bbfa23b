#pragma once

// A director on a small headless view with the 2D projection (points are
// pixels), and a font of plain boxes with hand-set metrics, so that layout
// results can be worked out by hand and letters show as solid rectangles.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Font.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/Label.h"
#include "render/render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"
#include "support/PngWriter.h"
#include "system_font_fixture.h"

namespace label_test {

using namespace engine;

// Line height of the box font, in pixels.
constexpr float kLineHeight = 20;

// Glyphs of the box font: Latin letters and digits are 8 × 16 cells with an
// advance of 10; CJK characters 18 × 16 with an advance of 20, except '龍',
// which is wider than any line of the tests (140, advance 150). Every
// glyph sits 1 pixel right of the pen and 2 below the top of the line.
// '?' has no glyph.
class BoxFont : public Font {
public:
    FontAtlas* makeAtlas() override { return nullptr; }
    int* getKerningAmounts(const std::u16string& text, int& outLetterCount) const override {
        outLetterCount = static_cast<int>(text.size());
        if (outLetterCount == 0) return nullptr;
        return new int[static_cast<std::size_t>(outLetterCount)]();
    }
};

inline LetterDefinition boxGlyph(char16_t character, float width, int advance) {
    LetterDefinition letter;
    letter.character = character;
    letter.u = 0;
    letter.v = 0;
    letter.width = width;
    letter.height = width > 0 ? 16 : 0;
    letter.offsetX = 1;
    letter.offsetY = 2;
    letter.textureIndex = 0;
    letter.valid = true;
    letter.xAdvance = advance;
    return letter;
}

const char16_t kCJK[] = u"日本語の文章です。";

// A new atlas of the box font over one opaque white page (one reference for
// the caller). Its cells all lie at the page's top-left corner.
inline FontAtlas* makeBoxAtlas() {
    auto* font = new BoxFont();
    auto* atlas = new FontAtlas(*font);
    font->release();
    atlas->setLineHeight(kLineHeight);
    for (char16_t c = u'0'; c <= u'z'; ++c) {
        if (c != u'?') atlas->addLetter(boxGlyph(c, 8, 10));
    }
    atlas->addLetter(boxGlyph(u' ', 0, 10));
    for (const char16_t* c = kCJK; *c != 0; ++c) atlas->addLetter(boxGlyph(*c, 18, 20));
    atlas->addLetter(boxGlyph(u'龍', 140, 150));
    atlas->setPageTexture(render_test::makeTexture(256, 32, std::vector<unsigned char>(256 * 32 * 4, 255), true), 0);
    return atlas;
}

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A bitmap font written into a folder: "H" (10 × 14 at x 0), "I" (4 × 14 at
// x 12) and a space, line height 16, each glyph 1 right of the pen and 1
// below the top of the line; advances 12, 6 and 6. The page image is
// opaque white where the glyphs are and clear elsewhere.
inline std::string writeBitmapFont(const std::string& dir) {
    const int width = 32;
    const int height = 16;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4), 0);
    auto fill = [&](int x0, int w) {
        for (int y = 0; y < 14; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                for (int c = 0; c < 4; ++c) rgba[static_cast<std::size_t>((y * width + x) * 4 + c)] = 255;
            }
        }
    };
    fill(0, 10);
    fill(12, 4);
    const fixtures::Bytes png = fixtures::encodePng(fixtures::pngSpec(width, height, 6, 8, rgba));
    FILE* image = std::fopen((dir + "/hi.png").c_str(), "wb");
    if (image == nullptr) return "";
    std::fwrite(png.data(), 1, png.size(), image);
    std::fclose(image);

    const std::string descriptor =
        "info face=\"HI\" size=16 padding=0,0,0,0 spacing=1,1\n"
        "common lineHeight=16 base=13 scaleW=32 scaleH=16 pages=1 packed=0\n"
        "page id=0 file=\"hi.png\"\n"
        "chars count=3\n"
        "char id=72 x=0 y=0 width=10 height=14 xoffset=1 yoffset=1 xadvance=12 page=0 chnl=15\n"
        "char id=73 x=12 y=0 width=4 height=14 xoffset=1 yoffset=1 xadvance=6 page=0 chnl=15\n"
        "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n";
    const std::string path = dir + "/hi.fnt";
    FILE* fnt = std::fopen(path.c_str(), "wb");
    if (fnt == nullptr) return "";
    std::fwrite(descriptor.data(), 1, descriptor.size(), fnt);
    std::fclose(fnt);
    return path;
}

// A glyph label of the box font, reaching the fields tests check.
class BoxLabel : public Label {
public:
    static BoxLabel* create(FontAtlas* atlas, LabelKind kind = LabelKind::BITMAP_FONT) {
        auto* label = new BoxLabel();
        label->_kind = kind;
        // The label gives the atlas back to the cache, which does not know
        // it: the fixture keeps the atlas alive and releases it.
        label->setFontAtlas(atlas);
        label->autorelease();
        return label;
    }
    int lineCount() const { return _lineCount; }
    std::string utf8Layout() const {
        std::string text;
        StringUtils::UTF16ToUTF8(_utf16Text, text);
        return text;
    }
};

class LabelStage : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override {
        director = render_test::startFlatDirector(kWidth, kHeight);
        ASSERT_NE(director, nullptr);
        atlas = makeBoxAtlas();
        char folder[] = "/tmp/label_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
    }
    void TearDown() override {
        director->setContentScaleFactor(1);
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        if (atlas != nullptr) atlas->release();
        for (const char* name : {"/hi.png", "/hi.fnt"}) std::remove((dir + name).c_str());
        rmdir(dir.c_str());
    }

    BoxLabel* boxLabel(const std::string& text) {
        BoxLabel* label = BoxLabel::create(atlas);
        label->setString(text);
        return label;
    }

    void show(Scene* scene) {
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after starting draws nothing
    }

    // Counts pixels brighter than the background inside and outside a
    // rectangle of the frame (x, y from the bottom-left, as GL reads).
    struct Coverage {
        int inside = 0;
        int outside = 0;
    };
    static Coverage coverage(const testing_support::Pixels& frame, const Rect& box, int threshold = 40) {
        Coverage result;
        for (int row = 0; row < frame.height; ++row) {
            const int y = frame.height - 1 - row;  // GL row of this picture row
            for (int x = 0; x < frame.width; ++x) {
                const std::uint32_t pixel = frame.at(x, row);
                const int brightest = std::max({static_cast<int>(pixel >> 24), static_cast<int>((pixel >> 16) & 255),
                                                static_cast<int>((pixel >> 8) & 255)});
                if (brightest <= threshold) continue;
                const bool in = x >= box.origin.x && x < box.origin.x + box.size.width && y >= box.origin.y &&
                                y < box.origin.y + box.size.height;
                ++(in ? result.inside : result.outside);
            }
        }
        return result;
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    FontAtlas* atlas = nullptr;
    std::string dir;  // scratch files of the test
};

}  // namespace label_test

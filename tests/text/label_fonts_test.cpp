// Labels over real fonts: bitmap fonts from a descriptor, TrueType fonts
// (shared atlases, pages, distance fields, outline and glow switched on and
// off).
#include <gtest/gtest.h>

#include "engine/core/EventDispatcher.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/text/FontAtlasCache.h"
#include "label_fixture.h"

namespace label_test {
namespace {

// Checks how a label switches font, shader program and letter batches when its effects, scale or
// text change, using real font files. A test makes a label through a factory, calls setters, then
// reads getContentSize, which brings the layout up to date before placements, quads or batches are
// inspected. Shader programs are compared by pointer through the shared program cache. The label
// pointers are raw and are released with the autorelease pool, so a test may not use one after
// clearing the pool.
class LabelFonts : public LabelStage {
protected:
    static GLProgram* program(const char* name) { return GLProgramCache::getInstance()->getGLProgram(name); }
};

// The numbers follow from the written font: 'H' advances 12 and glyphs start 1 right of the pen,
// so 'I' sits at 12 + 1 = 13. 'I' and the space together add another 12, which puts the last 'H'
// at 25 and ends the line at 36.
TEST_F(LabelFonts, BitmapFontLabelLaysOutFromTheDescriptor) {
    const std::string fnt = writeBitmapFont(dir);
    Label* label = Label::createWithBMFont(fnt, "HI H");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelKind(), LabelKind::BITMAP_FONT);
    EXPECT_EQ(label->getBMFontFilePath(), fnt);
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.width, 36);
    EXPECT_FLOAT_EQ(size.height, 16);
    EXPECT_FLOAT_EQ(label->getPlacements()[1].position.x, 13);
    EXPECT_FLOAT_EQ(label->getPlacements()[3].position.x, 25);
    EXPECT_FLOAT_EQ(label->getPlacements()[3].position.y, 15);
    // The space takes a quad too, so four characters give four quads.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    // Glow needs a TrueType font; outline on and off keeps the font.
    label->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::NONE);
    label->enableOutline(Color4B(255, 0, 0, 255), 1);
    label->disableEffect();
    EXPECT_EQ(label->getLabelKind(), LabelKind::BITMAP_FONT);
    EXPECT_NE(label->getFontAtlas(), nullptr);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 36);
}

TEST_F(LabelFonts, LabelsOfOneTrueTypeFileAndSizeShareTheirAtlas) {
    // Atlases cached earlier in the process may still be there, so the test compares against this
    // count and not against zero.
    const std::size_t before = FontAtlasCache::size();
    {
        Label* first = Label::createWithTTF(TTFConfig(kDejaVu, 24), "first");
        Label* second = Label::createWithTTF(TTFConfig(kDejaVu, 24), "second");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
        EXPECT_EQ(FontAtlasCache::size(), before + 1);
        EXPECT_EQ(first->getLabelKind(), LabelKind::TRUE_TYPE);
        EXPECT_EQ(first->getGLProgram(), program(GLProgram::SHADER_NAME_LABEL_NORMAL));
        EXPECT_GT(first->getContentSize().width, 40);
    }
    // Clearing the pool releases both labels, and the shared atlas leaves the cache with them.
    // Both pointers dangle from here on, which is why they live in the inner scope.
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontAtlasCache::size(), before);
    EXPECT_EQ(Label::createWithTTF(TTFConfig("no/such.ttf", 24), "x"), nullptr);
}

TEST_F(LabelFonts, OutlineOnAndOffSwitchesTheTrueTypeFontAndProgram) {
    Label* label = Label::createWithTTF(TTFConfig(kDejaVu, 24), "Outline");
    ASSERT_NE(label, nullptr);
    // Copied as a number before the outline changes the layout, so that it can serve as the
    // reference for the wider and the restored width.
    const float plainWidth = label->getContentSize().width;

    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getTTFConfig().outline, 2);
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::OUTLINE);
    EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_LABEL_OUTLINE));
    EXPECT_GT(label->getContentSize().width, plainWidth);

    label->disableEffect();
    EXPECT_EQ(label->getTTFConfig().outline, 0);
    EXPECT_EQ(label->getLabelKind(), LabelKind::TRUE_TYPE);
    EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_LABEL_NORMAL));
    EXPECT_EQ(label->getString(), "Outline");
    // An equal width shows that the letters were laid out again with the plain font, not merely
    // drawn with another program.
    EXPECT_FLOAT_EQ(label->getContentSize().width, plainWidth);
}

// Unlike an outline, glow leaves a lasting change: after disableEffect the label uses the plain
// distance field program, not the normal one it would have had without glow.
TEST_F(LabelFonts, GlowTurnsTheFontIntoADistanceField) {
    Label* label = Label::createWithTTF(TTFConfig(kDejaVu, 25), "Glow");
    ASSERT_NE(label, nullptr);
    label->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_TRUE(label->getTTFConfig().distanceField);
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::GLOW);
    EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    label->disableEffect();
    EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
}

// The label's own getScaleX reports what the caller set, while the node holds that value times the
// font scale. With a font scale of 0.5, setScale(2) stores 2 * 0.5 = 1 in the node and still reads
// back as 2. The qualified Node:: calls bypass the label's version to see the stored value.
TEST_F(LabelFonts, DistanceFieldScaleHidesTheFontScale) {
    director->setContentScaleFactor(2);
    Label* label = Label::createWithTTF(TTFConfig(kDejaVu, 25, GlyphSet::DYNAMIC, nullptr, true), "DF");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getFontScale(), 1.0f);
    label->setScale(2);
    EXPECT_FLOAT_EQ(label->Node::getScaleX(), 2);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2);

    // At factor 2 the font scale is 1 and the two values coincide; factor 1 makes them differ, so
    // this half proves the conversion.
    director->setContentScaleFactor(1);
    Label* half = Label::createWithTTF(TTFConfig(kDejaVu, 25, GlyphSet::DYNAMIC, nullptr, true), "DF");
    ASSERT_NE(half, nullptr);
    EXPECT_FLOAT_EQ(half->getFontScale(), 0.5f);
    half->setScale(2);
    EXPECT_FLOAT_EQ(half->Node::getScaleX(), 1);
    EXPECT_FLOAT_EQ(half->getScaleX(), 2);
    half->setScaleY(4);
    EXPECT_FLOAT_EQ(half->getScaleY(), 4);
}

TEST_F(LabelFonts, GlyphsSpanningTwoPagesGetAChildBatchThatStays) {
    std::string text;
    // Covers the 94 characters from 33 to 126. The counter stops at 127, which still fits a signed
    // char.
    for (char c = '!'; c <= '~'; ++c) text += c;
    Label* label = Label::createWithTTF(TTFConfig(kDejaVu, 100), text);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    ASSERT_GE(label->getFontAtlas()->getPageCount(), 2);
    const std::size_t batches = label->getLetterBatches().size();
    EXPECT_EQ(batches, static_cast<std::size_t>(label->getFontAtlas()->getPageCount()));
    // Kept across the next setString on purpose: the batch must survive when its page has no
    // letters left to show.
    SpriteBatchNode* second = label->getLetterBatches()[1];
    EXPECT_EQ(second->getParent(), label);
    // Letter sprites are tagged with their index, from 0 up, so -1 keeps a lookup by letter tag
    // from finding a batch.
    EXPECT_EQ(second->getTag(), -1);
    EXPECT_GT(second->getTextureAtlas()->getTotalQuads(), 0);

    label->setString("!");
    label->getContentSize();
    EXPECT_EQ(label->getLetterBatches().size(), batches);
    EXPECT_EQ(second->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 1);

    // A letter of the second page becomes a sprite in that page's batch.
    label->setString(text);
    // '~' is the last glyph requested, so it lies on the last page; comparing with back() also
    // holds if the font needs more than two pages.
    Sprite* last = label->getLetter(static_cast<int>(text.size()) - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getBatchNode(), label->getLetterBatches().back());
}

TEST_F(LabelFonts, AtlasPurgeLaysTheTrueTypeLettersOutAgain) {
    Label* label = Label::createWithTTF(TTFConfig(kDejaVu, 24), "Purge");
    Label* other = BoxLabel::create(atlas);
    ASSERT_NE(label, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(label);
    scene->addChild(other);
    show(scene);
    TextureAtlas* quads = label->getTextureAtlas();
    ASSERT_EQ(quads->getTotalQuads(), 5);
    // Emptied by hand so that the count reveals a new layout: it stays 0 if the event is ignored
    // and returns to 5, one per letter of "Purge", if it is handled. No getContentSize follows, so
    // the event itself has to trigger the work.
    quads->removeAllQuads();

    // Another label's atlas is none of this label's business.
    director->getEventDispatcher()->dispatchCustomEvent(FontAtlas::EVENT_PURGE_TEXTURES, atlas);
    EXPECT_EQ(quads->getTotalQuads(), 0);
    director->getEventDispatcher()->dispatchCustomEvent(FontAtlas::EVENT_PURGE_TEXTURES, label->getFontAtlas());
    EXPECT_EQ(quads->getTotalQuads(), 5);
}

}  // namespace
}  // namespace label_test

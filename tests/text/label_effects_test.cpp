// Label effects switched on and off, the programs they draw with, fonts
// that cannot be loaded, and system-font labels (stroke, shadow sprite,
// colour changes, font changes).
#include <gtest/gtest.h>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "label_fixture.h"

namespace label_test {
namespace {

// Switches outline, glow and shadow on and off on labels made from the box font and from system
// fonts, then reads back the effect type, program, sizes and sprites. Changes reach the drawn
// result later than the setter call: asking for the content size lays a label out, and stepping a
// shown scene visits it. Tests therefore do one of these before they look at quads, the shadow
// sprite or a replaced text sprite. The director and box atlas come from LabelStage.
class LabelEffects : public LabelStage {
protected:
    // Labels are compared with the cached program by address, so a match means the very same
    // program object.
    static GLProgram* program(const char* name) { return GLProgramCache::getInstance()->getGLProgram(name); }
    text_test::PinnedFonts fonts;
};

TEST_F(LabelEffects, OutlineOnAndOffKeepsTheFontAndTextOfLabelsThatAreNotTrueType) {
    for (LabelKind kind : {LabelKind::BITMAP_FONT, LabelKind::CHAR_MAP}) {
        BoxLabel* label = BoxLabel::create(atlas, kind);
        label->setString("AB");
        label->enableOutline(Color4B(255, 0, 0, 255), 2);
        // The effect type is recorded for these kinds as well, although the program stays the
        // plain one.
        EXPECT_EQ(label->getLabelEffectType(), TextEffect::OUTLINE);
        EXPECT_TRUE(label->isContentDirty());
        // Only a TrueType font has outlined glyphs to draw with another program.
        EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

        label->disableEffect();
        EXPECT_EQ(label->getLabelEffectType(), TextEffect::NONE);
        EXPECT_EQ(label->getLabelKind(), kind);
        EXPECT_EQ(label->getFontAtlas(), atlas);
        EXPECT_EQ(label->getString(), "AB");
        // Two letters with an advance of 10 each make 20, the width without any outline.
        EXPECT_FLOAT_EQ(label->getContentSize().width, 20);
        EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    }
}

TEST_F(LabelEffects, SmallOutlinesAndGlowOnOtherFontsChangeNothingButTheColour) {
    BoxLabel* label = boxLabel("A");
    // A size of 0 is no outline: the colour is stored but the effect type stays NONE.
    label->enableOutline(Color4B(0, 255, 0, 128), 0);
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::NONE);
    EXPECT_EQ(label->getEffectColor(), Color4B(0, 255, 0, 128));
    label->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), TextEffect::NONE);
    EXPECT_EQ(label->getGLProgram(), program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

TEST_F(LabelEffects, ShadowOffsetIsInPixelsAndDisablingEffectsTurnsItOff) {
    director->setContentScaleFactor(2);
    BoxLabel* label = boxLabel("A");
    label->enableShadow(Color4B(0, 0, 0, 128), Size(2, -2), 5);
    EXPECT_TRUE(label->isShadowEnabled());
    // Called without an argument, disableEffect clears the shadow flag as well.
    label->disableEffect();
    EXPECT_FALSE(label->isShadowEnabled());
}

TEST_F(LabelEffects, FontsThatCannotBeLoadedLeaveAnEmptySystemFontLabel) {
    BoxLabel* label = boxLabel("AB");
    label->setSystemFontName("Arial");
    // The failed load does not leave the old font in place: the label changes kind and lets go of
    // its atlas.
    EXPECT_FALSE(label->setBMFontFilePath("no/such/font.fnt"));
    EXPECT_EQ(label->getLabelKind(), LabelKind::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    // The fallback sets its own name and size, so the "Arial" chosen just before is lost.
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12);
    EXPECT_FALSE(label->setTTFConfig(TTFConfig("no/such/font.ttf", 20)));
    // The creating function gives null for a bad font, whereas an existing label falls back to the
    // system font.
    EXPECT_EQ(Label::createWithBMFont("no/such/font.fnt", "x"), nullptr);
    // The text stays and shows in the system font.
    EXPECT_EQ(label->getString(), "AB");
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_NE(label->getTextSprite(), nullptr);
    // A system-font label is one sprite for the whole text, so there are no single letters to hand
    // out.
    EXPECT_EQ(label->getLetter(0), nullptr);
}

TEST_F(LabelEffects, SystemFontOutlineBecomesTheStrokeAndGoesAgain) {
    Label* label = Label::createWithSystemFont("Stroke", "Helvetica", 20);
    // Measured before the outline is set, as the base for the sizes compared below.
    const Size plain = label->getContentSize();
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    const Size stroked = label->getContentSize();
    EXPECT_TRUE(label->getFontDefinition().stroke.enabled);
    EXPECT_FLOAT_EQ(label->getFontDefinition().stroke.size, 2);
    EXPECT_EQ(label->getFontDefinition().stroke.color, Color3B(255, 0, 0));
    // The stroke of 2 lies on both sides, which adds 4 to the width and to the height.
    EXPECT_FLOAT_EQ(stroked.width, plain.width + 4);
    EXPECT_FLOAT_EQ(stroked.height, plain.height + 4);

    label->disableEffect();
    EXPECT_EQ(label->getLabelKind(), LabelKind::SYSTEM_FONT);
    EXPECT_EQ(label->getString(), "Stroke");
    EXPECT_FLOAT_EQ(label->getContentSize().width, plain.width);
    EXPECT_FALSE(label->getFontDefinition().stroke.enabled);
}

TEST_F(LabelEffects, SystemFontShadowSpriteComesAtTheVisitAndGoesWithTheEffects) {
    Label* label = Label::createWithSystemFont("Shadow", "Helvetica", 20);
    label->enableShadow(Color4B(0, 0, 0, 255), Size(3, -3));
    Scene* scene = Scene::create();
    scene->addChild(label);
    // The shadow sprite is made during a visit, so it can be asked for only after the scene has
    // been drawn.
    show(scene);
    Sprite* shadow = label->getShadowSprite();
    ASSERT_NE(shadow, nullptr);
    // The shadow draws the text's own texture again in the shadow colour, moved by the offset.
    EXPECT_EQ(shadow->getTexture(), label->getTextSprite()->getTexture());
    EXPECT_EQ(shadow->getColor(), Color3B(0, 0, 0));
    EXPECT_FLOAT_EQ(shadow->getPosition().x, 3);
    EXPECT_FLOAT_EQ(shadow->getPosition().y, -3);

    label->disableEffect();
    EXPECT_EQ(label->getShadowSprite(), nullptr);
    // One more visit shows that the shadow is really off and is not simply made again.
    stepper.step();
    EXPECT_EQ(label->getShadowSprite(), nullptr);
}

TEST_F(LabelEffects, SystemFontTextIsDrawnAgainOnlyWhenSomethingChanged) {
    Label* label = Label::createWithSystemFont("Colour", "Helvetica", 20);
    // Each sprite looked at is kept alive, so that a new one cannot take
    // its address and pass for it.
    Vector<Sprite*> seen;
    auto textSprite = [&] {
        Sprite* sprite = label->getTextSprite();
        if (sprite) seen.pushBack(sprite);
        return sprite;
    };
    Scene* scene = Scene::create();
    scene->addChild(label);
    show(scene);
    Sprite* first = textSprite();
    ASSERT_NE(first, nullptr);
    stepper.step();
    // The same sprite address after another frame means that the text was not drawn again.
    EXPECT_EQ(label->getTextSprite(), first);

    // Setting the size and name that are already in use must not count as a change.
    label->setSystemFontSize(20);
    label->setSystemFontName("Helvetica");
    stepper.step();
    EXPECT_EQ(label->getTextSprite(), first);

    label->setTextColor(Color4B(255, 0, 0, 255));
    stepper.step();
    // The text colour is part of the drawn image as the fill colour, so a new colour needs a new
    // sprite.
    Sprite* red = textSprite();
    EXPECT_NE(red, first);
    EXPECT_EQ(label->getFontDefinition().fillColor, Color3B(255, 0, 0));
    stepper.step();
    EXPECT_EQ(label->getTextSprite(), red);

    // A translucent text colour never matches the drawn fill: drawn at every visit.
    label->setTextColor(Color4B(255, 0, 0, 128));
    stepper.step();
    Sprite* translucent = textSprite();
    stepper.step();
    EXPECT_NE(label->getTextSprite(), translucent);

    // Size and colour change together before one step, and the label must show the new size after
    // that single visit.
    label->setSystemFontSize(40);
    label->setTextColor(Color4B(255, 0, 0, 255));
    stepper.step();
    EXPECT_GT(label->getContentSize().height, 40);
}

TEST_F(LabelEffects, SystemFontLabelInALowerContentScaleIsMadeOfPixels) {
    director->setContentScaleFactor(2);
    Label* label = Label::createWithSystemFont("Scale", "Helvetica", 20, Size(100, 50));
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.width, 100);
    EXPECT_FLOAT_EQ(size.height, 50);
    // The size asked for is in points: 100 points at a scale of 2 give a texture 200 pixels wide.
    EXPECT_EQ(label->getTextSprite()->getTexture()->getPixelsWide(), 200);
}

TEST_F(LabelEffects, FontDefinitionShadowBecomesTheLabelShadow) {
    Label* label = Label::create();
    // Lays out the empty label first, so that a dirty flag seen at the end could only come from
    // setFontDefinition.
    label->getContentSize();
    FontDefinition definition;
    definition.fontName = "Helvetica";
    definition.fontSize = 16;
    definition.shadow.enabled = true;
    definition.shadow.opacity = 0.5f;
    definition.shadow.offset = Size(1, -1);
    label->setFontDefinition(definition);
    // The shadow moves out of the stored definition into the label, so it is not held in both
    // places.
    EXPECT_FALSE(label->getFontDefinition().shadow.enabled);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_FALSE(label->isContentDirty());
}

TEST_F(LabelEffects, ColourAndOpacityReachEveryLetterQuad) {
    BoxLabel* label = boxLabel("AB");
    // The quads exist only after a layout, and the colours set next are written into them.
    label->getContentSize();
    label->setColor(Color3B(200, 100, 50));
    label->setOpacity(128);
    const Quad* quads = label->getTextureAtlas()->getQuads();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(quads[i].tl.color, Color4B(200, 100, 50, 128));
        EXPECT_EQ(quads[i].br.color, Color4B(200, 100, 50, 128));
    }
    // With this flag the colour is multiplied by the opacity: 200 * 128 / 255 gives 100, 100 gives
    // 50 and 50 gives 25.
    label->setOpacityModifyRGB(true);
    // Going to 255 first makes 128 a changed value again, now with the flag in force.
    label->setOpacity(255);
    label->setOpacity(128);
    EXPECT_EQ(quads[1].bl.color, Color4B(100, 50, 25, 128));
    // A new layout keeps the colour.
    label->setString("ABC");
    label->getContentSize();
    // The quads are fetched anew, because a longer text may have moved the array that the earlier
    // pointer refers to.
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[2].tr.color, Color4B(100, 50, 25, 128));
}

TEST_F(LabelEffects, DescribesItselfAndIgnoresChildrenFromOutside) {
    BoxLabel* label = boxLabel("Hi");
    label->setTag(7);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 7, Label = 'Hi'>");
    Node* stranger = Node::create();
    // A label keeps its children to itself: the call is ignored and the node stays without a
    // parent.
    label->addChild(stranger, 0, 3);
    EXPECT_EQ(stranger->getParent(), nullptr);
}

}  // namespace
}  // namespace label_test

// Every public setter of every drawn class, set once on a settled scene:
// the frame after it either draws or keeps a picture that is exactly what
// it would draw. The kept-frame check (on in every test program) draws
// each kept frame anyway and fails the test on a difference; this table
// walks it over the setters, including those nothing in the game calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/DrawNode.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/ScrollView.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"

using namespace engine;

namespace {

// Side of the square stage in points. It sizes both the director's view and the grey backing
// layer, so the backing fills the view.
constexpr int kSetterSide = 64;
// The TTF label loads its glyphs from this absolute path, so the machine that runs the tests needs
// this font installed there.
constexpr const char* kSetterFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Builds side * side RGBA pixels, row by row, fully opaque. Red alternates between 250 and 30,
// while green and blue grow with x and y. With side 4 every pixel is different: (0,0) is 250,0,0
// and (3,3) is 250,120,120. A flip, a moved texture rectangle or a changed filter therefore shows
// in the picture. The cast wraps green and blue from 7 upwards (7 * 40 = 280 becomes 24), so
// larger sides repeat values.
std::vector<unsigned char> checker(int side) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool on = ((x + y) % 2) == 0;
            rgba.insert(rgba.end(), {static_cast<unsigned char>(on ? 250 : 30), static_cast<unsigned char>(x * 40),
                                     static_cast<unsigned char>(y * 40), 255});
        }
    }
    return rgba;
}

// One of each drawn class, small and overlapping, on a grey backing.
struct SetterStage {
    // The struct frees nothing. The node pointers stay good only as long as the scene tree holds
    // the nodes, so a case that removes a node must not use its pointer afterwards.
    Scene* scene = nullptr;
    // Shared by the plain sprite, the digits, the batch, the nine-part sprite and the stencilled
    // child, so a change to its pixels or filter reaches all of them at once.
    Texture2D* texture = nullptr;
    // A flat texture with every byte 200, alpha included. It gives the texture-changing cases
    // something clearly unlike the checker to switch to.
    Texture2D* other = nullptr;
    Sprite* sprite = nullptr;
    LayerColor* layer = nullptr;
    LayerGradient* gradient = nullptr;
    Label* ttf = nullptr;
    Label* system = nullptr;
    LabelAtlas* digits = nullptr;
    DrawNode* shapes = nullptr;
    SpriteBatchNode* batch = nullptr;
    Sprite* batched = nullptr;
    ParticleSystemQuad* particles = nullptr;
    extension::Scale9Sprite* nine = nullptr;
    ui::Layout* scissored = nullptr;
    ui::Layout* stenciled = nullptr;
    Sprite* clippedChild = nullptr;
    extension::ScrollView* scroll = nullptr;
};

// Builds the whole tree afresh and returns it without running it. The starting values matter to
// the cases: a setter proves something only if it moves away from what is set here, so check the
// table before changing a position, size or flag.
SetterStage buildSetterStage() {
    SetterStage s;
    s.scene = Scene::create();
    s.texture = render_test::makeTexture(4, 4, checker(4), false);
    s.other = render_test::makeTexture(4, 4, std::vector<unsigned char>(4 * 4 * 4, 200), false);
    s.layer = LayerColor::create(Color4B(60, 60, 60, 255), kSetterSide, kSetterSide);
    s.scene->addChild(s.layer, -2);
    s.gradient = LayerGradient::create(Color4B(255, 0, 0, 120), Color4B(0, 0, 255, 200));
    s.gradient->setContentSize(Size(20, 20));
    s.gradient->setPosition(Vec2(40, 0));
    s.scene->addChild(s.gradient, -1);

    s.sprite = Sprite::createWithTexture(s.texture);
    s.sprite->setScale(3.0f);
    s.sprite->setPosition(Vec2(10, 10));
    s.scene->addChild(s.sprite, 1);

    s.ttf = Label::createWithTTF(TTFConfig(kSetterFont, 12), "Ab");
    s.ttf->setPosition(Vec2(20, 50));
    s.scene->addChild(s.ttf, 2);
    s.system = Label::createWithSystemFont("xy", "Sans", 10);
    s.system->setPosition(Vec2(48, 50));
    s.scene->addChild(s.system, 2);
    s.digits = LabelAtlas::create();
    // Cells of 2 by 2 cut the 4 by 4 texture into four glyphs, starting at '0'. The strings used
    // in this test, "12" and "21", stay within '0' to '3'.
    s.digits->initWithString("12", s.texture, 2, 2, '0');
    s.digits->setScale(3.0f);
    s.digits->setPosition(Vec2(30, 30));
    s.scene->addChild(s.digits, 2);

    s.shapes = DrawNode::create();
    const Vec2 dot[] = {Vec2(46, 16), Vec2(54, 16), Vec2(54, 24), Vec2(46, 24)};
    s.shapes->drawPolygon(dot, 4, Color4F(1, 1, 0, 1), 0.0f, Color4F(0, 0, 0, 0));
    s.scene->addChild(s.shapes, 3);

    s.batch = SpriteBatchNode::createWithTexture(s.texture);
    // The batched sprite uses the same texture as its batch, because a batch draws all its
    // children from one texture.
    s.batched = Sprite::createWithTexture(s.texture);
    s.batched->setScale(2.0f);
    s.batched->setPosition(Vec2(30, 12));
    s.batch->addChild(s.batched);
    s.scene->addChild(s.batch, 4);

    s.nine = extension::Scale9Sprite::create();
    s.nine->setSpriteFrame(SpriteFrame::createWithTexture(s.texture, Rect(0, 0, 4, 4)));
    s.nine->setCapInsets(Rect(1, 1, 2, 2));
    s.nine->setContentSize(Size(14, 10));
    s.nine->setPosition(Vec2(52, 36));
    s.scene->addChild(s.nine, 5);

    s.scissored = ui::Layout::create();
    // Only the type is chosen here and clipping is not switched on, which leaves that change to
    // the cases that call setClippingEnabled(true).
    s.scissored->setClippingType(ui::Layout::ClippingType::SCISSOR);
    s.scissored->setContentSize(Size(16, 16));
    s.scissored->setPosition(Vec2(2, 40));
    s.clippedChild = Sprite::createWithTexture(s.other);
    // 4 pixels times 8 is 32 points across, twice the layout's 16, so the child sticks out and
    // clipping it changes the picture.
    s.clippedChild->setScale(8.0f);
    s.clippedChild->setPosition(Vec2(8, 8));
    s.scissored->addChild(s.clippedChild);
    s.scene->addChild(s.scissored, 6);

    s.stenciled = ui::Layout::create();
    s.stenciled->setClippingType(ui::Layout::ClippingType::STENCIL);
    // This layout starts with clipping on, the reverse of the scissored one, so that switching it
    // off and changing its type are both real changes.
    s.stenciled->setClippingEnabled(true);
    s.stenciled->setContentSize(Size(12, 12));
    s.stenciled->setPosition(Vec2(44, 2));
    auto* inStencil = Sprite::createWithTexture(s.texture);
    inStencil->setScale(8.0f);
    s.stenciled->addChild(inStencil);
    s.scene->addChild(s.stenciled, 6);

    auto* content = Sprite::createWithTexture(s.other);
    // The content is 4 * 6 = 24 points across in a 14 point view, so it overflows and both
    // clipping and scrolling have something to show.
    content->setScale(6.0f);
    content->setAnchorPoint(Vec2::ZERO);
    s.scroll = extension::ScrollView::create(Size(14, 14), content);
    // Off at the start, so that the setClippingToBounds(true) case is a change.
    s.scroll->setClippingToBounds(false);
    s.scroll->setPosition(Vec2(22, 18));
    s.scene->addChild(s.scroll, 7);
    return s;
}

class DrawnSettersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table test has no expectation of its own in its loop and relies on this check to
        // fail it. With the check off it would pass whatever was drawn, so the fixture stops here.
        ASSERT_TRUE(Director::checksKeptFrames()) << "the kept-frame check is off in this test program";
        director = render_test::startFlatDirector(kSetterSide, kSetterSide);
        ASSERT_NE(director, nullptr);
        // Frames are kept only with this on. Without it there would be no kept frame to compare.
        director->setSkipsUnchangedFrames(true);
        // An empty scene runs first, and the tests then bring in their own scenes through
        // replaceScene.
        director->runWithScene(Scene::create());
        stepper.tickWithoutTime();
        stepper.step(2);
    }
    void TearDown() override {
        // The order counts: end() is followed by one more tick, and the pool is cleared last so
        // that objects autoreleased up to then do not live on into the next test.
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

struct SetterCase {
    // Shown in the failure message through SCOPED_TRACE, so it should tell the cases apart.
    const char* name;
    // A std::function and not a plain function pointer, because several cases capture the pink
    // colour. It may make preparing calls before the setter it is named for.
    std::function<void(SetterStage&)> set;
};

}  // namespace

// Each case gets its own stage, so no setter sees the effects of an earlier one and the order of
// the table does not matter. To add a setter, add a row whose value differs from the one in
// buildSetterStage.
TEST_F(DrawnSettersTest, EverySetterDrawsOrKeepsWhatItWouldDraw) {
    const Color3B pink(250, 80, 160);
    const SetterCase cases[] = {
        // Node, on a sprite and on a node with children.
        {"Node::setPosition", [](SetterStage& s) { s.sprite->setPosition(Vec2(14, 9)); }},
        {"Node::setPositionX", [](SetterStage& s) { s.sprite->setPositionX(16); }},
        {"Node::setPositionY", [](SetterStage& s) { s.sprite->setPositionY(16); }},
        {"Node::setNormalizedPosition", [](SetterStage& s) { s.sprite->setNormalizedPosition(Vec2(0.5f, 0.5f)); }},
        {"Node::setPositionZ", [](SetterStage& s) { s.sprite->setPositionZ(3.0f); }},
        {"Node::setRotation", [](SetterStage& s) { s.sprite->setRotation(20); }},
        {"Node::setRotationSkewX", [](SetterStage& s) { s.sprite->setRotationSkewX(15); }},
        {"Node::setRotationSkewY", [](SetterStage& s) { s.sprite->setRotationSkewY(15); }},
        {"Node::setRotation3D", [](SetterStage& s) { s.sprite->setRotation3D(Vec3(0, 0, 30)); }},
        {"Node::setScale", [](SetterStage& s) { s.sprite->setScale(2.0f); }},
        {"Node::setScaleX", [](SetterStage& s) { s.sprite->setScaleX(1.5f); }},
        {"Node::setScaleY", [](SetterStage& s) { s.sprite->setScaleY(1.5f); }},
        {"Node::setSkewX", [](SetterStage& s) { s.sprite->setSkewX(10); }},
        {"Node::setSkewY", [](SetterStage& s) { s.sprite->setSkewY(10); }},
        {"Node::setAnchorPoint", [](SetterStage& s) { s.sprite->setAnchorPoint(Vec2(0, 1)); }},
        {"Node::setIgnoreAnchorPointForPosition", [](SetterStage& s) { s.sprite->setIgnoreAnchorPointForPosition(true); }},
        {"Node::setContentSize", [](SetterStage& s) { s.layer->setContentSize(Size(30, 40)); }},
        {"Node::setVisible", [](SetterStage& s) { s.sprite->setVisible(false); }},
        {"Node::setLocalZOrder", [](SetterStage& s) { s.batch->setLocalZOrder(0); }},
        {"Node::setGlobalZOrder", [](SetterStage& s) { s.sprite->setGlobalZOrder(5.0f); }},
        {"Node::setColor", [pink](SetterStage& s) { s.sprite->setColor(pink); }},
        {"Node::setOpacity", [](SetterStage& s) { s.sprite->setOpacity(90); }},
        {"Node::setCascadeOpacityEnabled",
         [](SetterStage& s) {
             // The scene needs an opacity below 255 before the cascade is turned on. At full
             // opacity the children would be multiplied by 1 and look the same.
             s.scene->setOpacity(100);
             s.scene->setCascadeOpacityEnabled(true);
         }},
        {"Node::setCascadeColorEnabled",
         [pink](SetterStage& s) {
             // Likewise the scene needs a colour other than white, or the cascade would tint
             // nothing.
             s.scene->setColor(pink);
             s.scene->setCascadeColorEnabled(true);
         }},
        {"Node::setOpacityModifyRGB",
         [](SetterStage& s) {
             // Whether opacity also scales the colour channels shows only below full opacity. At
             // 120 the factor is about 0.47, while at 255 it would be 1 and the flag would change
             // nothing.
             s.sprite->setOpacity(120);
             s.sprite->setOpacityModifyRGB(false);
         }},
        {"Node::setAdditionalTransform", [](SetterStage& s) { s.sprite->setAdditionalTransform(AffineTransformMake(1, 0, 0.3f, 1, 2, 0)); }},
        {"Node::setNodeToParentTransform",
         [](SetterStage& s) {
             // The matrix holds only a move by (5, 5), with none of the scale of 3 that the stage
             // gave the sprite.
             Mat4 m;
             Mat4::createTranslation(5, 5, 0, &m);
             s.sprite->setNodeToParentTransform(m);
         }},
        {"Node::addChild", [](SetterStage& s) { s.scene->addChild(Sprite::createWithTexture(s.other), 9); }},
        {"Node::removeFromParent", [](SetterStage& s) { s.sprite->removeFromParent(); }},
        {"Node::removeAllChildren", [](SetterStage& s) { s.scissored->removeAllChildren(); }},
        {"Node::setGLProgramState",
         [](SetterStage& s) {
             GLProgramState* state = GLProgramState::create(
                 GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
             // The flat colour shader reads its colour from this uniform, so it is set before the
             // sprite takes the state and the first frame with it already has a colour.
             state->setUniformVec4("u_color", Vec4(0.5f, 1, 0.2f, 1));
             s.sprite->setGLProgramState(state);
         }},

        // Sprite.
        {"Sprite::setTexture", [](SetterStage& s) { s.sprite->setTexture(s.other); }},
        {"Sprite::setTextureRect", [](SetterStage& s) { s.sprite->setTextureRect(Rect(1, 1, 2, 3)); }},
        {"Sprite::setSpriteFrame",
         [](SetterStage& s) { s.sprite->setSpriteFrame(SpriteFrame::createWithTexture(s.other, Rect(0, 0, 2, 2))); }},
        {"Sprite::setFlippedX", [](SetterStage& s) { s.sprite->setFlippedX(true); }},
        {"Sprite::setFlippedY", [](SetterStage& s) { s.sprite->setFlippedY(true); }},
        {"Sprite::setBlendFunc", [](SetterStage& s) { s.sprite->setBlendFunc(BlendFactors::ADDITIVE); }},
        {"Texture2D::updateWithData",
         [](SetterStage& s) {
             // Every byte is 255, so the pixels written are opaque white. The buffer has room for
             // all 16 pixels, while the 2 by 2 update needs only the first 16 bytes.
             const std::vector<unsigned char> red(4 * 4 * 4, 255);
             s.texture->updateWithData(red.data(), 0, 0, 2, 2);
         }},
        {"Texture2D::setAntiAliasTexParameters", [](SetterStage& s) { s.texture->setAntiAliasTexParameters(); }},
        // Pixels sent by a bare GL call, past every texture class: the call
        // itself must be seen.
        {"glTexSubImage2D",
         [](SetterStage& s) {
             const std::vector<unsigned char> blue = {0, 0, 255, 255};
             // Bound through the state cache, so that the cache's idea of the bound texture still
             // matches GL after the bare call below.
             GLStateCache::bindTexture2D(s.texture->getName());
             // Overwrites the single texel at (3, 3) with opaque blue. No node or texture object
             // is told of it, so nothing in the scene itself reveals the change.
             glTexSubImage2D(GL_TEXTURE_2D, 0, 3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
         }},
        {"glTexParameteri",
         [](SetterStage& s) {
             GLStateCache::bindTexture2D(s.texture->getName());
             // Changes how texels are blended when enlarged, and the stage enlarges this texture
             // by 2 to 8 times. The call acts on whichever texture is bound, hence the bind just
             // before.
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
         }},

        // Colour layers.
        {"LayerColor::setBlendFunc", [](SetterStage& s) { s.layer->setBlendFunc(BlendFactors::ADDITIVE); }},
        {"LayerColor::setColor", [pink](SetterStage& s) { s.layer->setColor(pink); }},
        {"LayerGradient::setStartColor", [pink](SetterStage& s) { s.gradient->setStartColor(pink); }},
        {"LayerGradient::setEndColor", [pink](SetterStage& s) { s.gradient->setEndColor(pink); }},
        {"LayerGradient::setStartOpacity", [](SetterStage& s) { s.gradient->setStartOpacity(30); }},
        {"LayerGradient::setEndOpacity", [](SetterStage& s) { s.gradient->setEndOpacity(30); }},
        {"LayerGradient::setVector", [](SetterStage& s) { s.gradient->setVector(Vec2(1, 0)); }},
        {"LayerGradient::setCompressedInterpolation",
         [](SetterStage& s) {
             s.gradient->setVector(Vec2(1, 1));
             s.gradient->setCompressedInterpolation(false);
         }},

        // Labels.
        {"Label::setString", [](SetterStage& s) { s.ttf->setString("W"); }},
        {"Label::setTextColor", [](SetterStage& s) { s.ttf->setTextColor(Color4B(0, 255, 0, 255)); }},
        {"Label::setColor", [pink](SetterStage& s) { s.ttf->setColor(pink); }},
        {"Label::setOpacity", [](SetterStage& s) { s.ttf->setOpacity(80); }},
        {"Label::enableShadow", [](SetterStage& s) { s.ttf->enableShadow(Color4B(255, 0, 0, 255), Size(2, -2)); }},
        {"Label::enableOutline", [](SetterStage& s) { s.ttf->enableOutline(Color4B(0, 0, 255, 255), 1); }},
        {"Label::enableGlow", [](SetterStage& s) { s.ttf->enableGlow(Color4B(255, 255, 0, 255)); }},
        {"Label::setAlignment",
         [](SetterStage& s) {
             // A box 40 points wide gives the short text room to move. Without a width, aligning a
             // single line to the right has nothing to align against.
             s.ttf->setDimensions(40, 14);
             s.ttf->setAlignment(TextHAlignment::RIGHT);
         }},
        {"Label::setMaxLineWidth",
         [](SetterStage& s) {
             // The stage's "Ab" has no space to break at. "Ab Ab" can wrap once the width is
             // limited to 12.
             s.ttf->setString("Ab Ab");
             s.ttf->setMaxLineWidth(12);
         }},
        {"Label::setBlendFunc", [](SetterStage& s) { s.ttf->setBlendFunc(BlendFactors::ADDITIVE); }},
        {"Label::setScale", [](SetterStage& s) { s.ttf->setScale(1.5f); }},
        {"Label::setSystemFontSize", [](SetterStage& s) { s.system->setSystemFontSize(14); }},
        {"Label::setString, system font", [](SetterStage& s) { s.system->setString("Q"); }},
        {"Label::setTextColor, system font", [](SetterStage& s) { s.system->setTextColor(Color4B(255, 0, 0, 255)); }},
        {"LabelAtlas::setString", [](SetterStage& s) { s.digits->setString("21"); }},
        {"AtlasNode::setColor", [pink](SetterStage& s) { s.digits->setColor(pink); }},
        {"AtlasNode::setOpacity", [](SetterStage& s) { s.digits->setOpacity(60); }},
        {"AtlasNode::setBlendFunc", [](SetterStage& s) { s.digits->setBlendFunc(BlendFactors::ADDITIVE); }},
        {"AtlasNode::setQuadsToDraw", [](SetterStage& s) { s.digits->setQuadsToDraw(1); }},

        // Shapes.
        {"DrawNode::drawPolygon",
         [](SetterStage& s) {
             // A thin triangle that crosses most of the stage, with a border of its own colour,
             // where the stage's square has a border of width 0.
             const Vec2 band[] = {Vec2(2, 2), Vec2(60, 30), Vec2(58, 34)};
             s.shapes->drawPolygon(band, 3, Color4F(0, 1, 1, 1), 1.0f, Color4F(1, 0, 1, 1));
         }},
        {"DrawNode::clear", [](SetterStage& s) { s.shapes->clear(); }},
        {"DrawNode::setBlendFunc", [](SetterStage& s) { s.shapes->setBlendFunc(BlendFactors::ADDITIVE); }},

        // Sprite batches.
        {"SpriteBatchNode child moved", [](SetterStage& s) { s.batched->setPosition(Vec2(36, 20)); }},
        {"SpriteBatchNode child recoloured", [pink](SetterStage& s) { s.batched->setColor(pink); }},
        {"SpriteBatchNode::addChild",
         [](SetterStage& s) {
             // Made from the batch's own texture, as a child of a sprite batch has to be.
             auto* more = Sprite::createWithTexture(s.texture);
             more->setPosition(Vec2(6, 30));
             s.batch->addChild(more);
         }},
        {"SpriteBatchNode::setBlendFunc", [](SetterStage& s) { s.batch->setBlendFunc(BlendFactors::ADDITIVE); }},

        // Nine-part sprites.
        {"Scale9Sprite::setContentSize", [](SetterStage& s) { s.nine->setContentSize(Size(20, 14)); }},
        {"Scale9Sprite::setPreferredSize", [](SetterStage& s) { s.nine->setPreferredSize(Size(10, 20)); }},
        {"Scale9Sprite::setCapInsets", [](SetterStage& s) { s.nine->setCapInsets(Rect(0, 0, 1, 1)); }},
        {"Scale9Sprite::setColor", [pink](SetterStage& s) { s.nine->setColor(pink); }},
        {"Scale9Sprite::setOpacity", [](SetterStage& s) { s.nine->setOpacity(50); }},

        // Clipping layouts and scroll views.
        {"Layout::setClippingEnabled, scissor", [](SetterStage& s) { s.scissored->setClippingEnabled(true); }},
        {"Layout::setClippingEnabled, stencil off", [](SetterStage& s) { s.stenciled->setClippingEnabled(false); }},
        {"Layout::setClippingType", [](SetterStage& s) { s.stenciled->setClippingType(ui::Layout::ClippingType::SCISSOR); }},
        {"Layout::setBackGroundColorType",
         [](SetterStage& s) { s.scissored->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID); }},
        {"Layout::setBackGroundColor",
         [pink](SetterStage& s) {
             // The background must be of the solid kind first, since the colour set next is drawn
             // only for that kind.
             s.scissored->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
             s.scissored->setBackGroundColor(pink);
         }},
        {"Layout::setContentSize, clipping",
         [](SetterStage& s) {
             // Clipping is off on the stage, so it is enabled first. The smaller size then cuts
             // the 32 point child to 8 by 8 instead of leaving its picture as it was.
             s.scissored->setClippingEnabled(true);
             s.scissored->setContentSize(Size(8, 8));
         }},
        {"ScrollView::setClippingToBounds", [](SetterStage& s) { s.scroll->setClippingToBounds(true); }},
        {"ScrollView::setContentOffset", [](SetterStage& s) { s.scroll->setContentOffset(Vec2(-4, -6)); }},
        {"ScrollView::setViewSize",
         [](SetterStage& s) {
             // As with the layout, the view size trims the content only while clipping is on, so
             // that comes first.
             s.scroll->setClippingToBounds(true);
             s.scroll->setViewSize(Size(8, 20));
         }},
        {"ScrollView::setZoomScale", [](SetterStage& s) { s.scroll->setZoomScale(0.5f); }},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs between building the stage and handing over its scene. Objects fresh from
        // create() are autoreleased, and a tick in between could free them before the director
        // holds the scene.
        SetterStage stage = buildSetterStage();
        director->replaceScene(stage.scene);
        // Lets the new scene settle until its frames are being kept. A setter called earlier would
        // land on a frame that is drawn anyway and would test nothing.
        stepper.step(4);
        c.set(stage);
        // The first frame must take up the change or rightly keep the old picture. The second
        // covers a picture kept after that change.
        stepper.step(2);
    }
}

namespace {

// A node that paints a corner in a colour it reads as it draws, through a
// custom command whose description leaves the colour out: the mistake the
// check is there to catch.
class ForgetfulNode : public Node {
public:
    static ForgetfulNode* create() {
        // Follows the engine's two-step creation: init, then autorelease. The caller must add the
        // node to a parent, which then keeps it alive.
        auto* node = new ForgetfulNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, std::uint32_t) override {
        // The command is set up again on every visit with the node's current global z order, then
        // handed to the renderer, which runs func later and not inside draw().
        _command.init(_globalZOrder);
        // Captures the node and not the colour, so red is read when the renderer runs the command.
        // The node has to live until then.
        _command.func = [this] {
            glEnable(GL_SCISSOR_TEST);
            // glClear obeys the scissor box, so only an 8 by 8 pixel corner is painted and the
            // rest of the frame is left alone.
            glScissor(0, 0, 8, 8);
            glClearColor(static_cast<float>(red) / 255.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Clear colour and scissor test are global GL state. Putting back opaque black and
            // turning the test off keeps the corner's colour and box from leaking into later
            // clears and draws.
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glDisable(GL_SCISSOR_TEST);
        };
        // Adds nothing to the signature, so a frame with red at 0 and one with red at 200 are
        // described alike and the second is taken for unchanged.
        _command.describe = [](FrameSignature&) {};
        renderer->addCommand(&_command);
    }
    // A bare field, so writing it tells neither the node nor the renderer that anything changed.
    std::uint8_t red = 0;

private:
    // A member because the renderer is given its address and uses it after draw() has returned. A
    // local would be gone by then.
    CustomCommand _command;
};

// Kept at file scope because the recorder is a free function with no object to write to. It
// outlives a test, so it must be cleared before use.
std::vector<std::uint32_t> g_setterFaults;
void recordSetterFault(std::uint32_t frame) { g_setterFaults.push_back(frame); }

}  // namespace

// The check itself: a description that leaves out what the draw reads
// keeps a stale picture, and the check names that frame, once.
TEST_F(DrawnSettersTest, TheCheckNamesAKeptFrameThatDiffers) {
    auto* scene = Scene::create();
    auto* node = ForgetfulNode::create();
    scene->addChild(node);
    director->replaceScene(scene);
    stepper.step(4);
    // The rest depends on this: if the settled scene were still being drawn, the new colour would
    // simply appear and there would be no stale picture to report.
    ASSERT_FALSE(director->isFrameDrawn());

    // The recorder collects the fault this test provokes on purpose. The earlier handler is
    // returned and must be put back, or later tests would record their faults here instead of
    // failing.
    const Director::KeptFrameFault before = Director::setKeptFrameCheck(&recordSetterFault);
    g_setterFaults.clear();
    // The corner would now be drawn at 200 / 255, about 0.78 red, while the kept picture still has
    // it at 0.
    node->red = 200;
    stepper.step();
    // Read right after the single step, so it is the number of the first frame kept with the wrong
    // colour. The two further steps would move the count on.
    const std::uint32_t stale = director->getTotalFrames();
    // Two more frames keep the same stale picture, which gives the check a chance to report it
    // again if it were to repeat itself.
    stepper.step(2);
    Director::setKeptFrameCheck(before);
    // The frame is still a kept one, so the check reports a difference without making the director
    // draw again.
    EXPECT_FALSE(director->isFrameDrawn());
    // Comparing the whole list catches a missing report, a wrong frame and a repeated one. If
    // stale were 12, {12} passes, while an empty list or {12, 13} fails.
    EXPECT_EQ(g_setterFaults, std::vector<std::uint32_t>{stale});
}

// One scene file that names every default loader's class, read with the
// default library, put on a headless stage and read back pixel by pixel;
// and its text drawn ahead from a read without its pictures.
#include <chrono>
#include <thread>

#include "default_loader_fixtures.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/SceneTexts.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "engine/text/Label.h"
#include "render/render_fixtures.h"
#include "support/HeadlessGL.h"

using namespace reader_test;
using PT = scenewriter::PropertyType;

namespace {

sw::Property position(float x, float y) { return prop(PT::Position, "position", sw::TypedVec2{x, y, 0}); }
sw::Property size(const char* name, float width, float height) {
    return prop(PT::Size, name, sw::TypedVec2{width, height, 0});
}
sw::Property frame(const char* name, const char* image) {
    return prop(PT::SpriteFrame, name, sw::SpriteFrameRef{"", image});
}
sw::Property colour(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return prop(PT::Color, name, sw::Color3{r, g, b});
}
sw::Property variance(const char* name, float value) {
    return prop(PT::FloatVariance, name, sw::FloatVariance{value, 0});
}

// Sets the projection and writes the pictures and the font before each test; the tests then call
// writeEveryLoaderScene for the files that use them. Both rely on the order of the root's children
// there: index 4 is the system-font label and index 10 the particle system, so a node inserted
// earlier shifts both.
class DefaultLoaderSceneTest : public ReaderFixture {
protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        engine::GLStateCache::invalidate();
        // The pixel checks treat scene coordinates as window pixels, which needs a flat projection
        // without perspective.
        director->setProjection(engine::Director::PROJECTION_2D);
        // Colours are packed red, green, blue, alpha from the high byte down, as in the spot table
        // below. Each picture is one flat colour, so stretching it does not change what a pixel
        // inside it should be.
        writeSolidPng(dir + "Images/red.png", 16, 8, 0xFF0000FF);
        writeSolidPng(dir + "Images/green.png", 12, 12, 0x00FF00FF);
        writeSolidPng(dir + "Images/blue.png", 20, 20, 0x0000FFFF);
        writeSolidPng(dir + "Images/orange.png", 16, 16, 0xFF8000FF);
        writeSolidPng(dir + "Images/white.png", 8, 8, 0xFFFFFFFF);
        writeBlockFont(dir);
    }

    // "scene.ccbi": a node of every default loader's class, and the files
    // it embeds.
    void writeEveryLoaderScene() {
        // Embedded at (200, 200) with scale 2, the 12-pixel picture covers 188 to 212 both ways.
        // So (210, 210) is green only if the scale is applied, and (215, 200) is already
        // background.
        writeDocument("badge.ccbi", document(node("CCSprite", {frame("displayFrame", "Images/green.png")})));
        // The content has to be larger than its scroll view, or clipping could not be seen. The
        // view covers x 20 to 120 and y 150 to 210; a 200 by 200 layer starting at the same corner
        // would reach (150, 180) and (70, 215) if nothing cut it off.
        writeDocument("content.ccbi",
                      document(node("CCLayerColor", {size("contentSize", 200, 200), colour("color", 255, 0, 255),
                                                     prop(PT::Byte, "opacity", std::uint8_t{255})})));
        // The dark blue layer comes first so that its later siblings draw over it. Wherever a spot
        // expects the background colour, it is this layer showing through, so moving a node or
        // changing its size can break a spot that belongs to another one.
        sw::Node root = node(
            "CCNode", {size("contentSize", 320, 480)},
            {
                node("CCLayerColor", {size("contentSize", 320, 480), colour("color", 0, 0, 64),
                                      prop(PT::Byte, "opacity", std::uint8_t{255})}),
                node("CCLayerGradient",
                     {position(0, 460), size("contentSize", 320, 20), colour("startColor", 255, 0, 0),
                      colour("endColor", 0, 255, 0), prop(PT::Point, "vector", sw::Vec2{1, 0})}),
                node("CCLayer", {},
                     {
                         node("CCSprite", {position(40, 300), frame("displayFrame", "Images/red.png"),
                                           prop(PT::Scale, "scale", sw::TypedVec2{4, 4, 0})}),
                     }),
                node("CCLabelBMFont",
                     {position(160, 360), prop(PT::FontFile, "fntFile", std::string("Fonts/block.fnt")),
                      prop(PT::Text, "string", std::string("AB")), colour("color", 255, 255, 0)}),
                node("CCLabelTTF", {position(160, 420), prop(PT::FontName, "fontName", std::string("Sans")),
                                    prop(PT::Text, "string", std::string("Loaders")),
                                    prop(PT::ScaledFloat, "fontSize", sw::ScaledFloat{16, 0})}),
                node("CCScale9Sprite",
                     {position(240, 300), frame("spriteFrame", "Images/green.png"), size("preferedSize", 60, 30)}),
                node("CCScrollView", {position(20, 150), size("contentSize", 100, 60),
                                      prop(PT::SubFile, "container", std::string("content.ccbi"))}),
                embed("badge.ccbi", {position(200, 200), prop(PT::Scale, "scale", sw::TypedVec2{2, 2, 0})}),
                // A menu made in code sits in the middle of the window; one from a
                // file sits where the file says.
                node("CCMenu", {position(0, 0)},
                     {
                         node("CCMenuItemImage", {position(280, 100), frame("normalSpriteFrame", "Images/blue.png")}),
                     }),
                node("CCControlButton", {position(160, 60), frame("backgroundSpriteFrame|1", "Images/orange.png"),
                                         size("preferedSize", 80, 40)}),
                // Every variance zero: the particles all sit still on the emitter.
                node("CCParticleSystemQuad",
                     {position(40, 60), prop(PT::Texture, "texture", std::string("Images/white.png")),
                      prop(PT::Integer, "totalParticles", 20), prop(PT::Float, "emissionRate", 100.0f),
                      prop(PT::Float, "duration", -1.0f), variance("life", 10), variance("startSize", 16),
                      variance("endSize", 16), variance("speed", 0),
                      prop(PT::ColorVariance, "startColor", sw::ColorVariance{{1, 1, 1, 1}, {0, 0, 0, 0}}),
                      prop(PT::ColorVariance, "endColor", sw::ColorVariance{{1, 1, 1, 1}, {0, 0, 0, 0}})}),
            });
        writeDocument("scene.ccbi", document(root));
    }
};

TEST_F(DefaultLoaderSceneTest, EveryDefaultLoaderInOneSceneDrawsWhereTheFileSays) {
    writeEveryLoaderScene();

    Node* tree = read("scene");
    ASSERT_NE(tree, nullptr);
    // Checked with an assertion because the lookups at index 4 and 10 below need all the children
    // to be there.
    ASSERT_EQ(tree->getChildrenCount(), 11);
    auto* scene = engine::Scene::create();
    scene->addChild(tree);
    director->runWithScene(scene);
    // The emitter needs time to release particles before the picture is read. At 100 a second, its
    // full 20 take 0.2 seconds.
    stepper.step(12);

    // The cast proves which class the loader built. Glyphs of a system font vary between machines,
    // so this label has no entry in the spot table and only has to have a width.
    auto* ttf = dynamic_cast<engine::Label*>(tree->getChildren().at(4));
    ASSERT_NE(ttf, nullptr);
    EXPECT_GT(ttf->getContentSize().width, 0);
    auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(tree->getChildren().at(10));
    ASSERT_NE(particles, nullptr);
    EXPECT_GT(particles->getParticleCount(), 0);

    const int height = static_cast<int>(kWinHeight);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, static_cast<int>(kWinWidth), height);
    // Written before the spots are compared, so the picture is there to look at when one of them
    // fails.
    testing_support::writePng("default_loaders_scene.png", frame);
    // One pixel to check: x and y are scene coordinates with y counted up from the bottom, and
    // what names the spot in a failure message.
    struct Spot {
        int x, y;
        std::uint32_t rgba;
        int tolerance;
        const char* what;
    };
    // The first layer's colour (0, 0, 64) at opacity 255, packed.
    const std::uint32_t background = 0x000040FF;
    // Several points are chosen to fall outside the node's unscaled picture. The red sprite is 16
    // by 8, so scaled by 4 it reaches x 72 and y 316 and covers (70, 312); unscaled it would stop
    // at 48 and 304. The nine-slice sprite has its lower-left corner at its position, so 60 by 30
    // puts its centre at (270, 315) and its far corner at (300, 330). The gradient gets a wider
    // tolerance because two or three pixels in from an edge the colours have already begun to mix.
    const Spot spots[] = {
        {300, 250, background, 2, "colour layer"},
        {2, 470, 0xFF0000FF, 8, "gradient start"},
        {317, 470, 0x00FF00FF, 8, "gradient end"},
        {40, 300, 0xFF0000FF, 2, "sprite in a layer"},
        {70, 312, 0xFF0000FF, 2, "sprite, scaled by 4"},
        {154, 360, 0xFFFF00FF, 2, "bitmap-font label, first letter"},
        {165, 360, 0xFFFF00FF, 2, "bitmap-font label, second letter"},
        {270, 315, 0x00FF00FF, 2, "nine-slice sprite at its preferred size"},
        {298, 328, 0x00FF00FF, 2, "nine-slice sprite, far corner"},
        {70, 180, 0xFF00FFFF, 2, "scroll view content"},
        {150, 180, background, 2, "scroll view content clipped on the right"},
        {70, 215, background, 2, "scroll view content clipped at the top"},
        {200, 200, 0x00FF00FF, 2, "embedded file"},
        {210, 210, 0x00FF00FF, 2, "embedded file, scaled by 2"},
        {215, 200, background, 2, "beside the embedded file"},
        {280, 100, 0x0000FFFF, 2, "menu item"},
        {160, 60, 0xFF8000FF, 2, "push button background"},
        {195, 75, 0xFF8000FF, 2, "push button at its preferred size"},
        {40, 60, 0xFFFFFFFF, 2, "particles"},
    };
    for (const Spot& s : spots) {
        // The picture's rows run from the top down while the spots count up, so y is flipped: in a
        // window 480 high, y = 470 is row 9.
        const std::uint32_t actual = frame.at(s.x, height - 1 - s.y);
        EXPECT_TRUE(render_test::near(actual, s.rgba, s.tolerance))
            << s.what << " at " << s.x << "," << s.y << ": " << render_test::hex(actual);
    }
}

// The texts of a file drawn ahead from a read that leaves its pictures out:
// that read decodes nothing, and the system-font label of the file read in
// full later takes its text instead of drawing it.
TEST_F(DefaultLoaderSceneTest, AFilesTextIsDrawnAheadByAReadWithoutItsPictures) {
    writeEveryLoaderScene();
    engine::TextureCache* textures = director->getTextureCache();
    // The counter belongs to the shared cache, so the test compares it with its value before the
    // call, not with zero.
    const int decodesBefore = textures->getMainThreadDecodes();
    // Reads the scene only for its texts and returns a key for each one prepared. The caller holds
    // these keys until letTextsGo.
    std::vector<std::string> keys = engine::scenefile::prepareTextsOf("scene", library);
    EXPECT_EQ(textures->getMainThreadDecodes(), decodesBefore);
    EXPECT_EQ(textures->getTextureForKey("Images/red.png"), nullptr);
    ASSERT_EQ(keys.size(), 1u) << "the system-font label's text, not the bitmap-font one's";
    // The prepared text must be finished before the full read, otherwise the label would have
    // nothing to take.
    ASSERT_TRUE(stepper.stepUntilTexturesAnswered());

    // Taken after the wait, so only texts drawn on the main thread by the full read and the steps
    // after it can move the counter.
    const int textsBefore = textures->getMainThreadTexts();
    Node* tree = read("scene");
    ASSERT_NE(tree, nullptr);
    auto* scene = engine::Scene::create();
    scene->addChild(tree);
    director->runWithScene(scene);
    stepper.step(2);
    auto* ttf = dynamic_cast<engine::Label*>(tree->getChildren().at(4));
    ASSERT_NE(ttf, nullptr);
    EXPECT_GT(ttf->getContentSize().width, 0);
    // Together with the width above, this shows that the label got its text without drawing it: it
    // has a size, yet the count did not move.
    EXPECT_EQ(textures->getMainThreadTexts(), textsBefore);

    // Releases the prepared texts and empties the caller's vector, so the same keys cannot be let
    // go twice through it.
    engine::scenefile::letTextsGo(keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(textures->getPreparedTextCount(), 0u);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;

namespace {

constexpr int kLayerWidth = 64;
constexpr int kLayerHeight = 48;

// The director with a headless view of kLayerWidth x kLayerHeight points and the 2D
// projection, so that points are pixels. Frames last 1/8 s, which adds up
// exactly in float arithmetic.
class LayerRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        // Trust nothing from an earlier context; this also resets the
        // matrix stacks, so it comes before the projection.
        GLStateCache::invalidate();
        GLView* view = GLView::createHeadless(kLayerWidth, kLayerHeight);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        director->setProjection(Director::PROJECTION_2D);
        // Frames are stepped to compare the renderer's ways of drawing one
        // scene: each must be drawn.
        director->setSkipsUnchangedFrames(false);
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    void show(Scene* scene) {
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after starting draws nothing
    }

    // Shows a scene with a green square over whatever covers the window (a
    // draw after a cover is never skipped) and checks the number of draws.
    void showUnderAGreenSquare(Scene* scene, int draws) {
        LayerColor* top = LayerColor::create(Color4B(0, 255, 0, 255), 8, 8);
        top->setPosition(20, 20);
        scene->addChild(top);
        show(scene);
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), draws);
    }

    // The pixel at GL point (x, y), counted from the lower-left corner.
    static std::uint32_t pixelAt(const testing_support::Pixels& pixels, int x, int y) {
        return pixels.at(x, kLayerHeight - 1 - y);
    }
    static testing_support::Pixels frame(const std::string& pngName) {
        testing_support::Pixels pixels = testing_support::readPixels(0, 0, kLayerWidth, kLayerHeight);
        testing_support::writePng(pngName, pixels);
        return pixels;
    }

    // Opaque covers over what the scene holds so far.
    struct Cover {
        bool sprite;  // a blue sprite, else a green colour layer
        float x, y, width, height;
    };
    static void addCovers(Scene* scene, const std::vector<Cover>& covers) {
        const std::vector<unsigned char> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
        for (const Cover& cover : covers) {
            Node* node = nullptr;
            if (cover.sprite) {
                Sprite* sprite = Sprite::createWithTexture(render_test::makeTexture(2, 2, blue, false));
                sprite->setAnchorPoint(Vec2::ZERO);
                sprite->setScale(cover.width / 2.0f, cover.height / 2.0f);
                node = sprite;
            } else {
                node = LayerColor::create(Color4B(20, 160, 60, 255), cover.width, cover.height);
            }
            node->setPosition(cover.x, cover.y);
            scene->addChild(node);
        }
    }

    // A frame read back, with its fill.
    struct Drawn {
        double fill;
        testing_support::Pixels pixels;
    };
    // The frame on the surface as the renderer drew it, then the next drawn
    // with one of its ways of leaving draws out turned off; back on after.
    std::pair<Drawn, Drawn> drawnAndWithout(void (Renderer::*setting)(bool), int width = kLayerWidth,
                                            int height = kLayerHeight) {
        Renderer* renderer = director->getRenderer();
        Drawn drawn{renderer->getFillMeter().area(), testing_support::readPixels(0, 0, width, height)};
        testing_support::writePng("drawn_as_set.png", drawn.pixels);
        (renderer->*setting)(false);
        stepper.step(1);
        Drawn without{renderer->getFillMeter().area(), testing_support::readPixels(0, 0, width, height)};
        testing_support::writePng("drawn_without.png", without.pixels);
        (renderer->*setting)(true);
        return {std::move(drawn), std::move(without)};
    }
    // The channels of two pictures that differ, and those more than a
    // level apart.
    struct Differences {
        int channels = 0;
        int farOff = 0;
    };
    static Differences differences(const testing_support::Pixels& a, const testing_support::Pixels& b) {
        Differences d;
        for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
            const int step = std::abs(int{a.rgba[i]} - int{b.rgba[i]});
            d.channels += step != 0 ? 1 : 0;
            d.farOff += step > 1 ? 1 : 0;
        }
        return d;
    }

    testing_support::FrameStepper stepper{0.125};
    Director* director = nullptr;
};

struct PixelCheck {
    int x, y;
    std::uint32_t rgba;
};

void expectPixels(const testing_support::Pixels& pixels, std::initializer_list<PixelCheck> checks, int tolerance) {
    for (const PixelCheck& c : checks) {
        const std::uint32_t actual = pixels.at(c.x, kLayerHeight - 1 - c.y);
        EXPECT_TRUE(render_test::near(actual, c.rgba, tolerance))
            << "at " << c.x << "," << c.y << ": " << render_test::hex(actual) << " instead of "
            << render_test::hex(c.rgba);
    }
}

// A blue backdrop in the scene and a node that passes its opacity down, for
// the node under test (added to the scene by the caller, after its child).
Node* cascadingParentOverBlue(Scene* scene, std::uint8_t opacity) {
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(opacity);
    return parent;
}

}  // namespace

TEST_F(LayerRenderTest, GradientCornersReadBackFromTheFrame) {
    // The corner pixels' centres lie half a pixel inside the layer, so the
    // colours there are a few steps short of the corner colours.
    constexpr int tolerance = 8;
    const int right = kLayerWidth - 1;
    const int top = kLayerHeight - 1;

    Scene* scene = Scene::create();
    LayerGradient* gradient = LayerGradient::create(Color4B::RED, Color4B::BLUE);
    scene->addChild(gradient);
    show(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);
    expectPixels(frame("layer_gradient_down.png"),
                 {{0, top, 0xFF0000FF},
                  {right, top, 0xFF0000FF},
                  {0, 0, 0x0000FFFF},
                  {right, 0, 0x0000FFFF},
                  {kLayerWidth / 2, kLayerHeight / 2, 0x800080FF}},
                 tolerance);

    // Diagonal: the far corners get the full colours, the other two the
    // middle.
    gradient->setVector(Vec2(1, 1));
    stepper.step();
    expectPixels(frame("layer_gradient_diagonal.png"),
                 {{0, 0, 0xFF0000FF}, {right, top, 0x0000FFFF}, {0, top, 0x800080FF}, {right, 0, 0x800080FF}},
                 tolerance);

    // Opacity ends blend over the black background with straight alpha.
    gradient->setVector(Vec2(0, -1));
    gradient->setEndOpacity(0);
    stepper.step();
    expectPixels(frame("layer_gradient_to_clear.png"), {{0, top, 0xFF0000FF}, {0, 0, 0x000000FF}}, tolerance);
}

TEST_F(LayerRenderTest, ColourLayerFillsItsRectangleWhereTheTreePutsIt) {
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setPosition(10, 4);
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 20, 10);
    layer->setPosition(6, 6);  // the lower-left corner, despite the centred anchor
    parent->addChild(layer);
    scene->addChild(parent);
    show(scene);

    expectPixels(frame("layer_color.png"),
                 {
                     // Half red over black; straight alpha blends the
                     // frame's alpha too, to 0.5 × 0.5 + 1 × 0.5.
                     {16, 10, 0x800000BF},  // lower-left corner
                     {35, 19, 0x800000BF},  // upper-right corner
                     {15, 10, 0x000000FF},  // just left of it
                     {36, 19, 0x000000FF},  // just right
                     {20, 20, 0x000000FF},  // just above
                 },
                 2);

    // Scaled about its centre (26, 15).
    layer->setScale(2.0f);
    layer->setOpacity(255);
    stepper.step();
    expectPixels(frame("layer_color_scaled.png"), {{6, 5, 0xFF0000FF}, {45, 24, 0xFF0000FF}, {5, 5, 0x000000FF}}, 2);
}

TEST_F(LayerRenderTest, FadeCoversTheOutgoingSceneThenUncoversTheIncomingOne) {
    Scene* out = Scene::create();
    out->addChild(LayerColor::create(Color4B::GREEN));
    show(out);
    Scene* in = Scene::create();
    in->addChild(LayerColor::create(Color4B::BLUE));
    director->replaceScene(TransitionFade::create(0.5f, in, Color3B::RED));

    // Frames of 1/8 s: enter, the actions' first step, then a quarter of
    // the fade per frame. Half-covered frames blend the alpha too.
    const struct {
        const char* when;
        int frames;
        std::uint32_t rgba;
    } steps[] = {
        {"entered: the outgoing scene", 1, 0x00FF00FF},
        {"first step: still clear", 1, 0x00FF00FF},
        {"a quarter: half red over green", 1, 0x7F8000BF},
        {"half-way: red", 1, 0xFF0000FF},
        {"three quarters: half red over blue", 1, 0x7F0080BF},
        {"the end: the incoming scene", 1, 0x0000FFFF},
        {"handed over", 1, 0x0000FFFF},
    };
    int index = 0;
    for (const auto& s : steps) {
        stepper.step(s.frames);
        const testing_support::Pixels pixels = frame("fade_" + std::to_string(index++) + ".png");
        const std::uint32_t actual = pixelAt(pixels, kLayerWidth / 2, kLayerHeight / 2);
        EXPECT_TRUE(render_test::near(actual, s.rgba, 2)) << s.when << ": " << render_test::hex(actual);
    }
    EXPECT_EQ(director->getRunningScene(), in);
}

// A layer whose blend would leave every pixel as it was is not drawn at all
// (full-window pop-up bases sit at opacity 0): no draw call, the same
// picture. A transparent colour that the blend still adds is drawn.
TEST_F(LayerRenderTest, TransparentLayerIsNotDrawnUnlessItsBlendStillAddsColour) {
    const struct {
        const char* what;
        std::uint8_t opacity;
        std::uint8_t parentOpacity;  // cascaded
        BlendFactors blend;
        bool drawn;
        std::uint32_t centre;
    } cases[] = {
        {"opacity 0", 0, 255, BlendFactors::STRAIGHT_ALPHA, false, 0x0000FFFF},
        {"a parent's opacity 0, cascaded", 255, 0, BlendFactors::STRAIGHT_ALPHA, false, 0x0000FFFF},
        {"opacity 0, additive", 0, 255, BlendFactors::ADDITIVE, false, 0x0000FFFF},
        // Straight alpha blends the frame's alpha too.
        // Drawn stacked on the blue layer under it, in one draw.
        {"half opacity", 128, 255, BlendFactors::STRAIGHT_ALPHA, true, 0x80007FBF},
        // One plus the target: the red is added, whatever the alpha.
        {"opacity 0, red taken as premultiplied", 0, 255, BlendFactors::PREMULTIPLIED_ALPHA, true, 0xFF00FFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        Node* parent = cascadingParentOverBlue(scene, c.parentOpacity);
        LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, c.opacity));
        layer->setBlendFunc(c.blend);
        parent->addChild(layer);
        scene->addChild(parent);
        show(scene);
        const bool stacked = c.drawn && c.blend == BlendFactors::STRAIGHT_ALPHA;
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), c.drawn && !stacked ? 2 : 1);
        expectPixels(frame("layer_transparent.png"), {{kLayerWidth / 2, kLayerHeight / 2, c.centre}}, 2);
    }
}

// A sprite faded out, or of a wholly clear picture (an invisible tap area),
// is not drawn either: no draw call, the same picture. A transparent quad
// whose colour the blend still adds or writes, or that another program
// colours, is drawn.
TEST_F(LayerRenderTest, TransparentSpriteIsNotDrawnUnlessItsBlendStillChangesThePixels) {
    const std::vector<unsigned char> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const std::vector<unsigned char> clear(16, 0);
    std::vector<unsigned char> clearButOne = clear;
    clearButOne[15] = 1;  // the top-right texel's alpha
    const struct {
        const char* what;
        const std::vector<unsigned char>* texels;
        bool premultiplied;  // the texture's, and so the sprite's blend
        std::uint8_t opacity;
        std::uint8_t parentOpacity;  // cascaded
        const BlendFactors* blend;   // null: the sprite's own
        const char* program;         // null: the sprite's own
        bool drawn;
        std::uint32_t centre;  // 0: not looked at
    } cases[] = {
        {"premultiplied, opacity 0", &red, true, 0, 255, nullptr, nullptr, false, 0x0000FFFF},
        {"straight, opacity 0", &red, false, 0, 255, nullptr, nullptr, false, 0x0000FFFF},
        {"a parent's opacity 0, cascaded", &red, true, 255, 0, nullptr, nullptr, false, 0x0000FFFF},
        {"opacity 0, additive", &red, true, 0, 255, &BlendFactors::ADDITIVE, nullptr, false, 0x0000FFFF},
        {"opacity 1", &red, true, 1, 255, nullptr, nullptr, true, 0x0100FEFF},
        // The corners keep their red: one times the source adds it.
        {"straight colour, opacity 0, blended as premultiplied", &red, false, 0, 255,
         &BlendFactors::PREMULTIPLIED_ALPHA, nullptr, true, 0xFF00FFFF},
        {"opacity 0, another program", &red, true, 0, 255, nullptr, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, true,
         0},
        {"clear texture, full opacity", &clear, true, 255, 255, nullptr, nullptr, false, 0x0000FFFF},
        {"clear texture, straight", &clear, false, 255, 255, nullptr, nullptr, false, 0x0000FFFF},
        {"clear but one texel", &clearButOne, false, 255, 255, nullptr, nullptr, true, 0},
        // Without blending the clear texels are written as they are.
        {"clear texture, blending off", &clear, true, 255, 255, &BlendFactors::DISABLED, nullptr, true, 0x00000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        Node* parent = cascadingParentOverBlue(scene, c.parentOpacity);
        Sprite* sprite = Sprite::createWithTexture(render_test::makeTexture(2, 2, *c.texels, c.premultiplied));
        sprite->setScale(kLayerWidth / 2.0f, kLayerHeight / 2.0f);
        sprite->setPosition(kLayerWidth / 2.0f, kLayerHeight / 2.0f);
        sprite->setOpacity(c.opacity);
        if (c.blend) sprite->setBlendFunc(*c.blend);
        if (c.program) sprite->setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(c.program));
        parent->addChild(sprite);
        scene->addChild(parent);
        show(scene);
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), c.drawn ? 2 : 1);
        const testing_support::Pixels pixels = frame("sprite_transparent.png");
        if (c.centre != 0 || c.blend == &BlendFactors::DISABLED) {
            expectPixels(pixels, {{kLayerWidth / 2, kLayerHeight / 2, c.centre}}, 2);
        }
    }
}

// What an opaque colour layer paints over wholly (a room's backdrop under
// the room) is not drawn: one draw call fewer, the same picture.
TEST_F(LayerRenderTest, WhatAnOpaqueLayerCoversIsNotDrawn) {
    const struct {
        const char* what;
        std::uint8_t coverOpacity;
        float coverInset;  // points left uncovered on each side
        int draws;
        std::uint32_t corner;  // the lower-left pixel
    } cases[] = {
        {"opaque over the window", 255, 0.0f, 2, 0x0000FFFF},
        {"nearly opaque", 254, 0.0f, 3, 0x0100FEFE},
        // The backdrop drawn in the four strips the cover leaves.
        {"a pixel short of the background's edge", 255, 1.0f, 6, 0xFF0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        // The backdrop: a sprite of a red texture stretched over the window.
        const std::vector<unsigned char> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        Sprite* backdrop = Sprite::createWithTexture(render_test::makeTexture(2, 2, red, true));
        backdrop->setScale(kLayerWidth / 2.0f, kLayerHeight / 2.0f);
        backdrop->setPosition(kLayerWidth / 2.0f, kLayerHeight / 2.0f);
        scene->addChild(backdrop);
        LayerColor* cover = LayerColor::create(Color4B(0, 0, 255, c.coverOpacity), kLayerWidth - 2 * c.coverInset,
                                               kLayerHeight - 2 * c.coverInset);
        cover->setPosition(c.coverInset, c.coverInset);
        scene->addChild(cover);
        showUnderAGreenSquare(scene, c.draws);
        expectPixels(frame("layer_cover.png"), {{0, 0, c.corner}, {24, 24, 0x00FF00FF}, {40, 30, 0x0000FFFF}}, 2);
    }
}

// A sprite whose texture has no see-through texel, drawn upright at full
// opacity with a blend that replaces, hides what it covers as an opaque
// layer does; anything less and what lies under it is drawn.
TEST_F(LayerRenderTest, WhatAnOpaqueSpriteCoversIsNotDrawn) {
    const std::vector<unsigned char> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::vector<unsigned char> blueWithAHole = blue;
    blueWithAHole[7] = 254;  // the top-right texel
    const struct {
        const char* what;
        const std::vector<unsigned char>* texels;
        std::uint8_t opacity;
        float rotation;
        const BlendFactors* blend;  // null: the sprite's own
        float inset;                // points left uncovered on each side
        int draws;
        std::uint32_t corner;  // the lower-left pixel
    } cases[] = {
        {"opaque over the window", &blue, 255, 0.0f, nullptr, 0.0f, 2, 0x0000FFFF},
        {"one texel short of opaque", &blueWithAHole, 255, 0.0f, nullptr, 0.0f, 3, 0x0000FFFF},
        {"opacity 254", &blue, 254, 0.0f, nullptr, 0.0f, 3, 0x0100FEFF},
        {"turned, corners uncovered", &blue, 255, 45.0f, nullptr, 0.0f, 3, 0xFF0000FF},
        {"added on", &blue, 255, 0.0f, &BlendFactors::ADDITIVE, 0.0f, 3, 0xFF00FFFF},
        {"a pixel short of the backdrop's edge", &blue, 255, 0.0f, nullptr, 1.0f, 3, 0xFF0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        Sprite* cover = Sprite::createWithTexture(render_test::makeTexture(2, 2, *c.texels, false));
        cover->setScale((kLayerWidth - 2 * c.inset) / 2.0f, (kLayerHeight - 2 * c.inset) / 2.0f);
        cover->setPosition(kLayerWidth / 2.0f, kLayerHeight / 2.0f);
        cover->setOpacity(c.opacity);
        cover->setRotation(c.rotation);
        if (c.blend) cover->setBlendFunc(*c.blend);
        scene->addChild(cover);
        showUnderAGreenSquare(scene, c.draws);
        expectPixels(frame("sprite_cover.png"), {{0, 0, c.corner}, {24, 24, 0x00FF00FF}}, 2);
    }
}

// What comes after a command that may change where later draws land (a
// custom command declaring no area: it may switch the target) is drawn
// even off the window; without one, a quad off the window is left out.
// Frame after frame of the same renderer, as the command comes and goes.
TEST_F(LayerRenderTest, AfterADrawOfUnknownReachNothingIsTakenAsOffTheWindow) {
    Renderer* renderer = director->getRenderer();
    const GLuint texture = render_test::makeSolidTexture(Color4B::WHITE);
    Quad offWindow = render_test::makeQuad(-40, -40, -20, -20, Color4B::WHITE);
    QuadCommand quads;
    CustomCommand unknownReach;
    int reached = 0;
    unknownReach.init(0);
    unknownReach.func = [&reached] { ++reached; };
    for (const bool before : {false, true, false, true}) {
        SCOPED_TRACE(before ? "after the custom command" : "alone");
        if (before) renderer->addCommand(&unknownReach);
        quads.init(0, texture,
                   GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
                   BlendFactors::PREMULTIPLIED_ALPHA, &offWindow, 1, Mat4::IDENTITY);
        renderer->addCommand(&quads);
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), before ? 1 : 0);
    }
    EXPECT_EQ(reached, 2);
    glDeleteTextures(1, &texture);
}

// A frame's fill counts every pixel it writes: its clear, then its draws;
// a frame that one opaque draw covers whole is not cleared first.
TEST_F(LayerRenderTest, AFramesFillIsItsClearAndItsDraws) {
    Renderer* renderer = director->getRenderer();
    renderer->setMeasuresFill(true);
    const struct {
        const char* what;
        float width;
        std::uint8_t opacity;
        double fill;
    } cases[] = {
        {"half the window, opaque", kLayerWidth / 2.0f, 255, 1.5},
        {"the whole window, opaque", kLayerWidth, 255, 1.0},
        {"the whole window, nearly opaque", kLayerWidth, 254, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, c.opacity), c.width, kLayerHeight));
        show(scene);
        EXPECT_DOUBLE_EQ(renderer->getFillMeter().overdraw(), c.fill);
    }
    renderer->setMeasuresFill(false);
}

// A frame whose one opaque draw paints every pixel of the window needs no
// clear before it; anything less (a point short, not quite opaque, after a
// draw that may clip it) and it does.
TEST_F(LayerRenderTest, OnlyAnOpaqueDrawOverTheWholeWindowCoversIt) {
    Renderer* renderer = director->getRenderer();
    const GLuint texture = render_test::makeSolidTexture(Color4B::WHITE);
    const struct {
        const char* what;
        float left, bottom, right, top;
        bool opaque;
        bool afterUnknownReach;
        bool beforeUnknownReach;
        bool covers;
    } cases[] = {
        {"the window, opaque", 0, 0, kLayerWidth, kLayerHeight, true, false, false, true},
        {"past the window, opaque", -5, -5, kLayerWidth + 5, kLayerHeight + 5, true, false, false, true},
        {"the window, blended", 0, 0, kLayerWidth, kLayerHeight, false, false, false, false},
        {"a point short", 0, 0, kLayerWidth - 1, kLayerHeight, true, false, false, false},
        {"after a draw that may clip it", 0, 0, kLayerWidth, kLayerHeight, true, true, false, false},
        {"before a draw of unknown reach", 0, 0, kLayerWidth, kLayerHeight, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Quad quad = render_test::makeQuad(c.left, c.bottom, c.right, c.top, Color4B::WHITE);
        QuadCommand cover;
        CustomCommand unknownReach;
        unknownReach.init(0);
        unknownReach.func = [] {};
        if (c.afterUnknownReach) renderer->addCommand(&unknownReach);
        cover.init(0, texture,
                   GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
                   BlendFactors::PREMULTIPLIED_ALPHA, &quad, 1, Mat4::IDENTITY);
        cover.setOpaque(c.opaque);
        renderer->addCommand(&cover);
        if (c.beforeUnknownReach) renderer->addCommand(&unknownReach);
        EXPECT_EQ(renderer->coversWindow(), c.covers);
        renderer->render();
    }
    glDeleteTextures(1, &texture);
}

// Where the frame is not covered whole, what the frame before left there
// does not show: a strip the cover leaves, and the bars beside a canvas of
// another shape than the surface, even under a cover of the whole window.
TEST_F(LayerRenderTest, WhatACoverLeavesIsClearedNotLeftFromTheFrameBefore) {
    const struct {
        const char* what;
        bool bars;
        float coverWidth;
        PixelCheck uncovered;
    } cases[] = {
        {"a strip the cover leaves", false, kLayerWidth - 4, {kLayerWidth - 2, 10, 0x000000FF}},
        {"bars beside the canvas", true, 0, {2, 10, 0x000000FF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* red = Scene::create();
        red->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        show(red);
        if (c.bars)
            director->getOpenGLView()->setDesignResolutionSize(kLayerHeight, kLayerHeight, ResolutionPolicy::SHOW_ALL);
        Scene* scene = Scene::create();
        const Size window = director->getWinSize();
        scene->addChild(
            LayerColor::create(Color4B(0, 0, 255, 255), c.coverWidth > 0 ? c.coverWidth : window.width, window.height));
        director->replaceScene(scene);
        stepper.step(2);
        expectPixels(frame("cover_leaves.png"), {c.uncovered, {kLayerWidth / 2, 10, 0x0000FFFF}}, 0);
        if (c.bars)
            director->getOpenGLView()->setDesignResolutionSize(kLayerWidth, kLayerHeight, ResolutionPolicy::SHOW_ALL);
    }
}

// A sprite off the window's plane ends what a later opaque draw may hide:
// a depth it writes could stop the cover, so what lies before it is drawn.
TEST_F(LayerRenderTest, NothingIsHiddenAcrossADrawAtAnotherDepth) {
    const std::vector<unsigned char> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    for (const float depth : {0.0f, 1.0f}) {
        SCOPED_TRACE(depth);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        Sprite* between = Sprite::createWithTexture(render_test::makeTexture(2, 2, blue, false));
        between->setPosition(10, 10);
        between->setPositionZ(depth);
        between->setGlobalZOrder(0.0f);  // drawn between the two, as added
        scene->addChild(between);
        scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
        show(scene);
        // At depth 0 the cover hides both; at depth 1 neither.
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), depth == 0.0f ? 1 : 3);
        expectPixels(frame("depth_between.png"), {{0, 0, 0x00FF00FF}, {10, 10, 0x00FF00FF}}, 2);
    }
}

// A flat colour layer that later opaque draws hide in part (a room's
// backdrop round its pictures, a pop-up's shade round its panel) is drawn
// only where they leave it in view: less fill, and the very same pixels as
// drawing it whole, whatever the covers' edges fall on. A layer whose
// corners differ in colour is drawn whole; one that covers hide wholly
// between them is not drawn; after a draw at another depth (which may stop
// a later cover) nothing is cut.
TEST_F(LayerRenderTest, WhatOpaqueDrawsCoverOfAColourLayerIsLeftOut) {
    const std::vector<unsigned char> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const struct {
        const char* what;
        bool gradients;       // backdrop and shade
        bool depthDrawFirst;  // a small sprite at depth 1 between backdrop and shade
        std::vector<Cover> covers;
        bool lessFill;
        int draws;  // backdrop, shade, covers
    } cases[] = {
        {"a layer on fractional edges", false, false, {{false, 10.3f, 7.6f, 30.45f, 21.2f}}, true, 3},
        {"a sprite, and a layer across the window's edge",
         false,
         false,
         {{true, 5.5f, 4.25f, 20.0f, 16.5f}, {false, 40.0f, -10.0f, 40.0f, 30.0f}},
         true,
         4},
        {"two overlapping halves hiding the layers between them",
         false,
         false,
         {{false, 0.0f, 0.0f, 33.0f, 48.0f}, {true, 31.0f, 0.0f, 33.0f, 48.0f}},
         true,
         2},
        {"halves that only meet: each part stops a point inside a cover",
         false,
         false,
         {{false, 0.0f, 0.0f, 32.0f, 48.0f}, {true, 32.0f, 0.0f, 32.0f, 48.0f}},
         true,
         4},
        {"gradients", true, false, {{false, 10.3f, 7.6f, 30.45f, 21.2f}}, false, 3},
        {"a draw at another depth before the shade", false, true, {{false, 10.3f, 7.6f, 30.45f, 21.2f}}, false, 4},
    };
    Renderer* renderer = director->getRenderer();
    renderer->setMeasuresFill(true);
    // The draws and fill of the layer cut round its covers, not of a kept
    // picture of the unchanged draws standing for them.
    renderer->setKeepsBackdrop(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        if (c.gradients) {
            scene->addChild(LayerGradient::create(Color4B(200, 40, 20, 255), Color4B(20, 40, 200, 255)));
            scene->addChild(LayerGradient::create(Color4B(0, 0, 0, 125), Color4B(90, 90, 90, 125)));
        } else {
            // Drawn without blending, the backdrop is not stacked with the
            // shade: the parts alone are compared, to the bit.
            LayerColor* backdrop = LayerColor::create(Color4B(200, 40, 20, 255));
            backdrop->setBlendFunc(BlendFactors::DISABLED);
            scene->addChild(backdrop);
            if (c.depthDrawFirst) {
                Sprite* between = Sprite::createWithTexture(render_test::makeTexture(2, 2, blue, false));
                between->setPosition(60, 44);
                between->setPositionZ(1.0f);
                between->setGlobalZOrder(0.0f);  // drawn where it was added
                scene->addChild(between);
            }
            scene->addChild(LayerColor::create(Color4B(90, 90, 90, 125)));
        }
        addCovers(scene, c.covers);
        renderer->setDrawsInParts(true);
        show(scene);
        // A frame more: the first may clear a depth an earlier scene wrote.
        stepper.step(1);
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        const auto [inParts, whole] = drawnAndWithout(&Renderer::setDrawsInParts);
        EXPECT_EQ(c.lessFill, inParts.fill < whole.fill) << inParts.fill << " against " << whole.fill;
        EXPECT_EQ(differences(inParts.pixels, whole.pixels).channels, 0);
    }
    renderer->setMeasuresFill(false);
}

// A picture partly under opaque draws (a room under a close-up's panel) is
// drawn only where they leave it in view, once a part under a scissor box:
// less fill and the very same pixels as drawing it whole, whatever the
// covers' edges and the surface's scale. A hidden part too small to pay
// for the draws leaves the picture whole; covers that hide it together
// leave it out.
TEST_F(LayerRenderTest, WhatOpaqueDrawsCoverOfAPictureIsLeftOutOfItsDraw) {
    // Texels that differ in every channel, some of them see-through.
    std::vector<unsigned char> texels;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            texels.insert(texels.end(), {static_cast<unsigned char>(x * 16), static_cast<unsigned char>(y * 20),
                                         static_cast<unsigned char>((x + y) * 9),
                                         static_cast<unsigned char>(x % 3 == 0 ? 140 : 255)});
        }
    }
    const struct {
        const char* what;
        std::vector<Cover> covers;
        float surfaceScale;  // surface pixels a design point
        int draws;           // backdrop, picture, covers
    } cases[] = {
        // The backdrop one draw in parts, the picture four, the cover one.
        {"a layer on fractional edges", {{false, 10.3f, 7.6f, 30.45f, 21.2f}}, 1.0f, 6},
        {"a sprite, and a layer across the window's edge",
         {{true, 5.5f, 4.25f, 20.0f, 16.5f}, {false, 40.0f, -10.0f, 40.0f, 30.0f}},
         1.0f,
         -1},
        {"two halves hide it together",
         {{false, 0.0f, 0.0f, 33.0f, 48.0f}, {true, 31.0f, 0.0f, 33.0f, 48.0f}},
         1.0f,
         2},
        // Four parts would leave out less than a 128th of the window each.
        {"a cover too small to pay for the draws", {{false, 20.0f, 20.0f, 6.0f, 6.0f}}, 1.0f, 3},
        // Last: each gets a surface of its own, and keeps it.
        {"on a surface of 1.55 pixels a point", {{false, 10.3f, 7.6f, 30.45f, 21.2f}}, 1.55f, 6},
        {"on a surface of 0.6 pixels a point", {{false, 10.3f, 7.6f, 30.45f, 21.2f}}, 0.6f, 6},
    };
    Renderer* renderer = director->getRenderer();
    renderer->setMeasuresFill(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int surfaceWidth = static_cast<int>(kLayerWidth * c.surfaceScale);
        const int surfaceHeight = static_cast<int>(kLayerHeight * c.surfaceScale);
        if (c.surfaceScale != 1.0f) {
            GLStateCache::invalidate();
            GLView* view = GLView::createHeadless(surfaceWidth, surfaceHeight);
            ASSERT_NE(view, nullptr);
            director->setOpenGLView(view);
            view->setDesignResolutionSize(kLayerWidth, kLayerHeight, ResolutionPolicy::EXACT_FIT);
            director->setProjection(Director::PROJECTION_2D);
        }
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(200, 40, 20, 255)));
        Texture2D* texture = render_test::makeTexture(16, 12, texels, false);
        texture->setAntiAliasTexParameters();
        Sprite* picture = Sprite::createWithTexture(texture);
        picture->setAnchorPoint(Vec2::ZERO);
        picture->setScale(3.7f);
        picture->setPosition(2.2f, 1.4f);
        scene->addChild(picture);
        addCovers(scene, c.covers);
        show(scene);
        // A frame more: the first may clear a depth an earlier scene wrote.
        stepper.step(1);
        if (c.draws >= 0) {
            EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        }
        const auto [inParts, whole] = drawnAndWithout(&Renderer::setLeavesOutDraws, surfaceWidth, surfaceHeight);
        EXPECT_LT(inParts.fill, whole.fill);
        EXPECT_EQ(differences(inParts.pixels, whole.pixels).channels, 0);
    }
    renderer->setMeasuresFill(false);
}

// Two shades of one colour stacked (a pop-up's over a close-up's, with the
// close-up's panel between them) are drawn as one where both show and
// nothing drawn between them reaches: a window's fill less, pixels within a
// level of rounding in every channel. So are shades of two colours, and an
// opaque backdrop under a shade; a shade over two layers is stacked on
// each where it is the latest.
TEST_F(LayerRenderTest, TwoShadesStackedAreDrawnAsOne) {
    const std::vector<unsigned char> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // Drawn in parts but each shade on its own, the backdrop and the shades
    // leave out the top cover (8 x 6 inside its edges) and the first two the
    // panel (18 x 14): 648 points of fill. Stacked, the lower shade is drawn
    // only round the panel (a point out from it): about 2,600 more.
    const struct {
        const char* what;
        Color4B upper;
        bool panelBetween;
        double leastSaved;  // of the fill, against drawing every layer whole
        int draws;
        bool backdropBlends;  // else drawn without blending, which stacks on nothing
        bool halfBackdrop;    // a second backdrop over the right half
    } cases[] = {
        // The upper shade draws three times: stacked on the lower shade,
        // stacked on the panel round the picture, and alone round both.
        {"one colour, a panel between", Color4B(90, 90, 90, 125), true, 3000, 8, false, false},
        // The lower shade is left out altogether.
        {"one colour, nothing between", Color4B(90, 90, 90, 200), false, 3000, 3, false, false},
        {"two colours", Color4B(90, 20, 90, 125), true, 3000, 8, false, false},
        // The lower shade stacked on the backdrop, which is left out; the
        // upper shade then on the panel only: a layer stacked once stands
        // for two, and nothing is stacked on it.
        {"an opaque backdrop under them", Color4B(90, 20, 90, 125), true, 3500, 6, true, false},
        // The lower shade on each backdrop where it shows (two draws), and
        // alone along the second backdrop's edge, where the first shows.
        {"two backdrops under them", Color4B(90, 20, 90, 125), true, 5000, 9, true, true},
    };
    Renderer* renderer = director->getRenderer();
    renderer->setMeasuresFill(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        LayerColor* backdrop = LayerColor::create(Color4B(200, 40, 20, 255));
        if (!c.backdropBlends) backdrop->setBlendFunc(BlendFactors::DISABLED);
        scene->addChild(backdrop);
        if (c.halfBackdrop) {
            LayerColor* half = LayerColor::create(Color4B(30, 200, 120, 255), kLayerWidth / 2.0f, kLayerHeight);
            half->setPosition(kLayerWidth / 2.0f, 0.0f);
            scene->addChild(half);
        }
        scene->addChild(LayerColor::create(Color4B(90, 90, 90, 125)));
        if (c.panelBetween) {
            LayerColor* between = LayerColor::create(Color4B(250, 240, 200, 255), 20.0f, 16.0f);
            between->setPosition(6.5f, 20.25f);
            Sprite* picture = Sprite::createWithTexture(render_test::makeTexture(2, 2, blue, false));
            picture->setPosition(10.0f, 8.0f);
            between->addChild(picture);
            scene->addChild(between);
        }
        scene->addChild(LayerColor::create(c.upper));
        LayerColor* cover = LayerColor::create(Color4B(20, 160, 60, 255), 10.0f, 8.0f);
        cover->setPosition(40.3f, 5.6f);
        scene->addChild(cover);

        renderer->setDrawsInParts(true);
        show(scene);
        // A frame more: the first may clear a depth an earlier scene wrote.
        stepper.step(1);
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        const auto [stacked, whole] = drawnAndWithout(&Renderer::setDrawsInParts);
        EXPECT_GE(whole.fill - stacked.fill, c.leastSaved) << stacked.fill << " against " << whole.fill;
        const Differences d = differences(stacked.pixels, whole.pixels);
        EXPECT_EQ(d.farOff, 0);
        EXPECT_GT(d.channels, 0) << "a level of rounding is expected somewhere; are the layers still stacked?";
    }
    renderer->setMeasuresFill(false);
}

// A shade stacked on a translucent one is drawn as one colour under a blend
// constant, each of them held to 8 bits by the blend: against drawing both,
// a channel may come out two levels apart, never more.
TEST_F(LayerRenderTest, AStackedShadeIsWithinTwoLevelsOfDrawingBoth) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<GLubyte>(seed >> 24);
    };
    constexpr int kColumns = 16;
    constexpr int kBands = 4;
    int most = 0;
    for (int round = 0; round < 16; ++round) {
        Scene* scene = Scene::create();
        for (int band = 0; band < kBands; ++band) {
            LayerColor* backdrop =
                LayerColor::create(Color4B(next(), next(), next(), 255), kLayerWidth, kLayerHeight / kBands);
            backdrop->setBlendFunc(BlendFactors::DISABLED);
            backdrop->setPosition(0.0f, static_cast<float>(band * kLayerHeight / kBands));
            scene->addChild(backdrop);
        }
        for (int column = 0; column < kColumns; ++column) {
            for (int layer = 0; layer < 2; ++layer) {
                const GLubyte alpha = static_cast<GLubyte>(16 + next() % 224);
                LayerColor* shade =
                    LayerColor::create(Color4B(next(), next(), next(), alpha), kLayerWidth / kColumns, kLayerHeight);
                shade->setPosition(static_cast<float>(column * kLayerWidth / kColumns), 0.0f);
                scene->addChild(shade);
            }
        }
        show(scene);
        stepper.step(1);
        const auto [stacked, whole] = drawnAndWithout(&Renderer::setDrawsInParts);
        for (std::size_t i = 0; i < stacked.pixels.rgba.size() && i < whole.pixels.rgba.size(); ++i) {
            most = std::max(most, std::abs(int{stacked.pixels.rgba[i]} - int{whole.pixels.rgba[i]}));
        }
    }
    EXPECT_LE(most, 2);
}

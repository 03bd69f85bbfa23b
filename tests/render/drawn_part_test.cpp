// A frame that changes a small part of the window draws only that part,
// over the picture the surface still holds. The kept-frame check (on in
// every test program) draws each such frame whole as well and fails on a
// difference, so a trail, a stale colour or a clip that lets a draw out
// shows here as a fault.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/Damage.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/DrawNode.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"

using namespace engine;

namespace {

constexpr int kPartSide = 96;
constexpr const char* kPartFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<unsigned char> gradient(int side) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            rgba.insert(rgba.end(), {static_cast<unsigned char>(40 + x * 50), static_cast<unsigned char>(200 - y * 40),
                                     90, static_cast<unsigned char>(x == 0 ? 120 : 255)});
        }
    }
    return rgba;
}

// A grey backing, and over it a few small things that each case changes.
struct PartStage {
    Scene* scene = nullptr;
    Texture2D* texture = nullptr;
    Sprite* picture = nullptr;  // large, partly under an opaque panel
    Sprite* sprite = nullptr;
    LayerColor* under = nullptr;
    Sprite* over = nullptr;
    ui::Layout* clip = nullptr;
    Sprite* clipped = nullptr;
    Label* label = nullptr;
    DrawNode* shapes = nullptr;
};

PartStage buildPartStage() {
    PartStage s;
    s.scene = Scene::create();
    s.texture = render_test::makeTexture(4, 4, gradient(4), false);
    s.scene->addChild(LayerColor::create(Color4B(70, 70, 70, 255), kPartSide, kPartSide), -1);

    // Drawn only round the panel: the check draws it whole and compares.
    s.picture = Sprite::createWithTexture(s.texture);
    s.picture->setScale(11.0f);
    s.picture->setPosition(Vec2(60, 62));
    s.scene->addChild(s.picture, -1);
    auto* panel = LayerColor::create(Color4B(230, 220, 190, 255), 30.5f, 24.25f);
    panel->setPosition(Vec2(48.3f, 50.6f));
    s.scene->addChild(panel, -1);

    s.sprite = Sprite::createWithTexture(s.texture);
    s.sprite->setScale(3.0f);
    s.sprite->setPosition(Vec2(12, 12));
    s.scene->addChild(s.sprite, 1);

    s.under = LayerColor::create(Color4B(20, 90, 200, 160), 16, 16);
    s.under->setPosition(Vec2(40, 4));
    s.scene->addChild(s.under, 2);
    s.over = Sprite::createWithTexture(s.texture);
    s.over->setScale(2.5f);
    s.over->setPosition(Vec2(48, 12));
    s.scene->addChild(s.over, 3);

    s.clip = ui::Layout::create();
    s.clip->setClippingType(ui::Layout::ClippingType::SCISSOR);
    s.clip->setClippingEnabled(true);
    s.clip->setContentSize(Size(20, 20));
    s.clip->setPosition(Vec2(70, 40));
    // A faint sprite over the whole clip: drawn again outside the part
    // (a clip that set its box past the frame's), it would show darker.
    auto* faint = Sprite::createWithTexture(s.texture);
    faint->setScale(8.0f);
    faint->setOpacity(90);
    faint->setPosition(Vec2(10, 10));
    s.clip->addChild(faint, 1);
    s.clipped = Sprite::createWithTexture(s.texture);
    s.clipped->setScale(3.0f);
    s.clipped->setPosition(Vec2(4, 4));
    s.clip->addChild(s.clipped);
    s.scene->addChild(s.clip, 4);

    s.label = Label::createWithTTF(TTFConfig(kPartFont, 12), "Ab");
    s.label->setPosition(Vec2(24, 70));
    s.scene->addChild(s.label, 5);

    s.shapes = DrawNode::create();
    const Vec2 square[] = {Vec2(70, 80), Vec2(78, 80), Vec2(78, 88), Vec2(70, 88)};
    s.shapes->drawPolygon(square, 4, Color4F(1, 1, 0, 0.7f), 0.0f, Color4F(0, 0, 0, 0));
    s.scene->addChild(s.shapes, 6);
    return s;
}

class DrawnPartTest : public render_test::CheckedFramesTest {
protected:
    DrawnPartTest() : CheckedFramesTest(kPartSide) {}
};

struct PartCase {
    const char* name;
    std::function<void(PartStage&)> change;
    bool inPart;  // whether the frame after the change draws only a part
};

}  // namespace

TEST_F(DrawnPartTest, AFrameDrawnInPartIsTheFrameDrawnWhole) {
    const PartCase cases[] = {
        {"a moving sprite leaves no trail", [](PartStage& s) { s.sprite->setPosition(Vec2(16, 14)); }, true},
        {"a sprite turned about", [](PartStage& s) { s.sprite->setRotation(30); }, true},
        {"a picture partly under a panel moves", [](PartStage& s) { s.picture->setPosition(Vec2(61, 63)); }, true},
        {"a sprite that disappears is erased", [](PartStage& s) { s.sprite->setVisible(false); }, true},
        {"a sprite that appears between others",
         [](PartStage& s) {
             Sprite* more = Sprite::createWithTexture(s.texture);
             more->setPosition(Vec2(40, 30));
             s.scene->addChild(more, 2);
         },
         true},
        {"a layer's colour under a sprite", [](PartStage& s) { s.under->setColor(Color3B(200, 40, 40)); }, true},
        {"a sprite over a layer fades", [](PartStage& s) { s.over->setOpacity(60); }, true},
        {"a sprite in a clip moves", [](PartStage& s) { s.clipped->setPosition(Vec2(12, 10)); }, true},
        {"a clip grows", [](PartStage& s) { s.clip->setContentSize(Size(24, 26)); }, false},
        {"a label's text", [](PartStage& s) { s.label->setString("Abc"); }, true},
        {"a label's colour", [](PartStage& s) { s.label->setTextColor(Color4B(250, 200, 0, 255)); }, true},
        {"a drawing's shapes",
         [](PartStage& s) {
             const Vec2 more[] = {Vec2(56, 80), Vec2(62, 80), Vec2(59, 86)};
             s.shapes->drawPolygon(more, 3, Color4F(0, 1, 1, 1), 0.0f, Color4F(0, 0, 0, 0));
         },
         true},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        PartStage stage = buildPartStage();
        director->replaceScene(stage.scene);
        stepper.step(3);
        ASSERT_FALSE(director->isFrameDrawn());
        c.change(stage);
        stepper.step();
        EXPECT_TRUE(director->isFrameDrawn());
        EXPECT_EQ(director->isFrameDrawnInPart(), c.inPart);
        if (c.inPart) {
            const PixelBox& part = director->getDrawnPart();
            EXPECT_LT(part.width * part.height, kPartSide * kPartSide / 4);
        }
        // The frame after draws as the one before left the picture.
        stepper.step(2);
        EXPECT_TRUE(faults().empty());
        faults().clear();
    }
}

TEST_F(DrawnPartTest, TheSwitchDrawsWholeFrames) {
    PartStage stage = buildPartStage();
    director->replaceScene(stage.scene);
    stepper.step(3);
    director->setDrawsWholeFrames(true);
    stage.sprite->setPosition(Vec2(16, 14));
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn());
    EXPECT_FALSE(director->isFrameDrawnInPart());
}

TEST_F(DrawnPartTest, AFrameOnAClearedSurfaceDrawsInPartOnlyWhereThatLeavesOutMost) {
    // Nothing covers the window, so every frame is cleared first: the
    // clear of a part costs a fill of it, where the whole surface clears
    // for next to nothing.
    auto* scene = Scene::create();
    Texture2D* texture = render_test::makeTexture(4, 4, gradient(4), false);
    Sprite* low = Sprite::createWithTexture(texture);
    low->setPosition(Vec2(8, 8));
    scene->addChild(low);
    Sprite* high = Sprite::createWithTexture(texture);
    high->setPosition(Vec2(88, 88));
    scene->addChild(high);
    director->replaceScene(scene);
    stepper.step(3);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool inPart;
    };
    const Case cases[] = {
        {"one corner changes", [&] { low->setPosition(Vec2(10, 9)); }, true},
        {"both corners change: the part spans the window",
         [&] {
             low->setPosition(Vec2(8, 8));
             high->setPosition(Vec2(86, 87));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        stepper.step();
        EXPECT_TRUE(director->isFrameDrawn());
        EXPECT_EQ(director->isFrameDrawnInPart(), c.inPart);
    }
    EXPECT_TRUE(faults().empty());
}

namespace {

// Says it draws in a small corner but clears the whole window in a colour
// it describes: drawn in part, the picture differs from the frame drawn
// whole, the mistake the check is there to catch.
class OverreachingNode : public Node {
public:
    static OverreachingNode* create() {
        auto* node = new OverreachingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, std::uint32_t) override {
        _command.init(_globalZOrder);
        _command.setDrawnArea(Rect(0, 0, 4, 4));
        _command.func = [this] {
            glClearColor(static_cast<float>(red) / 255.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        };
        _command.describe = [this](FrameSignature& signature) { signature.add(red); };
        renderer->addCommand(&_command);
    }
    std::uint8_t red = 0;

private:
    CustomCommand _command;
};

}  // namespace

TEST_F(DrawnPartTest, TheCheckNamesAFrameDrawnInPartThatDiffers) {
    auto* scene = Scene::create();
    auto* node = OverreachingNode::create();
    scene->addChild(node);
    director->replaceScene(scene);
    stepper.step(4);
    node->red = 200;
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawnInPart());
    EXPECT_EQ(faults(), std::vector<std::uint32_t>{director->getTotalFrames()});
}

namespace {

// Says it paints its rectangle opaquely and paints nothing: what lies under
// it is left out and the window shows through, the mistake the check of
// left-out draws is there to catch.
class FalseCoverNode : public Node {
public:
    static FalseCoverNode* create() {
        auto* node = new FalseCoverNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, std::uint32_t) override {
        _command.init(_globalZOrder);
        _command.setDrawnArea(Rect(10, 10, 40, 40));
        _command.setOpaque(true);
        _command.func = [] {};
        _command.describe = [](FrameSignature&) {};
        renderer->addCommand(&_command);
    }

private:
    CustomCommand _command;
};

}  // namespace

TEST_F(DrawnPartTest, TheCheckNamesAFrameThatLeftOutADrawThatShows) {
    auto* scene = Scene::create();
    Sprite* under = Sprite::createWithTexture(render_test::makeTexture(4, 4, gradient(4), false));
    under->setScale(6.0f);
    under->setPosition(Vec2(30, 30));
    scene->addChild(under);
    scene->addChild(FalseCoverNode::create());
    director->replaceScene(scene);
    stepper.step(2);
    EXPECT_EQ(faults().size(), 1u);
}

TEST(Damage, TheChangedAreaIsTheOldAndNewPlacesOfWhatChanged) {
    const CommandPrint backing{1, Rect(0, 0, 100, 100), false};
    const CommandPrint clip{2, Rect(), true};
    const FramePrint shown{7, {backing, {3, Rect(10, 10, 5, 5), false}, clip, {4, Rect(50, 50, 2, 2), false}}};
    struct Case {
        const char* name;
        FramePrint next;
        bool inPart;
        Rect area;
    };
    const Case cases[] = {
        {"a command moved",
         {7, {backing, {9, Rect(20, 12, 5, 5), false}, clip, {4, Rect(50, 50, 2, 2), false}}},
         true,
         Rect(10, 10, 15, 7)},
        {"two commands changed",
         {7, {backing, {9, Rect(10, 10, 5, 5), false}, clip, {8, Rect(50, 50, 2, 2), false}}},
         true,
         Rect(10, 10, 42, 42)},
        {"a whole-window step changed",
         {7, {backing, shown.commands[1], {5, Rect(), true}, shown.commands[3]}},
         false,
         {}},
        {"a command fewer", {7, {backing, shown.commands[1], clip}}, true, Rect(50, 50, 2, 2)},
        {"a command more among the same",
         {7, {backing, shown.commands[1], {6, Rect(30, 40, 10, 10), false}, clip, shown.commands[3]}},
         true,
         Rect(30, 40, 10, 10)},
        {"changed and gone on both sides of a whole-window step",
         {7, {backing, {9, Rect(20, 12, 5, 5), false}, clip}},
         false,
         {}},
        {"one gone, two new, between the same",
         {7, {backing, {6, Rect(30, 40, 10, 10), false}, {8, Rect(0, 90, 4, 4), false}, clip, shown.commands[3]}},
         true,
         Rect(0, 10, 40, 84)},
        {"a whole-window step more", {7, {backing, shown.commands[1], clip, clip, shown.commands[3]}}, false, {}},
        {"a whole-window step fewer", {7, {backing, shown.commands[1], shown.commands[3]}}, false, {}},
        {"a step in another place", {7, {backing, clip, shown.commands[1], shown.commands[3]}}, false, {}},
        {"the frame drawn through another projection", {6, shown.commands}, false, {}},
        {"nothing changed", shown, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rect area;
        EXPECT_EQ(changedArea(shown, c.next, area), c.inPart);
        if (c.inPart) {
            EXPECT_EQ(area, c.area);
        }
    }
}

TEST(Damage, PixelsAreRoundedOutWithAMarginWithinTheSurface) {
    EXPECT_EQ(pixelsOf(Rect(10.2f, 20.7f, 5, 5), 2, 2, Vec2::ZERO, 640, 1136), (PixelBox{19, 40, 13, 13}));
    EXPECT_EQ(pixelsOf(Rect(10, 20, 5, 5), 1, 1, Vec2(3, 0), 640, 1136), (PixelBox{12, 19, 7, 7}));
    EXPECT_EQ(pixelsOf(Rect(-5, -5, 10, 10), 1, 1, Vec2::ZERO, 64, 64), (PixelBox{0, 0, 6, 6}));
    EXPECT_EQ(pixelsOf(Rect(60, 60, 10, 10), 1, 1, Vec2::ZERO, 64, 64), (PixelBox{59, 59, 5, 5}));
}

// Sprites of the root queue are drawn straight from the world-space quads
// their description wrote while they follow one another there; a sprite
// left out (under a later opaque one) or a full buffer ends that run, and
// every sprite must still show where it is, moving or not.
TEST_F(DrawnPartTest, SpritesShowWhereTheyAreWhereTheirRunBreaks) {
    struct Case {
        const char* name;
        int before;  // tiny sprites queued before the three that are looked at
        bool hiddenBetween;
    };
    const Case cases[] = {
        {"a sprite left out between two", 0, true},
        {"a buffer filled just before", Renderer::QUAD_CAPACITY - 1, false},
        {"a buffer filled and a sprite left out", Renderer::QUAD_CAPACITY - 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        Texture2D* white = render_test::makeTexture(1, 1, {255, 255, 255, 255}, false);
        const auto add = [&](float x, float y, Color3B colour) {
            Sprite* sprite = Sprite::createWithTexture(white);
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setScale(8.0f);
            sprite->setPosition(Vec2(x, y));
            sprite->setColor(colour);
            scene->addChild(sprite);
            return sprite;
        };
        // Blended, so that none hides the one before it.
        for (int i = 0; i < c.before; ++i) {
            Sprite* tiny = add(0, 88, Color3B(90, 90, 90));
            tiny->setScale(1.0f);
            tiny->setOpacity(200);
        }
        Sprite* left = add(10, 10, Color3B(250, 0, 0));
        if (c.hiddenBetween) add(30, 10, Color3B(0, 0, 250));
        Sprite* right = add(50, 10, Color3B(250, 250, 0));
        add(30, 10, Color3B(0, 250, 0));
        director->replaceScene(scene);
        for (float shift : {0.0f, 20.0f}) {
            left->setPositionY(10 + shift);
            right->setPositionY(10 + shift);
            stepper.step(2);
            const int y = 14 + static_cast<int>(shift);
            EXPECT_EQ(render_test::hex(testing_support::readPixels(14, y, 1, 1).at(0, 0)), "FA0000FF");
            EXPECT_EQ(render_test::hex(testing_support::readPixels(54, y, 1, 1).at(0, 0)), "FAFA00FF");
            EXPECT_EQ(render_test::hex(testing_support::readPixels(34, 14, 1, 1).at(0, 0)), "00FA00FF");
        }
        EXPECT_TRUE(faults().empty());
        faults().clear();
    }
}

// The describe step moves each command's quads to world space and bounds
// them in one pass; the bounds must be those of the quads it wrote, over
// the transforms and the vertices that make bounding refuse.
TEST(Damage, QuadsMovedToWorldAreBoundedAsTheQuadsWritten) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Mat4 turned;
    Mat4::createRotationZ(0.5f, &turned);
    turned.m[12] = 30.0f;
    turned.m[13] = -7.5f;
    Mat4 tilted;
    Mat4::createRotationX(0.3f, &tilted);
    Mat4 scaled;
    Mat4::createScale(0.25f, 3.0f, 1.0f, &scaled);
    const std::vector<Quad> quads = {render_test::makeQuad(-4, 2, 10, 6, Color4B::WHITE),
                                     render_test::makeQuad(50, -20, 3, 90, Color4B::WHITE),
                                     render_test::makeQuad(7, 7, 1, 1, Color4B::WHITE)};
    struct Case {
        const char* name;
        std::vector<Quad> quads;
        Mat4 modelView;
    };
    std::vector<Case> cases = {
        {"one quad, identity", {quads[0]}, Mat4::IDENTITY},
        {"three quads, turned", quads, turned},
        {"three quads, scaled", quads, scaled},
        {"tilted off the plane", quads, tilted},
        {"a later vertex not a number", quads, Mat4::IDENTITY},
        {"the first vertex not a number", quads, Mat4::IDENTITY},
        {"an infinite vertex", quads, turned},
        {"off the plane by its own depth", quads, Mat4::IDENTITY},
    };
    cases[4].quads[1].br.position.x = nan;
    cases[5].quads[0].tl.position.y = nan;
    cases[6].quads[2].bl.position.x = inf;
    cases[7].quads[1].tr.position.z = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.quads.size());
        std::vector<Quad> expected(c.quads.size());
        Renderer::transformQuadsToWorld(c.quads.data(), expected.data(), count, c.modelView);
        Rect expectedArea;
        const bool expectedBounded = worldQuadBounds(expected.data(), expected.size(), expectedArea);
        std::vector<Quad> written(c.quads.size());
        Rect area;
        EXPECT_EQ(Renderer::transformQuadsToWorld(c.quads.data(), written.data(), count, c.modelView, area),
                  expectedBounded);
        EXPECT_EQ(std::memcmp(written.data(), expected.data(), sizeof(Quad) * expected.size()), 0);
        if (expectedBounded) {
            EXPECT_EQ(area.origin.x, expectedArea.origin.x);
            EXPECT_EQ(area.origin.y, expectedArea.origin.y);
            EXPECT_EQ(area.size.width, expectedArea.size.width);
            EXPECT_EQ(area.size.height, expectedArea.size.height);
        }
    }
}

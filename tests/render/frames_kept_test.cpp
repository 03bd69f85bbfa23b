// Frames drawn on demand: a frame whose commands would draw what is on
// screen keeps the picture, and every kind of change draws the next frame,
// so that what is on screen is always what the scene draws now.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/DrawNode.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ScrollView.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/InputSurface.h"

using namespace engine;

namespace {

constexpr int kKeptSize = 64;

// Parts of a small scene that the cases change.
struct Parts {
    Scene* scene = nullptr;
    Sprite* red = nullptr;   // at the lower left, over the blue one
    Sprite* blue = nullptr;  // overlapping it
    Sprite* hidden = nullptr;
    LayerColor* layer = nullptr;
    Label* label = nullptr;
    DrawNode* shapes = nullptr;
    Texture2D* green = nullptr;
    ui::Layout* clip = nullptr;               // scissor type, clipping off
    extension::ScrollView* scroll = nullptr;  // clipping to its bounds off
};

std::vector<unsigned char> solid(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

class FramesKeptTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        GLStateCache::invalidate();
        input = testing_support::InputSurface::wrap(platform::openHeadlessSurface(kKeptSize, kKeptSize));
        ASSERT_NE(input, nullptr);
        GLView* view = GLView::createWithEAGLView(input);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        director->setProjection(Director::PROJECTION_2D);
        GLStateCache::bindTexture2D(0);
        director->setSkipsUnchangedFrames(true);
        build();
        director->runWithScene(parts.scene);
        stepper.tickWithoutTime();
        stepper.step(3);
    }
    void TearDown() override {
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    void build() {
        parts.scene = Scene::create();
        parts.layer = LayerColor::create(Color4B(40, 40, 40, 255), kKeptSize, kKeptSize);
        parts.scene->addChild(parts.layer, -1);
        auto* redTexture = render_test::makeTexture(2, 2, solid(2, 2, 255, 0, 0), false);
        auto* blueTexture = render_test::makeTexture(2, 2, solid(2, 2, 0, 0, 255), false);
        parts.green = render_test::makeTexture(2, 2, solid(2, 2, 0, 255, 0), false);
        parts.red = Sprite::createWithTexture(redTexture);
        parts.red->setScale(8.0f);
        parts.red->setPosition(Vec2(12, 12));
        parts.scene->addChild(parts.red, 2);
        parts.blue = Sprite::createWithTexture(blueTexture);
        parts.blue->setScale(8.0f);
        parts.blue->setPosition(Vec2(18, 18));
        parts.scene->addChild(parts.blue, 1);
        parts.hidden = Sprite::createWithTexture(parts.green);
        parts.hidden->setScale(4.0f);
        parts.hidden->setPosition(Vec2(50, 50));
        parts.hidden->setVisible(false);
        parts.scene->addChild(parts.hidden, 3);
        parts.label = Label::createWithSystemFont("ab", "Helvetica", 14);
        parts.label->setPosition(Vec2(44, 16));
        parts.scene->addChild(parts.label, 4);
        parts.shapes = DrawNode::create();
        parts.scene->addChild(parts.shapes, 5);
        // Each shows a child larger than itself, which a clip would cut.
        parts.clip = ui::Layout::create();
        parts.clip->setClippingType(ui::Layout::ClippingType::SCISSOR);
        parts.clip->setContentSize(Size(10, 10));
        parts.clip->setPosition(Vec2(4, 44));
        auto* clipped = Sprite::createWithTexture(parts.green);
        clipped->setScale(8.0f);
        clipped->setPosition(Vec2(5, 5));
        parts.clip->addChild(clipped);
        parts.scene->addChild(parts.clip, 6);
        auto* content = Sprite::createWithTexture(parts.green);
        content->setScale(8.0f);
        content->setAnchorPoint(Vec2::ZERO);
        parts.scroll = extension::ScrollView::create(Size(6, 6), content);
        parts.scroll->setClippingToBounds(false);
        parts.scroll->setPosition(Vec2(40, 2));
        parts.scene->addChild(parts.scroll, 6);
    }

    testing_support::Pixels screen() { return testing_support::readPixels(0, 0, kKeptSize, kKeptSize); }

    // The picture on screen against the scene drawn afresh now.
    void expectScreenIsTheScene(const std::string& what) {
        const testing_support::Pixels shown = screen();
        director->redrawScene();
        const testing_support::Pixels drawn = screen();
        EXPECT_EQ(shown.rgba, drawn.rgba) << what << ": the screen shows an older picture";
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    testing_support::InputSurface* input = nullptr;
    Parts parts;
};

}  // namespace

// The scene settles: frames go on (time, counts) while the picture stays.
TEST_F(FramesKeptTest, AFrameWithNothingChangedKeepsThePictureButCounts) {
    const testing_support::Pixels before = screen();
    const auto frames = director->getTotalFrames();
    // The kept-frame check draws such a frame anyway: not here.
    const Director::KeptFrameFault check = Director::setKeptFrameCheck(nullptr);
    testing_support::GLCallLog::start();
    stepper.step();
    testing_support::GLCallLog::stop();
    Director::setKeptFrameCheck(check);
    EXPECT_FALSE(director->isFrameDrawn());
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    for (const testing_support::GLCall& call : testing_support::GLCallLog::calls()) {
        EXPECT_NE(call.name, "glClear");
        EXPECT_NE(call.name.rfind("glDraw", 0), 0u) << call.name;
    }
    EXPECT_EQ(screen().rgba, before.rgba);
    expectScreenIsTheScene("nothing changed");

    // Off, every frame draws.
    director->setSkipsUnchangedFrames(false);
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn());
}

// Each kind of change, made between frames, draws the next frame, and what
// it shows is the scene as it now stands.
TEST_F(FramesKeptTest, EveryKindOfChangeDrawsTheNextFrame) {
    const struct {
        const char* what;
        std::function<void(Parts&)> change;
        int frames;  // stepped after the change, each checked
    } cases[] = {
        {"moved", [](Parts& p) { p.red->setPosition(Vec2(30, 14)); }, 1},
        {"scaled", [](Parts& p) { p.red->setScale(5.0f); }, 1},
        {"rotated", [](Parts& p) { p.red->setRotation(30.0f); }, 1},
        {"skewed", [](Parts& p) { p.red->setSkewX(20.0f); }, 1},
        {"anchor moved", [](Parts& p) { p.red->setAnchorPoint(Vec2(0, 0)); }, 1},
        {"hidden", [](Parts& p) { p.red->setVisible(false); }, 1},
        {"shown", [](Parts& p) { p.hidden->setVisible(true); }, 1},
        {"recoloured", [](Parts& p) { p.red->setColor(Color3B(0, 128, 0)); }, 1},
        {"faded", [](Parts& p) { p.red->setOpacity(100); }, 1},
        {"parent faded, cascading",
         [](Parts& p) {
             p.scene->setCascadeOpacityEnabled(true);
             p.scene->setOpacity(90);
         },
         1},
        {"reordered", [](Parts& p) { p.blue->setLocalZOrder(3); }, 1},
        {"child added",
         [](Parts& p) {
             auto* more = Sprite::createWithTexture(p.green);
             more->setScale(6.0f);
             more->setPosition(Vec2(40, 40));
             p.scene->addChild(more);
         },
         1},
        {"child removed", [](Parts& p) { p.red->removeFromParent(); }, 1},
        {"texture changed", [](Parts& p) { p.red->setTexture(p.green); }, 1},
        {"texture rect changed", [](Parts& p) { p.red->setTextureRect(Rect(0, 0, 1, 2)); }, 1},
        {"texture uploaded",
         [](Parts& p) {
             const std::vector<unsigned char> yellow = solid(2, 2, 255, 255, 0);
             p.red->getTexture()->updateWithData(yellow.data(), 0, 0, 2, 2);
         },
         1},
        {"blend changed", [](Parts& p) { p.red->setBlendFunc(BlendFactors::ADDITIVE); }, 1},
        {"program state changed",
         [](Parts& p) {
             GLProgramState* state = GLProgramState::create(
                 GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
             state->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
             p.red->setGLProgramState(state);
         },
         1},
        {"layer recoloured", [](Parts& p) { p.layer->setColor(Color3B(200, 0, 200)); }, 1},
        {"layer resized", [](Parts& p) { p.layer->setContentSize(Size(20, 20)); }, 1},
        {"text changed", [](Parts& p) { p.label->setString("W"); }, 1},
        {"text recoloured", [](Parts& p) { p.label->setTextColor(Color4B(255, 0, 0, 255)); }, 1},
        {"shape drawn",
         [](Parts& p) {
             const Vec2 corners[] = {Vec2(30, 40), Vec2(60, 40), Vec2(60, 60), Vec2(30, 60)};
             p.shapes->drawPolygon(corners, 4, Color4F(1, 1, 0, 1), 0.0f, Color4F(0, 0, 0, 0));
         },
         1},
        {"layout clipping on", [](Parts& p) { p.clip->setClippingEnabled(true); }, 1},
        {"scroll view clipping on", [](Parts& p) { p.scroll->setClippingToBounds(true); }, 1},
        {"action running", [](Parts& p) { p.red->runAction(MoveBy::create(0.1f, Vec2(30, 20))); }, 8},
        {"action tinting", [](Parts& p) { p.layer->runAction(TintTo::create(0.1f, 255, 255, 0)); }, 8},
        {"scene replaced",
         [](Parts& p) {
             auto* next = Scene::create();
             next->addChild(LayerColor::create(Color4B(0, 90, 0, 255), kKeptSize, kKeptSize));
             Director::getInstance()->replaceScene(next);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        director->replaceScene(parts.scene);
        stepper.step(4);
        ASSERT_FALSE(director->isFrameDrawn()) << c.what << ": the scene did not settle";
        const testing_support::Pixels before = screen();
        c.change(parts);
        // An action's first step moves nothing and the steps after its end
        // change nothing: those frames may keep the picture, as long as the
        // picture is the scene's.
        int drawn = 0;
        for (int i = 0; i < c.frames; ++i) {
            stepper.step();
            if (director->isFrameDrawn()) ++drawn;
            expectScreenIsTheScene(c.what + std::string(", frame ") + std::to_string(i));
        }
        EXPECT_GE(drawn, c.frames == 1 ? 1 : c.frames / 2) << c.what;
        EXPECT_NE(screen().rgba, before.rgba) << c.what << ": the change is not seen, so the case shows nothing";
    }
}

// A uniform set on the program state a node already draws with.
TEST_F(FramesKeptTest, AUniformSetOnAProgramInUseDrawsTheNextFrame) {
    GLProgramState* state = GLProgramState::create(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    state->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    parts.red->setGLProgramState(state);
    stepper.step(3);
    ASSERT_FALSE(director->isFrameDrawn());
    const testing_support::Pixels before = screen();
    state->setUniformVec4("u_color", Vec4(0, 0, 1, 1));
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn());
    expectScreenIsTheScene("uniform");
    EXPECT_NE(screen().rgba, before.rgba);
}

// Particles move every step while any live, and the step that ends the
// last of them is drawn too; then the picture rests.
TEST_F(FramesKeptTest, AParticleSystemDrawsEveryFrameWhileItRuns) {
    auto* particles = ParticleSystemQuad::createWithTotalParticles(20);
    particles->setTexture(parts.green);
    particles->setDuration(0.1f);
    particles->setLife(0.1f);
    particles->setLifeVar(0.0f);
    particles->setEmissionRate(100.0f);
    particles->setStartSize(8.0f);
    particles->setEndSize(8.0f);
    particles->setPosition(Vec2(32, 32));
    particles->setGravity(Vec2(0, -200));
    parts.scene->addChild(particles, 10);
    int drawn = 0;
    for (int i = 0; i < 20; ++i) {
        stepper.step();
        if (director->isFrameDrawn()) ++drawn;
        expectScreenIsTheScene("particles, frame " + std::to_string(i));
    }
    EXPECT_GE(drawn, 6);
    stepper.step(2);
    EXPECT_FALSE(director->isFrameDrawn()) << "the finished system keeps drawing frames";
}

// What the window and the director's own settings change.
TEST_F(FramesKeptTest, TheWindowAndTheOverlayDrawTheNextFrame) {
    platform::SurfaceEvent exposed{platform::SurfaceEvent::Type::EXPOSED};
    input->queue(exposed);
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn()) << "exposed";
    stepper.step();
    EXPECT_FALSE(director->isFrameDrawn());

    director->getOpenGLView()->setDesignResolutionSize(kKeptSize / 2, kKeptSize / 2, ResolutionPolicy::EXACT_FIT);
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn()) << "design resolution";
    expectScreenIsTheScene("design resolution");

    director->setDisplayStats(true);
    stepper.step(3);
    EXPECT_TRUE(director->isFrameDrawn()) << "statistics";
    director->setDisplayStats(false);
    stepper.step(2);
    EXPECT_FALSE(director->isFrameDrawn());
}

// Out of focus the game is stopped: no time passes, but a window uncovered
// meanwhile shows the game's picture again at once, not what covered it,
// and a click then is dropped rather than acting once the game returns.
TEST_F(FramesKeptTest, AStoppedGameShowsItsPictureWhenUncoveredAndTakesNoClick) {
    int touches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&touches](Touch*, Event*) {
        ++touches;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    const testing_support::Pixels shown = screen();
    input->queue(platform::SurfaceEvent{platform::SurfaceEvent::Type::FOCUS_LOST});
    stepper.step();
    director->stopAnimation();
    const auto frames = director->getTotalFrames();

    // Another window's pixels where the game's were.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    stepper.step(2);
    EXPECT_NE(screen().rgba, shown.rgba) << "a stopped game drew without being asked";

    platform::SurfaceEvent click{platform::SurfaceEvent::Type::POINTER_DOWN};
    click.x = 10;
    click.y = 10;
    input->queue(platform::SurfaceEvent{platform::SurfaceEvent::Type::EXPOSED});
    input->queue(click);
    // The window shell pumps input every step, stopped or not.
    director->getOpenGLView()->pollInputEvents();
    stepper.step();
    EXPECT_EQ(screen().rgba, shown.rgba) << "the uncovered window shows another picture";
    EXPECT_EQ(director->getTotalFrames(), frames) << "time passed while stopped";
    stepper.step(2);
    EXPECT_EQ(director->getTotalFrames(), frames);

    director->startAnimation();
    input->queue(platform::SurfaceEvent{platform::SurfaceEvent::Type::FOCUS_GAINED});
    stepper.step(3);
    EXPECT_EQ(touches, 0) << "a click made out of focus acted once the game returned";
    director->getEventDispatcher()->removeEventListener(listener);
}

// What a hidden subtree does is not drawn, so it draws no frame; showing
// the subtree draws it as it now stands.
TEST_F(FramesKeptTest, ChangesUnderAHiddenNodeWaitUntilItIsShown) {
    auto* group = Node::create();
    auto* inside = Sprite::createWithTexture(parts.green);
    inside->setScale(6.0f);
    inside->setPosition(Vec2(20, 40));
    group->addChild(inside);
    group->setVisible(false);
    parts.scene->addChild(group, 20);
    stepper.step(2);
    ASSERT_FALSE(director->isFrameDrawn());

    inside->setPosition(Vec2(40, 40));
    inside->setColor(Color3B(255, 0, 255));
    inside->runAction(MoveBy::create(0.05f, Vec2(-10, 0)));
    stepper.step(4);
    EXPECT_FALSE(director->isFrameDrawn()) << "a hidden subtree's changes drew a frame";
    expectScreenIsTheScene("hidden");

    group->setVisible(true);
    stepper.step();
    EXPECT_TRUE(director->isFrameDrawn());
    expectScreenIsTheScene("shown");
}

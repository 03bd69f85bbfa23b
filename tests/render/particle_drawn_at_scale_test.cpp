// Particles drawn at a fraction of the window's resolution into a texture
// that the frame lays over them: the picture against the particles drawn
// onto the window, the frames it draws and keeps, and the fill it counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;

namespace {

std::vector<std::uint32_t> g_faults;
void recordFault(std::uint32_t frame) { g_faults.push_back(frame); }

// Particles where the test puts them, of one size, each update.
class Dots : public ParticleSystemQuad {
public:
    static Dots* create(std::vector<Vec2> at, float size) {
        auto* dots = new Dots();
        EXPECT_TRUE(dots->initWithTotalParticles(static_cast<int>(at.size())));
        dots->autorelease();
        dots->_at = std::move(at);
        dots->_size = size;
        return dots;
    }
    float alpha = 1.0f;
    void update(float) override {
        _particleIndex = 0;
        for (const Vec2& at : _at) {
            Particle p;
            p.size = _size;
            p.color = Color4F(1, 1, 1, alpha);
            updateQuadWithParticle(&p, at);
            ++_particleIndex;
        }
        postStep();
    }

private:
    std::vector<Vec2> _at;
    float _size = 0;
};

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference compare(const testing_support::Pixels& a, const testing_support::Pixels& b) {
    Difference d;
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return {256, 256};
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        const int step = std::abs(int{a.rgba[i]} - int{b.rgba[i]});
        d.largest = std::max(d.largest, step);
        sum += step;
    }
    d.mean = sum / static_cast<double>(a.rgba.size());
    return d;
}

std::vector<unsigned char> stripes(int side) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            rgba.insert(rgba.end(), {static_cast<unsigned char>(dark ? 30 : 200), static_cast<unsigned char>(x * 8),
                                     static_cast<unsigned char>(250 - y * 8), 255});
        }
    }
    return rgba;
}

class ParticleDrawnAtScaleTest : public ::testing::Test {
protected:
    void start(int width, int height) {
        director = render_test::startFlatDirector(width, height);
        ASSERT_NE(director, nullptr);
        this->width = width;
        this->height = height;
        director->runWithScene(Scene::create());
        stepper.tickWithoutTime();
        stepper.step();
    }
    void TearDown() override {
        if (director == nullptr) return;
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    testing_support::Pixels screen() const { return testing_support::readPixels(0, 0, width, height); }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    int width = 0;
    int height = 0;
};

}  // namespace

// The game's puff: the built-in dot at ten times its size, rising fast
// from a character and clearing from opaque white, over a coloured scene
// with a sprite above it. At a quarter of the window's resolution each
// frame of it stays within a few levels of the particles drawn whole.
TEST_F(ParticleDrawnAtScaleTest, ThePuffAtAQuarterOfTheResolutionIsThePuffDrawnWhole) {
    start(640, 1136);
    struct Case {
        const char* name;
        bool parentMoves;
    };
    for (const Case c : {Case{"still", false}, Case{"moved, turned, scaled and faded by its parent", true}}) {
        SCOPED_TRACE(c.name);
        auto play = [&](float drawnAtScale) {
            std::srand(7);
            Scene* scene = Scene::create();
            scene->addChild(LayerColor::create(Color4B(40, 90, 160, 255)));
            Sprite* floor = Sprite::createWithTexture(render_test::makeTexture(32, 32, stripes(32), false));
            floor->setScale(12);
            floor->setPosition(Vec2(320, 500));
            scene->addChild(floor);
            Node* character = Node::create();
            character->setPosition(Vec2(300, 420));
            character->setCascadeOpacityEnabled(true);
            scene->addChild(character);
            ParticleSmoke* smoke = ParticleSmoke::create();
            smoke->setPositionType(ParticleSystem::PositionType::GROUPED);
            smoke->setStartColor(Color4F(1, 1, 1, 1));
            smoke->setEndColor(Color4F(1, 1, 1, 0));
            smoke->setSpeed(150);
            smoke->setScale(10);
            smoke->setPosition(Vec2(0, 250));
            smoke->setDrawnAtScale(drawnAtScale);
            character->addChild(smoke);
            Sprite* above = Sprite::createWithTexture(render_test::makeTexture(32, 32, stripes(32), true));
            above->setScale(3);
            above->setPosition(Vec2(330, 640));
            scene->addChild(above, 5);
            if (c.parentMoves) {
                character->setScale(0.8f);
                character->setRotation(15);
                character->runAction(MoveBy::create(1.0f, Vec2(90, -120)));
                character->runAction(FadeTo::create(1.0f, 40));
            }
            director->replaceScene(scene);
            stepper.step();
            // Emitting for half a second, then the live ones fade out.
            std::vector<testing_support::Pixels> frames;
            int frame = 0;
            for (const int until : {6, 30, 60}) {
                for (; frame < until; ++frame) {
                    if (frame == 30) smoke->stopSystem();
                    stepper.step();
                }
                frames.push_back(screen());
            }
            return frames;
        };
        const std::vector<testing_support::Pixels> whole = play(1.0f);
        const std::vector<testing_support::Pixels> reduced = play(0.25f);
        ASSERT_EQ(whole.size(), reduced.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const std::string name =
                std::string("particle_puff_") + (c.parentMoves ? "moved_" : "still_") + std::to_string(i);
            testing_support::writePng(name + "_whole.png", whole[i]);
            testing_support::writePng(name + "_quarter.png", reduced[i]);
            const Difference d = compare(whole[i], reduced[i]);
            EXPECT_LE(d.largest, 8) << "frame " << i;
            EXPECT_LT(d.mean, 0.4) << "frame " << i;
        }
    }
}

// Dots that stay where they are and change only their colour: the frame's
// quad is the same each time and only the texture under it changed. Each
// such frame draws, its picture is the scene's, drawn in part or whole;
// once the dots rest the frames keep their picture.
TEST_F(ParticleDrawnAtScaleTest, AFrameAfterTheParticlesChangedIsDrawnAndTheRestingOnesKept) {
    start(128, 128);
    director->setSkipsUnchangedFrames(true);
    director->setDrawsWholeFrames(false);
    const Director::KeptFrameFault before = Director::setKeptFrameCheck(&recordFault);
    g_faults.clear();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 90, 160, 255)));
    Dots* dots = Dots::create({Vec2(40, 40), Vec2(70, 60)}, 30);
    dots->setTexture(ParticleSmoke::getDefaultTexture());
    dots->setDrawnAtScale(0.25f);
    scene->addChild(dots);
    director->replaceScene(scene);
    stepper.step(3);
    for (const float alpha : {0.9f, 0.6f, 0.3f}) {
        SCOPED_TRACE(alpha);
        const testing_support::Pixels shown = screen();
        dots->alpha = alpha;
        stepper.step();
        EXPECT_TRUE(director->isFrameDrawn());
        EXPECT_NE(screen().rgba, shown.rgba);
        EXPECT_TRUE(g_faults.empty());
    }
    stepper.step(2);
    EXPECT_FALSE(director->isFrameDrawn()) << "resting dots draw every frame";
    EXPECT_TRUE(g_faults.empty());
    Director::setKeptFrameCheck(before);
}

// Sixteen dots on one square: drawn whole, sixteen squares of fill; drawn
// at a quarter, the target's clear and its sixteen squares at a sixteenth
// each, and the square that shows it. Under a blend a texture of particles
// cannot stand for, the particles are drawn onto the window.
TEST_F(ParticleDrawnAtScaleTest, TheFillCountsTheTargetAtItsResolution) {
    start(128, 128);
    director->setSkipsUnchangedFrames(false);
    director->getRenderer()->setMeasuresFill(true);
    constexpr double kClear = 128.0 * 128.0;
    constexpr double kSquare = 40.0 * 40.0;
    constexpr double kWhole = 16 * kSquare;
    constexpr double kQuarter = kSquare + (1 + 16) * kSquare / 16;
    const struct {
        const char* name;
        float scale;
        BlendFactors blend;
        double fill;
    } cases[] = {
        {"drawn whole", 1.0f, BlendFactors::PREMULTIPLIED_ALPHA, kWhole},
        {"a quarter, premultiplied", 0.25f, BlendFactors::PREMULTIPLIED_ALPHA, kQuarter},
        {"a quarter, additive", 0.25f, BlendFactors::ADDITIVE, kQuarter},
        {"a quarter, straight alpha: whole", 0.25f, BlendFactors::STRAIGHT_ALPHA, kWhole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        Dots* dots = Dots::create(std::vector<Vec2>(16, Vec2(50, 60)), 40);
        dots->setTexture(render_test::makeTexture(4, 4, std::vector<unsigned char>(4 * 4 * 4, 255), true));
        dots->setBlendFunc(c.blend);
        dots->setDrawnAtScale(c.scale);
        scene->addChild(dots);
        director->replaceScene(scene);
        stepper.step(3);
        // A frame whose particles changed, so that the target is drawn.
        dots->alpha = 0.5f;
        stepper.step();
        EXPECT_NEAR(director->getRenderer()->getFillMeter().area(), kClear + c.fill, 1.0);
    }
}

// Where a draw lays its texture's texels one to a pixel, the renderer
// samples the nearest texel for it: the same pixels as filtering, for a
// quarter of a software rasteriser's reads. Anywhere else it filters as the
// texture says, and the switch is the renderer's own: the texture keeps its
// filter and the frame's signature.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"

using namespace engine;
using testing_support::GLCallLog;

namespace {

constexpr int kTexelSide = 16;

// Every texel its own colour.
std::vector<unsigned char> distinctTexels(int width, int height) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.insert(rgba.end(), {static_cast<unsigned char>(40 + x * 50), static_cast<unsigned char>(30 + y * 60),
                                     static_cast<unsigned char>((x + y) % 2 ? 220 : 20), 255});
        }
    }
    return rgba;
}

int nearestSwitches() {
    int count = 0;
    for (const testing_support::GLCall& call : GLCallLog::calls()) {
        if (call.name == "glTexParameteri" && call.args.at(1) == GL_TEXTURE_MAG_FILTER &&
            call.args.at(2) == GL_NEAREST) {
            ++count;
        }
    }
    return count;
}

class NearestTexelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kTexelSide, kTexelSide);
        ASSERT_NE(director, nullptr);
        texture = render_test::makeTexture(4, 3, distinctTexels(4, 3), false);
        texture->setAntiAliasTexParameters();
        texture->retain();
        Scene* scene = Scene::create();
        sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2::ZERO);
        scene->addChild(sprite);
        director->runWithScene(scene);
        stepper.step();  // the first tick after starting draws nothing
    }
    void TearDown() override {
        GLCallLog::stop();
        director->getRenderer()->setSamplesNearestOnPixels(true);
        texture->release();
        director->end();
        stepper.tickWithoutTime();
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // Draws the scene once with each choice of the renderer; answers whether
    // the nearest texel was taken and leaves both pictures.
    bool drawBothWays(testing_support::Pixels& nearest, testing_support::Pixels& filtered) {
        stepper.step();
        GLCallLog::start();
        director->redrawScene();
        GLCallLog::stop();
        nearest = testing_support::readPixels(0, 0, kTexelSide, kTexelSide);
        const bool tookNearest = nearestSwitches() > 0;
        director->getRenderer()->setSamplesNearestOnPixels(false);
        director->redrawScene();
        filtered = testing_support::readPixels(0, 0, kTexelSide, kTexelSide);
        director->getRenderer()->setSamplesNearestOnPixels(true);
        return tookNearest;
    }

    Director* director = nullptr;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    testing_support::FrameStepper stepper;
};

TEST_F(NearestTexelsTest, OnlyTexelsLaidOneToAPixelTakeTheNearest) {
    const struct {
        const char* what;
        Vec2 position;
        float rotation;
        float scale;
        bool flipped;
        bool nearest;
    } cases[] = {
        {"one texel a pixel", {5, 6}, 0, 1, false, true}, {"turned a quarter", {5, 6}, 90, 1, false, true},
        {"mirrored", {5, 6}, 0, 1, true, true},           {"half a pixel off", {5.5f, 6}, 0, 1, false, false},
        {"twice the size", {5, 6}, 0, 2, false, false},   {"turned an eighth", {8, 8}, 45, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sprite->setPosition(c.position);
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scale);
        sprite->setFlippedX(c.flipped);
        testing_support::Pixels nearest, filtered;
        EXPECT_EQ(drawBothWays(nearest, filtered), c.nearest);
        EXPECT_EQ(nearest.rgba, filtered.rgba) << "the nearest texel drew other pixels";
    }
}

TEST_F(NearestTexelsTest, TheTextureKeepsItsFilterAndTheFrameItsSignature) {
    sprite->setPosition(Vec2(2, 3));
    const std::uint64_t generation = TextureContents::generation(texture->getName());
    GLCallLog::start();
    stepper.step(2);
    GLCallLog::stop();
    ASSERT_GT(nearestSwitches(), 0);
    EXPECT_EQ(TextureContents::generation(texture->getName()), generation);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    stepper.step();
    EXPECT_FALSE(director->isFrameDrawn()) << "an unchanged frame drew again";
}

}  // namespace

// Whole frames of textured nodes on a 640 x 1136 headless view, read back:
// every way a sprite takes its texture side by side, and a thousand sprites
// of one texture drawn with one call, standalone and in a batch node.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"
#include "support/PngWriter.h"

using namespace engine;
using testing_support::GLCallLog;

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;

constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kBlue = 0x0000FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFF00FF;
constexpr std::uint32_t kCyan = 0x00FFFFFF;
constexpr std::uint32_t kMagenta = 0xFF00FFFF;
constexpr std::uint32_t kBlack = 0x000000FF;

// RGBA rows from the top, one texel per entry.
std::vector<unsigned char> texels(const std::vector<std::uint32_t>& rgba) {
    std::vector<unsigned char> bytes;
    for (std::uint32_t pixel : rgba) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(pixel >> shift));
    }
    return bytes;
}

// Red, green over blue, white: every flip and turn shows.
const std::vector<std::uint32_t> kQuadrants = {kRed, kGreen, kBlue, kWhite};

// An 8 x 4 sheet. Columns 0-1 of the top two rows hold the quadrant image,
// columns 2-3 the same image stored turned a quarter clockwise, then solid
// yellow and cyan tiles; the lower rows start with a solid magenta tile.
const std::vector<std::uint32_t> kSheet = {
    kRed,     kGreen,   kBlue,  kRed,   kYellow, kYellow, kCyan,  kCyan,   //
    kBlue,    kWhite,   kWhite, kGreen, kYellow, kYellow, kCyan,  kCyan,   //
    kMagenta, kMagenta, kBlack, kBlack, kBlack,  kBlack,  kBlack, kBlack,  //
    kMagenta, kMagenta, kBlack, kBlack, kBlack,  kBlack,  kBlack, kBlack,
};

ValueMap frameEntry(const char* rect, bool rotated, const char* offset, const char* sourceSize) {
    return ValueMap{{"frame", Value(rect)},
                    {"rotated", Value(rotated)},
                    {"offset", Value(offset)},
                    {"sourceSize", Value(sourceSize)}};
}

struct Spot {
    const char* what;
    int x, y;  // points from the lower-left
    std::uint32_t rgba;
};

// The director with the whole-size headless view and the 2D projection, so
// that points are pixels.
class TexturesFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/textures_frame_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        GLCallLog::stop();
        director = render_test::startFlatDirector(kFrameWidth, kFrameHeight);
        ASSERT_NE(director, nullptr);
        // The frames counted here are drawn whatever changed.
        director->setSkipsUnchangedFrames(false);
    }
    void TearDown() override {
        GLCallLog::stop();
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string writePng(const std::string& name, int width, int height, const std::vector<std::uint32_t>& rgba) {
        const fixtures::Bytes png =
            fixtures::encodePng(fixtures::pngSpec(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, texels(rgba)));
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return path;
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        return path;
    }

    // Crisp texels when magnified.
    Texture2D* aliased(const std::string& path) {
        Texture2D* texture = director->getTextureCache()->addImage(path);
        EXPECT_NE(texture, nullptr);
        if (texture) texture->setAliasTexParameters();
        return texture;
    }

    void show(Scene* scene) {
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after starting draws nothing
    }

    static void expectSpots(const testing_support::Pixels& frame, const std::vector<Spot>& spots) {
        for (const Spot& s : spots) {
            const std::uint32_t actual = frame.at(s.x, kFrameHeight - 1 - s.y);
            EXPECT_TRUE(render_test::near(actual, s.rgba))
                << s.what << " at " << s.x << "," << s.y << ": " << render_test::hex(actual) << " instead of "
                << render_test::hex(s.rgba);
        }
    }

    // Draws one frame while counting the GL draw calls made in it.
    int drawCallsOfOneFrame() {
        GLCallLog::start();
        stepper.step();
        GLCallLog::stop();
        return GLCallLog::count("glDrawElements") + GLCallLog::count("glDrawArrays");
    }

    std::string dir;
    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

// A sprite of 2 x 2 texels, magnified 40 times and anchored at its
// lower-left corner at (x, y): the centres of its four quadrants.
std::vector<Spot> quadrantSpots(const char* what, int x, int y, std::uint32_t topLeft, std::uint32_t topRight,
                                std::uint32_t bottomLeft, std::uint32_t bottomRight) {
    return {{what, x + 20, y + 60, topLeft},
            {what, x + 60, y + 60, topRight},
            {what, x + 20, y + 20, bottomLeft},
            {what, x + 60, y + 20, bottomRight}};
}

Sprite* placed(Sprite* sprite, float x, float y) {
    EXPECT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(x, y);
    sprite->setScale(40);
    return sprite;
}

}  // namespace

TEST_F(TexturesFrameTest, EveryKindOfSpriteInOneFrame) {
    const std::string image = writePng("quadrants.png", 2, 2, kQuadrants);
    writePng("sheet.png", 8, 4, kSheet);
    const ValueMap frames{
        {"plain", Value(frameEntry("{{0,0},{2,2}}", false, "{0,0}", "{2,2}"))},
        {"rotated", Value(frameEntry("{{2,0},{2,2}}", true, "{0,0}", "{2,2}"))},
        // Trimmed from a 4 x 4 image whose upper-right quarter it is.
        {"trimmed", Value(frameEntry("{{0,0},{2,2}}", false, "{1,1}", "{4,4}"))},
        {"yellow", Value(frameEntry("{{4,0},{2,2}}", false, "{0,0}", "{2,2}"))},
        {"cyan", Value(frameEntry("{{6,0},{2,2}}", false, "{0,0}", "{2,2}"))},
        {"magenta", Value(frameEntry("{{0,2},{2,2}}", false, "{0,0}", "{2,2}"))},
    };
    const ValueMap sheet{{"frames", Value(frames)},
                         {"metadata", Value(ValueMap{{"format", Value(2)}, {"textureFileName", Value("sheet.png")}})}};
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(sheet, dir + "/sheet.plist"));
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir + "/sheet.plist");
    aliased(image);
    Texture2D* sheetTexture = aliased(dir + "/sheet.png");
    ASSERT_NE(sheetTexture, nullptr);

    Scene* scene = Scene::create();
    scene->addChild(placed(Sprite::create(image), 40, 1000));
    scene->addChild(placed(Sprite::createWithSpriteFrameName("plain"), 200, 1000));
    scene->addChild(placed(Sprite::createWithSpriteFrameName("rotated"), 360, 1000));
    Sprite* flippedX = placed(Sprite::create(image), 520, 1000);
    flippedX->setFlippedX(true);
    scene->addChild(flippedX);
    scene->addChild(placed(Sprite::createWithSpriteFrameName("trimmed"), 40, 800));
    Sprite* rotatedFlippedY = placed(Sprite::createWithSpriteFrameName("rotated"), 360, 800);
    rotatedFlippedY->setFlippedY(true);
    scene->addChild(rotatedFlippedY);

    // A batch node: a yellow sprite between a magenta child behind it
    // (negative z) and a cyan child in front (positive z, added first),
    // each overlapping half of it.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheetTexture, 0);
    ASSERT_NE(batch, nullptr);
    Sprite* parent = placed(Sprite::createWithSpriteFrameName("yellow"), 300, 400);
    batch->addChild(parent);
    Sprite* front = Sprite::createWithSpriteFrameName("cyan");
    Sprite* behind = Sprite::createWithSpriteFrameName("magenta");
    ASSERT_TRUE(front && behind);
    front->setPosition(2, 1);
    behind->setPosition(0, 1);
    parent->addChild(front, 1);
    parent->addChild(behind, -1);
    scene->addChild(batch);

    show(scene);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kFrameWidth, kFrameHeight);
    ASSERT_TRUE(testing_support::writePng("textures_frame.png", frame));

    std::vector<Spot> spots;
    auto add = [&spots](const std::vector<Spot>& more) { spots.insert(spots.end(), more.begin(), more.end()); };
    add(quadrantSpots("plain sprite", 40, 1000, kRed, kGreen, kBlue, kWhite));
    add(quadrantSpots("sheet frame", 200, 1000, kRed, kGreen, kBlue, kWhite));
    add(quadrantSpots("rotated frame", 360, 1000, kRed, kGreen, kBlue, kWhite));
    add(quadrantSpots("flipped X", 520, 1000, kGreen, kRed, kWhite, kBlue));
    // The trimmed image fills the upper-right quarter of its 160-point box.
    add(quadrantSpots("trimmed frame", 120, 880, kRed, kGreen, kBlue, kWhite));
    add({{"trimmed away", 60, 820, kBlack}, {"trimmed away", 100, 940, kBlack}, {"trimmed away", 180, 840, kBlack}});
    add(quadrantSpots("rotated frame flipped Y", 360, 800, kBlue, kWhite, kRed, kGreen));
    add({{"negative-z child alone", 280, 440, kMagenta},
         {"parent over the negative-z child", 320, 440, kYellow},
         {"positive-z child over the parent", 360, 440, kCyan},
         {"positive-z child alone", 400, 440, kCyan},
         {"left of the batch", 250, 440, kBlack},
         {"above the batch", 320, 490, kBlack},
         {"background", 600, 600, kBlack}});
    expectSpots(frame, spots);
}

// All sprites of one texture cost one draw call, whether the renderer
// batches standalone sprites or a batch node draws its atlas.
TEST_F(TexturesFrameTest, AThousandSpritesOfOneTextureDrawInOneCall) {
    const std::string image = writePng("quadrants.png", 2, 2, kQuadrants);
    Texture2D* texture = aliased(image);
    ASSERT_NE(texture, nullptr);

    // 40 columns by 25 rows, 16 points apart, each sprite 12 points wide.
    constexpr int kColumns = 40;
    constexpr int kRows = 25;
    auto layOut = [](Sprite* sprite, int i) {
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(static_cast<float>(i % kColumns * 16 + 2), static_cast<float>(i / kColumns * 16 + 2));
        sprite->setScale(6);
    };
    auto expectGrid = [](const char* what) {
        const testing_support::Pixels frame = testing_support::readPixels(0, 0, kFrameWidth, kFrameHeight);
        int wrong = 0;
        for (int i = 0; i < kColumns * kRows && wrong < 5; ++i) {
            const int x = i % kColumns * 16 + 2;
            const int y = i / kColumns * 16 + 2;
            const Spot spots[] = {{"top-left", x + 3, y + 9, kRed},
                                  {"top-right", x + 9, y + 9, kGreen},
                                  {"bottom-left", x + 3, y + 3, kBlue},
                                  {"bottom-right", x + 9, y + 3, kWhite},
                                  {"gap", x + 13, y + 13, kBlack}};
            for (const Spot& s : spots) {
                const std::uint32_t actual = frame.at(s.x, kFrameHeight - 1 - s.y);
                if (!render_test::near(actual, s.rgba)) {
                    ++wrong;
                    ADD_FAILURE() << what << ", sprite " << i << ", " << s.what << ": " << render_test::hex(actual);
                }
            }
        }
        // Nothing beyond the last row.
        EXPECT_TRUE(render_test::near(frame.at(320, kFrameHeight - 1 - 420), kBlack));
    };

    Scene* scene = Scene::create();
    for (int i = 0; i < kColumns * kRows; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        layOut(sprite, i);
        scene->addChild(sprite);
    }
    show(scene);
    EXPECT_EQ(drawCallsOfOneFrame(), 1) << "standalone";
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6000);
    expectGrid("standalone");

    // The same grid from one batch node, whose atlas grows past its
    // default capacity on the way.
    scene->removeAllChildren();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    for (int i = 0; i < kColumns * kRows; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        layOut(sprite, i);
        batch->addChild(sprite);
    }
    scene->addChild(batch);
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 1000);
    stepper.step();
    EXPECT_EQ(drawCallsOfOneFrame(), 1) << "batch node";
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6000);
    expectGrid("batch node");
    testing_support::writePng("thousand_sprites_frame.png",
                              testing_support::readPixels(0, 0, kFrameWidth, kFrameHeight));
}

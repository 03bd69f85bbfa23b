// Standalone sprites: creation from files, textures and sprite frames, the
// quad they build (positions, texture coordinates, colours), culling and a
// drawn frame read back.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/ImageFixtures.h"
#include "support/PngWriter.h"

using namespace engine;
using render_test::blankTexture;
using render_test::makeTexture;

namespace {

// The drawing tests read back the whole view at this size and use the height to turn a y counted
// from the bottom into a row counted from the top, so sample points written into those tests
// depend on both numbers.
constexpr int kSpriteWidth = 96;
constexpr int kSpriteHeight = 64;

// Red, green / blue, white: the top row first.
const std::vector<unsigned char> kFourColours = {
    255, 0, 0,   255, 0,   255, 0,   255,  //
    0,   0, 255, 255, 255, 255, 255, 255,
};

// The director with a small headless view and the 2D projection, so that
// points are pixels.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so the template has to be a
        // writable array. Its result points into that local array, and the assignment to the
        // string copies it before SetUp returns.
        char folder[] = "/tmp/sprite_test_XXXXXX";
        dir = mkdtemp(folder);
        director = render_test::startFlatDirector(kSpriteWidth, kSpriteHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        // TextureWithRectangleBuildsTheQuad leaves the factor at 2. Putting it back here also
        // covers a test that stops early at a failed ASSERT.
        director->setContentScaleFactor(1);
        director->end();
        // end() needs one more tick before the purge happens, so the tick must come after it and
        // before the pool is cleared.
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        // rmdir removes an empty folder only, so the files written by the test have to go first.
        for (const std::string& file : files) std::remove(file.c_str());
        rmdir(dir.c_str());
    }

    // Writes an 8-bit RGBA image into the test's folder and returns its path. The rgba vector
    // holds width * height * 4 bytes with the top row first, so a 2 x 2 image takes 16. The path
    // is also recorded in files, without which TearDown could not empty the folder.
    std::string writePng(const std::string& name, int width, int height, const std::vector<unsigned char>& rgba) {
        const fixtures::Bytes png =
            fixtures::encodePng(fixtures::pngSpec(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        files.push_back(path);
        return path;
    }

    // Starts the director on its first scene and ticks until that scene has been drawn. A test
    // that already has a running scene must use replaceScene instead, as
    // ADrawOfFullWhiteSpritesSamplesTheTexelAlone does.
    void show(Scene* scene) {
        director->runWithScene(scene);
        stepper.step(2);  // the first tick after starting draws nothing
    }

    std::string dir;
    std::vector<std::string> files;
    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

// Checks position and texture coordinates of one corner. The trace names the corner in a failure
// message, since the same four comparisons serve them all. Positions grow upwards while texture v
// grows downwards, so for an unrotated, unflipped sprite the bottom corners have the larger v.
void expectVertex(const QuadVertex& v, float x, float y, float u, float t, const char* corner) {
    SCOPED_TRACE(corner);
    EXPECT_FLOAT_EQ(v.position.x, x);
    EXPECT_FLOAT_EQ(v.position.y, y);
    EXPECT_FLOAT_EQ(v.texCoord.u, u);
    EXPECT_FLOAT_EQ(v.texCoord.v, t);
}

}  // namespace

TEST_F(SpriteTest, CreatedEmptyShowsTheSharedWhiteTexture) {
    Sprite* a = Sprite::create();
    Sprite* b = Sprite::create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two sprites are compared with the cache entry under this key, which shows that they share
    // one texture instead of making one apiece.
    Texture2D* white = director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(a->getTexture(), white);
    EXPECT_EQ(b->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    EXPECT_TRUE(a->isVisible());
    // The size stays zero although the white texture is 2 x 2: a sprite created empty does not
    // take its size from the placeholder.
    EXPECT_EQ(a->getContentSize(), Size(0, 0));
    EXPECT_EQ(a->getTextureRect(), Rect(0, 0, 0, 0));
    EXPECT_EQ(a->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(a->getAtlasIndex(), -1);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    // The white image is not premultiplied.
    EXPECT_EQ(a->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    EXPECT_FALSE(a->isOpacityModifyRGB());

    a->setTag(7);
    EXPECT_EQ(a->getDescription(), "<Sprite | Tag = 7, TextureID = " + std::to_string(white->getName()) + ">");

    // Setting a null texture again keeps the shared one.
    a->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(a->getTexture(), white);
}

TEST_F(SpriteTest, CreatedFromAFileShowsTheWholeImage) {
    const std::string path = writePng("four.png", 2, 2, kFourColours);
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    // Asking the cache for the same path again must return the very same texture object, so this
    // pointer comparison shows that the sprite's image went through the cache.
    EXPECT_EQ(sprite->getTexture(), director->getTextureCache()->addImage(path));
    EXPECT_EQ(sprite->getContentSize(), Size(2, 2));
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 2, 2));
    // PNG images with alpha are premultiplied on load.
    EXPECT_EQ(sprite->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());

    // Both factories answer a missing frame with null, not with an empty sprite, so callers have
    // to check the result.
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);
}

// A file that cannot be loaded gives no sprite, so that callers (the game
// first) can tell, and a log line names it. A sprite that exists already
// shows the white texture where the missing image would be.
TEST_F(SpriteTest, AMissingFileGivesNoSpriteAndIsLogged) {
    const std::string missing = dir + "/missing.png";
    // The recorder has to exist before the failing calls, whose log lines it collects.
    render_test::LogRecorder log;
    EXPECT_EQ(Sprite::create(missing), nullptr);
    EXPECT_TRUE(log.contains("\"" + missing + "\""));
    // A failed load must leave no entry behind under the missing path.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(missing), nullptr);

    Sprite* unset = Sprite::create();
    // Emptied so that the next check can be met only by lines logged from here on; the same is
    // done again before the texture swap.
    log.lines.clear();
    // Both forms of initWithFile, with and without a rectangle, report the failure through their
    // result on a sprite that already exists.
    EXPECT_FALSE(unset->initWithFile(dir + "/also-missing.png"));
    EXPECT_FALSE(unset->initWithFile(dir + "/also-missing.png", Rect(0, 0, 12, 8)));
    EXPECT_TRUE(log.contains("also-missing.png"));

    Sprite* swapped = Sprite::create(writePng("four.png", 2, 2, kFourColours));
    ASSERT_NE(swapped, nullptr);
    log.lines.clear();
    swapped->setTexture(dir + "/gone.png");
    Texture2D* white = director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(swapped->getTexture(), white);
    EXPECT_EQ(swapped->getContentSize(), Size(2, 2));
    EXPECT_TRUE(log.contains("gone.png"));

    // Drawn, it is a white rectangle.
    swapped->setAnchorPoint(Vec2(0, 0));
    swapped->setScale(10);
    // With the anchor at the lower left corner, 2 x 2 points at scale 10 cover x 40 to 60 and y 4
    // to 24. Of the sample points below, (45, 14) lies inside, (30, 14) to the left, and (65, 30)
    // beyond the right and top edges.
    swapped->setPosition(40, 4);
    Scene* scene = Scene::create();
    scene->addChild(swapped);
    show(scene);
    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kSpriteWidth, kSpriteHeight);
    const struct {
        int x, y;
        std::uint32_t rgba;
    } expected[] = {{45, 14, 0xFFFFFFFF}, {30, 14, 0x000000FF}, {65, 30, 0x000000FF}};
    for (const auto& e : expected) {
        // Sample points count y from the bottom, as the scene does, while the rows of the picture
        // count from the top: y 14 in a view 64 high is row 49.
        const std::uint32_t actual = frame.at(e.x, kSpriteHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba)) << e.x << "," << e.y << ": " << render_test::hex(actual);
    }
}

TEST_F(SpriteTest, TextureWithRectangleBuildsTheQuad) {
    Texture2D* texture = blankTexture(256, 256);
    // The rectangle is measured from the texture's top left corner with y going down. Its left and
    // right edges are at 10 and 10 + 30 = 40, its top and bottom at 20 and 20 + 40 = 60, so the
    // bottom left vertex gets (10, 60) / 256.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(10, 20, 30, 40));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 40));
    const Quad& q = sprite->getQuad();
    expectVertex(q.bl, 0, 0, 10 / 256.f, 60 / 256.f, "bl");
    expectVertex(q.br, 30, 0, 40 / 256.f, 60 / 256.f, "br");
    expectVertex(q.tl, 0, 40, 10 / 256.f, 20 / 256.f, "tl");
    expectVertex(q.tr, 30, 40, 40 / 256.f, 20 / 256.f, "tr");

    // Rectangles are in points: at scale 2 the texture coordinates come
    // from twice the rectangle.
    director->setContentScaleFactor(2);
    // The rectangle is set again after the factor changed, and the quad is rebuilt from it: u
    // starts at 2 * 10 = 20 and the bottom is at 2 * (20 + 40) = 120. Vertex positions stay in
    // points, so the top right corner is still (30, 40).
    sprite->setTextureRect(Rect(10, 20, 30, 40));
    expectVertex(sprite->getQuad().bl, 0, 0, 20 / 256.f, 120 / 256.f, "bl at scale 2");
    expectVertex(sprite->getQuad().tr, 30, 40, 80 / 256.f, 40 / 256.f, "tr at scale 2");
}

TEST_F(SpriteTest, SpriteFramesGiveQuadVerticesAndTextureCoordinates) {
    Texture2D* texture = blankTexture(256, 256);
    // Texture coordinates from pixels of the 256 x 256 texture.
    auto uv = [](float u, float v) { return TexCoord{u / 256, v / 256}; };
    const struct {
        const char* name;
        // The size is the one seen on screen. A rotated frame lies on its side in the texture, so
        // 30 x 40 at (10, 20) takes up 40 across and 30 down: u runs from 10 to 50 and v from 20
        // to 50. Going right along the sprite then means going down the texture.
        Rect rect;  // pixels, as drawn
        bool rotated;
        Vec2 offset;
        Size original;
        // A flip exchanges texture coordinates between corners and leaves the size alone. On a
        // rotated frame the axes trade roles: flipping X exchanges the v values (bottom left goes
        // from (10, 20) to (10, 50)), and flipping Y exchanges the u values (bottom left becomes
        // (50, 20)).
        bool flipX, flipY;
        // Where the trimmed rectangle starts inside the original size: half the space left over
        // plus the offset. For 50 x 60 in 100 x 100 with offset (5, -10) that is 25 + 5 = 30 and
        // 20 - 10 = 10. A flip negates the offset on its axis, giving 25 - 5 = 20 for X and 20 +
        // 10 = 30 for Y.
        Vec2 offsetPosition;
        // The first corner equals the offset position and the second adds the drawn size, so the
        // plain trimmed case runs from (30, 10) to (30 + 50, 10 + 60) = (80, 70).
        float x1, y1, x2, y2;  // positions bl and tr
        TexCoord bl, br, tl, tr;
    } cases[] = {
        {"plain", Rect(10, 20, 30, 40), false, Vec2(0, 0), Size(30, 40), false, false, Vec2(0, 0), 0, 0, 30, 40,
         uv(10, 60), uv(40, 60), uv(10, 20), uv(40, 20)},
        {"rotated", Rect(10, 20, 30, 40), true, Vec2(0, 0), Size(30, 40), false, false, Vec2(0, 0), 0, 0, 30, 40,
         uv(10, 20), uv(10, 50), uv(50, 20), uv(50, 50)},
        {"rotated, flipped X", Rect(10, 20, 30, 40), true, Vec2(0, 0), Size(30, 40), true, false, Vec2(0, 0), 0, 0, 30,
         40, uv(10, 50), uv(10, 20), uv(50, 50), uv(50, 20)},
        {"rotated, flipped Y", Rect(10, 20, 30, 40), true, Vec2(0, 0), Size(30, 40), false, true, Vec2(0, 0), 0, 0, 30,
         40, uv(50, 20), uv(50, 50), uv(10, 20), uv(10, 50)},
        {"flipped Y", Rect(10, 20, 30, 40), false, Vec2(0, 0), Size(30, 40), false, true, Vec2(0, 0), 0, 0, 30, 40,
         uv(10, 20), uv(40, 20), uv(10, 60), uv(40, 60)},
        {"trimmed", Rect(0, 0, 50, 60), false, Vec2(5, -10), Size(100, 100), false, false, Vec2(30, 10), 30, 10, 80, 70,
         uv(0, 60), uv(50, 60), uv(0, 0), uv(50, 0)},
        {"trimmed, flipped X", Rect(0, 0, 50, 60), false, Vec2(5, -10), Size(100, 100), true, false, Vec2(20, 10), 20,
         10, 70, 70, uv(50, 60), uv(0, 60), uv(50, 0), uv(0, 0)},
        {"trimmed, flipped both", Rect(0, 0, 50, 60), false, Vec2(5, -10), Size(100, 100), true, true, Vec2(20, 30), 20,
         30, 70, 90, uv(50, 0), uv(0, 0), uv(50, 60), uv(0, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, c.rect, c.rotated, c.offset, c.original);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        // The flips are set after the frame, so the quad checked below must have been redone by
        // these setters.
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        // The content size is the untrimmed original, whatever the rectangle, rotation or flips
        // are.
        EXPECT_EQ(sprite->getContentSize(), c.original);
        EXPECT_EQ(sprite->isTextureRectRotated(), c.rotated);
        EXPECT_EQ(sprite->getOffsetPosition(), c.offsetPosition);
        const Quad& q = sprite->getQuad();
        expectVertex(q.bl, c.x1, c.y1, c.bl.u, c.bl.v, "bl");
        expectVertex(q.br, c.x2, c.y1, c.br.u, c.br.v, "br");
        expectVertex(q.tl, c.x1, c.y2, c.tl.u, c.tl.v, "tl");
        expectVertex(q.tr, c.x2, c.y2, c.tr.u, c.tr.v, "tr");
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));

        // Flipping back restores the unflipped quad.
        Quad flippedTwice = q;
        // One flip away and one back. The quad was copied beforehand to have values to compare
        // with once the sprite has rebuilt its own.
        sprite->setFlippedX(!c.flipX);
        sprite->setFlippedX(c.flipX);
        // Both coordinates are needed: flipping X changes u on an upright frame, but v on a
        // rotated one.
        EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoord.u, flippedTwice.bl.texCoord.u);
        EXPECT_FLOAT_EQ(sprite->getQuad().tr.texCoord.v, flippedTwice.tr.texCoord.v);
    }
}

TEST_F(SpriteTest, FramesAreReadBackAndNullFramesChangeNothing) {
    Texture2D* texture = blankTexture(64, 64);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(4, 8, 10, 12), true, Vec2(1, 2), Size(20, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);

    // The frame read back has to carry the rotation, offset and original size as well as the
    // rectangle, and the sprite must recognise it as the one displayed.
    SpriteFrame* shown = sprite->getSpriteFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTexture(), texture);
    EXPECT_EQ(shown->getRect(), Rect(4, 8, 10, 12));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_EQ(shown->getOffset(), Vec2(1, 2));
    EXPECT_EQ(shown->getOriginalSize(), Size(20, 20));
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));

    // It shares the texture and the 10 x 12 size with the first frame, so the check below fails if
    // the sprite compares no more than those.
    SpriteFrame* other = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 12));
    EXPECT_FALSE(sprite->isFrameDisplayed(other));
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));

    // The cast names the pointer form, because setSpriteFrame also takes a frame name. This call
    // and the two after it have nothing to show, and the sprite must keep its current frame
    // through all three.
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setSpriteFrame("no such frame");
    sprite->setDisplayFrameWithAnimationName("no such animation", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    sprite->setDisplayFrame(other);
    EXPECT_TRUE(sprite->isFrameDisplayed(other));
    // This frame was made without an original size, so the content size falls from 20 x 20 to that
    // of its rectangle.
    EXPECT_EQ(sprite->getContentSize(), Size(10, 12));
}

TEST_F(SpriteTest, BlendFollowsTheTexturesAlpha) {
    // The last argument of blankTexture says whether the texture counts as premultiplied; the
    // sprite's blend and its opacity flag both follow from that.
    Sprite* sprite = Sprite::createWithTexture(blankTexture(4, 4, true));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());

    // A different texture makes the sprite choose its blend anew, so a blend set by hand has to be
    // set after the texture.
    sprite->setTexture(blankTexture(4, 4, false));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());

    // The same texture again keeps a blend set by hand.
    sprite->setBlendFunc(BlendFactors::ADDITIVE);
    sprite->setTexture(sprite->getTexture());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFactors::ADDITIVE);
}

TEST_F(SpriteTest, ColourAndOpacityGoIntoTheVertexColours) {
    const struct {
        const char* name;
        bool modifyRGB;
        Color3B color;
        std::uint8_t opacity;
        // With the flag on, a channel is scaled by opacity / 255 and its fraction dropped: 200 *
        // 128 / 255 gives 100, 100 gives 50, and 1 gives 0 where rounding would give 1. With the
        // flag off, the colour stays whole and only alpha carries the opacity.
        Color4B expected;
    } cases[] = {
        {"white at 128, premultiplied", true, Color3B::WHITE, 128, Color4B(128, 128, 128, 128)},
        {"white at 128, straight", false, Color3B::WHITE, 128, Color4B(255, 255, 255, 128)},
        {"colour at 128, premultiplied", true, Color3B(200, 100, 1), 128, Color4B(100, 50, 0, 128)},
        {"colour opaque", true, Color3B(200, 100, 1), 255, Color4B(200, 100, 1, 255)},
        {"transparent", true, Color3B::WHITE, 0, Color4B(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(blankTexture(4, 4, true));
        ASSERT_NE(sprite, nullptr);
        // Set explicitly because the premultiplied texture has already switched the flag on, which
        // the straight case must undo.
        sprite->setOpacityModifyRGB(c.modifyRGB);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        const Quad& q = sprite->getQuad();
        for (const QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            EXPECT_EQ(v->color.r, c.expected.r);
            EXPECT_EQ(v->color.g, c.expected.g);
            EXPECT_EQ(v->color.b, c.expected.b);
            EXPECT_EQ(v->color.a, c.expected.a);
        }
    }

    // Switching the flag redoes the colours at once.
    Sprite* sprite = Sprite::createWithTexture(blankTexture(4, 4, true));
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->getQuad().tl.color.r, 128);
    sprite->setOpacityModifyRGB(false);
    // The colour goes back to the full 255 from the stored white, not from the scaled 128 that the
    // vertices held before.
    EXPECT_EQ(sprite->getQuad().tl.color.r, 255);
}

TEST_F(SpriteTest, SpritesOffScreenQueueNothing) {
    Texture2D* texture = blankTexture(8, 8);
    Sprite* on = Sprite::createWithTexture(texture);
    Sprite* off = Sprite::createWithTexture(texture);
    on->setPosition(20, 20);
    // Far outside the 96 x 64 view, whereas the first sprite at (20, 20) is well inside it.
    off->setPosition(-500, 300);
    Scene* scene = Scene::create();
    scene->addChild(on);
    scene->addChild(off);
    show(scene);
    EXPECT_TRUE(on->isInsideBounds());
    EXPECT_FALSE(off->isInsideBounds());
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // A quad is drawn as two triangles, so one sprite counts as 6 vertices and two as 12.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6);

    // Moved on screen, it draws again, with the first sprite in one batch.
    off->setPosition(60, 20);
    // One tick is enough here, since the scene is already running.
    stepper.step();
    EXPECT_TRUE(off->isInsideBounds());
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);
}

// Sprites of one texture stay in one draw whatever their colour; the draw
// leaves the colour product out only when every one of them is full white.
TEST_F(SpriteTest, ADrawOfFullWhiteSpritesSamplesTheTexelAlone) {
    // These are the GL names of the two programs, to be compared with the one left bound after a
    // frame: the first multiplies the texel by the vertex colour, the second outputs the texel as
    // it is.
    const GLuint plainProgram =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)->getProgram();
    const GLuint texelOnly =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE)->getProgram();
    const struct {
        const char* name;
        Color3B middleColour;
        GLubyte middleOpacity;
        GLuint program;
    } cases[] = {
        {"all white", Color3B::WHITE, 255, texelOnly},
        {"one fading", Color3B::WHITE, 128, plainProgram},
        {"one tinted", Color3B::RED, 255, plainProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* texture = blankTexture(8, 8);
        Scene* scene = Scene::create();
        for (int i = 0; i < 3; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            // Centres at x 10, 30 and 50 keep the 8-point sprites apart and inside the view, so
            // that culling removes none of them from the draw.
            sprite->setPosition(static_cast<float>(10 + 20 * i), 20);
            // Only the middle sprite varies. White neighbours on both sides show that a single
            // fading or tinted sprite moves the whole batch to the colour program without
            // splitting it.
            if (i == 1) {
                sprite->setColor(c.middleColour);
                sprite->setOpacity(c.middleOpacity);
            }
            scene->addChild(sprite);
        }
        // The first case starts the director; the later ones find a scene running and have to
        // replace it.
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        stepper.step(2);
        // With a single batch, the program still bound afterwards must be the one that drew the
        // sprites.
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);  // the frame's only draw's
        EXPECT_EQ(static_cast<GLuint>(current), c.program);
    }
}

// What a sprite's colours and blend mean for its draw (drawn or not, the
// texel alone, covering what lies under it) is kept between frames: each
// change below, made between two frames of the same sprites, must show in
// the next frame. A blue square lies under the sprite, drawn first.
TEST_F(SpriteTest, EachFrameDrawsTheSpritesCurrentColourBlendTextureAndPlace) {
    const GLuint plainProgram =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)->getProgram();
    const GLuint texelOnly =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE)->getProgram();
    // Kept across the frames, whichever the sprite holds.
    const RefPtr<Texture2D> white(blankTexture(4, 4));
    // Sixteen RGBA texels of zeros: fully transparent, so a sprite showing it adds nothing under
    // the premultiplied blend and can be left out.
    const RefPtr<Texture2D> clear(makeTexture(4, 4, std::vector<unsigned char>(4 * 4 * 4, 0), true));
    Texture2D* blue = makeTexture(1, 1, {0, 0, 255, 255}, true);
    Sprite* under = Sprite::createWithTexture(blue);
    under->setScale(16);
    under->setPosition(48, 32);
    Sprite* sprite = Sprite::createWithTexture(white.get());
    // A 4 x 4 texture at scale 4 is 16 points wide, the same as the 1 x 1 blue one at scale 16.
    // Both are centred on (48, 32), so the sprite covers the blue square exactly, and the square
    // can be skipped while the sprite is opaque.
    sprite->setScale(4);
    sprite->setPosition(48, 32);
    Scene* scene = Scene::create();
    scene->addChild(under);
    scene->addChild(sprite);
    show(scene);

    // The steps build on one another: a change stays in force until a later step undoes it.
    // Inserting or moving a step alters what those after it should expect.
    const struct {
        const char* change;
        std::function<void()> apply;
        int quads;             // drawn: the blue square's only while the sprite covers it opaquely
        // At half opacity the premultiplied red is 128 and the blue beneath keeps 127 / 255 of its
        // strength, about 0x80 for both. With opacity 0 but the colour left whole, the
        // premultiplied blend adds full red to full blue, giving 0xFF00FFFF; the straight blend
        // multiplies that red by zero, and blue remains.
        std::uint32_t centre;  // at the sprite's centre
        // Zero means that the program is not checked, as in the steps where the sprite is not
        // drawn.
        GLuint program;        // of the frame's last draw (the sprite's while it is drawn)
    } steps[] = {
        {"as made: white, opaque", [] {}, 1, 0xFFFFFFFF, texelOnly},
        {"tinted", [&] { sprite->setColor(Color3B::RED); }, 1, 0xFF0000FF, plainProgram},
        {"half opacity", [&] { sprite->setOpacity(128); }, 2, 0x800080FF, plainProgram},
        {"opacity 0", [&] { sprite->setOpacity(0); }, 1, 0x0000FFFF, 0},
        {"colour kept at opacity 0: the blend adds it", [&] { sprite->setOpacityModifyRGB(false); }, 2, 0xFF00FFFF,
         plainProgram},
        {"the same colours, a blend that weighs them by their alpha",
         [&] { sprite->setBlendFunc(BlendFactors::STRAIGHT_ALPHA); }, 1, 0x0000FFFF, 0},
        {"white and opaque again",
         [&] {
             sprite->setBlendFunc(BlendFactors::PREMULTIPLIED_ALPHA);
             sprite->setOpacityModifyRGB(true);
             sprite->setOpacity(255);
             sprite->setColor(Color3B::WHITE);
         },
         1, 0xFFFFFFFF, texelOnly},
        {"moved off the blue square", [&] { sprite->setPosition(10, 10); }, 2, 0x0000FFFF, texelOnly},
        {"back, a clear texture",
         [&] {
             sprite->setPosition(48, 32);
             sprite->setTexture(clear.get());
         },
         1, 0x0000FFFF, 0},
        {"the white texture again", [&] { sprite->setTexture(white.get()); }, 1, 0xFFFFFFFF, texelOnly},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        // One tick per change: a result kept too long from the previous frame shows up at once in
        // the vertex count, the pixel or the program.
        stepper.step();
        EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6 * step.quads);
        const std::uint32_t centre = testing_support::readPixels(48, 32, 1, 1).at(0, 0);
        EXPECT_TRUE(render_test::near(centre, step.centre)) << render_test::hex(centre);
        if (step.program != 0) {
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            EXPECT_EQ(static_cast<GLuint>(current), step.program);
        }
    }
}

TEST_F(SpriteTest, CullingIsRedoneOnlyWhenTheTransformChanged) {
    Sprite* sprite = Sprite::createWithTexture(blankTexture(8, 8));
    Mat4 farAway;
    // In a matrix stored by columns, element 12 is the x translation, so the sprite ends up far to
    // the left of the view.
    farAway.m[12] = -5000;
    // draw is called directly, without a scene, so that the test chooses both the transform and
    // the flags.
    sprite->draw(director->getRenderer(), farAway, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_FALSE(sprite->isInsideBounds());
    // Without the dirty flag last result stands, wherever the sprite is.
    sprite->draw(director->getRenderer(), Mat4::IDENTITY, 0);
    // The identity transform would place the sprite in the view's lower left corner, so a fresh
    // check would say inside. The answer staying false shows that the stored result was used.
    EXPECT_FALSE(sprite->isInsideBounds());
}

TEST_F(SpriteTest, DrawsItsRectangleReadBack) {
    const std::string path = writePng("four.png", 2, 2, kFourColours);
    Sprite* whole = Sprite::create(path);
    ASSERT_NE(whole, nullptr);
    whole->setAnchorPoint(Vec2(0, 0));
    whole->setPosition(4, 4);
    whole->setScale(10);

    // A rectangle of one texel, the green one, at half opacity.
    Texture2D* texture = director->getTextureCache()->addImage(path);
    // The texture comes from the cache, so this applies to all three sprites made from the file.
    // With smooth filtering, texels enlarged ten times would blend into each other and the sampled
    // colours would shift.
    texture->setAliasTexParameters();  // crisp texels
    // Column 1 of row 0, counted from the top left, is the green texel.
    Sprite* green = Sprite::createWithTexture(texture, Rect(1, 0, 1, 1));
    ASSERT_NE(green, nullptr);
    green->setAnchorPoint(Vec2(0, 0));
    green->setPosition(40, 4);
    green->setScale(10);
    green->setOpacity(128);

    Sprite* flipped = Sprite::create(path);
    flipped->setAnchorPoint(Vec2(0, 0));
    flipped->setPosition(60, 4);
    flipped->setScale(10);
    flipped->setFlippedX(true);

    Scene* scene = Scene::create();
    scene->addChild(whole);
    scene->addChild(green);
    scene->addChild(flipped);
    show(scene);
    // The three share a texture and a blend, so neither the flip nor the lower opacity splits the
    // batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kSpriteWidth, kSpriteHeight);
    // Saves the picture for a person to look at; no check reads it. The namespace is needed
    // because the fixture's own writePng would otherwise be found first.
    testing_support::writePng("sprite_frame.png", frame);
    const struct {
        // The whole image covers 4 to 24 on both axes with texels 10 points wide, so (8, 18) falls
        // in the upper left one. The green square covers x 40 to 50, y 4 to 14, and the mirrored
        // image starts at x 60.
        int x, y;
        std::uint32_t rgba;
    } expected[] = {
        {8, 18, 0xFF0000FF},   // top-left texel: red
        {18, 18, 0x00FF00FF},  // top-right: green
        {8, 8, 0x0000FFFF},    // bottom-left: blue
        {18, 8, 0xFFFFFFFF},   // bottom-right: white
        {45, 9, 0x008000FF},   // green at half opacity over black
        {64, 18, 0x00FF00FF},  // mirrored: green on the left
        {74, 8, 0x0000FFFF},   // mirrored: blue on the right
        {2, 2, 0x000000FF},    // outside
        {30, 30, 0x000000FF},
    };
    for (const auto& e : expected) {
        const std::uint32_t actual = frame.at(e.x, kSpriteHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba)) << e.x << "," << e.y << ": " << render_test::hex(actual);
    }
}

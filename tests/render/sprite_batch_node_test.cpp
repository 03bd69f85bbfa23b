// Sprite batch nodes: one batch command for all sprites of one texture, the
// atlas slots kept in drawing order as children come, move and go, and a
// drawn frame read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;
using render_test::makeTexture;

namespace {

constexpr int kBatchWidth = 96;
constexpr int kBatchHeight = 64;

// Red, green / blue, white: the top row first.
const std::vector<unsigned char> kBatchColours = {
    255, 0, 0,   255, 0,   255, 0,   255,  //
    0,   0, 255, 255, 255, 255, 255, 255,
};

Texture2D* blankSquare(bool premultiplied = true) {
    return makeTexture(8, 8, std::vector<unsigned char>(8 * 8 * 4, 255), premultiplied);
}

class SpriteBatchNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = render_test::startFlatDirector(kBatchWidth, kBatchHeight);
        ASSERT_NE(director, nullptr);
        texture = blankSquare();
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

    // A sprite of the fixture's texture at x, so that its quad tells it apart.
    Sprite* spriteAt(float x) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, 0);
        return sprite;
    }

    // The sprites in atlas-index order must match the descendants list, and
    // each slot must hold the quad of its sprite (told apart by x).
    static void expectConsistent(SpriteBatchNode* batch) {
        const auto& descendants = batch->getDescendants();
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), static_cast<ssize_t>(descendants.size()));
        for (std::size_t i = 0; i < descendants.size(); ++i) {
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i));
        }
    }

    // What a draw does first: dirty sprites write their quads, in the batch
    // node's space, into their slots. Quads written before a sort must then
    // be moved by the sort itself.
    static void settle(SpriteBatchNode* batch) {
        for (Node* child : batch->getChildren()) child->updateTransform();
    }

    static float atlasX(SpriteBatchNode* batch, ssize_t index) {
        return batch->getTextureAtlas()->getQuads()[index].bl.position.x;
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
    Texture2D* texture = nullptr;
};

}  // namespace

TEST_F(SpriteBatchNodeTest, SpritesOfOneTextureDrawInOneBatchCommand) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    batch->setTag(5);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = 5>");
    for (int i = 0; i < 5; ++i) batch->addChild(spriteAt(static_cast<float>(i * 10)));
    // Nested sprites join the same batch.
    batch->getChildren().at(0)->addChild(spriteAt(2));
    EXPECT_EQ(batch->getDescendants().size(), 6u);

    Scene* scene = Scene::create();
    scene->addChild(batch);
    // An empty batch node queues nothing.
    scene->addChild(SpriteBatchNode::createWithTexture(blankSquare(), 4));
    show(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6 * 6);
}

TEST_F(SpriteBatchNodeTest, BlendFunctionAndTextureFollowTheTexture) {
    SpriteBatchNode* premultiplied = SpriteBatchNode::createWithTexture(blankSquare(true));
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    SpriteBatchNode* straight = SpriteBatchNode::createWithTexture(blankSquare(false));
    EXPECT_EQ(straight->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);

    // A straight-alpha texture set later switches the blend; a premultiplied
    // one keeps what was set.
    Texture2D* other = blankSquare(false);
    premultiplied->setTexture(other);
    EXPECT_EQ(premultiplied->getTexture(), other);
    EXPECT_EQ(premultiplied->getTextureAtlas()->getTexture(), other);
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFactors::STRAIGHT_ALPHA);
    straight->setBlendFunc(BlendFactors::ADDITIVE);
    straight->setTexture(blankSquare(true));
    EXPECT_EQ(straight->getBlendFunc(), BlendFactors::ADDITIVE);

    // Without a loadable image or texture there is no batch node.
    EXPECT_EQ(SpriteBatchNode::create("/no/such/image.png"), nullptr);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
}

TEST_F(SpriteBatchNodeTest, CapacityGrowsByAboutAThirdWhenFull) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
    for (int i = 0; i < 29; ++i) batch->addChild(spriteAt(static_cast<float>(i)));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(spriteAt(29));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    for (int i = 30; i < 41; ++i) batch->addChild(spriteAt(static_cast<float>(i)));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    expectConsistent(batch);
    settle(batch);
    // The quads survived the growth, each in its slot.
    for (ssize_t i = 0; i < 41; ++i) EXPECT_FLOAT_EQ(atlasX(batch, i), static_cast<float>(i)) << i;
}

TEST_F(SpriteBatchNodeTest, SortPutsSlotsInDrawingOrder) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* a = spriteAt(10);
    Sprite* b = spriteAt(20);
    Sprite* c = spriteAt(30);
    batch->addChild(a, 2);
    batch->addChild(b, 1);
    batch->addChild(c, 3);
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(b->getAtlasIndex(), 1);
    EXPECT_EQ(c->getAtlasIndex(), 2);
    EXPECT_EQ(a->getBatchNode(), batch);
    EXPECT_EQ(a->getTextureAtlas(), batch->getTextureAtlas());

    settle(batch);
    batch->sortAllChildren();
    EXPECT_EQ(b->getAtlasIndex(), 0);
    EXPECT_EQ(a->getAtlasIndex(), 1);
    EXPECT_EQ(c->getAtlasIndex(), 2);
    EXPECT_FLOAT_EQ(atlasX(batch, 0), 20);
    EXPECT_FLOAT_EQ(atlasX(batch, 1), 10);
    expectConsistent(batch);
    EXPECT_EQ(a->getOrderOfArrival(), 0);

    // A sprite's children below zero come before it, the others after it.
    Sprite* behind = spriteAt(11);
    Sprite* front = spriteAt(12);
    a->addChild(front, 1);
    a->addChild(behind, -1);
    settle(batch);
    batch->sortAllChildren();
    const std::vector<Sprite*> order = {b, behind, a, front, c};
    EXPECT_EQ(batch->getDescendants(), order);
    expectConsistent(batch);
    // Children sit relative to their parent sprite (at 10).
    const float xs[] = {20, 21, 10, 22, 30};
    for (ssize_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(atlasX(batch, i), xs[i]) << i;
    // Only negative children: the sprite comes after all of them.
    Sprite* deeper = spriteAt(13);
    behind->addChild(deeper, -2);
    batch->sortAllChildren();
    EXPECT_EQ(deeper->getAtlasIndex(), 1);
    EXPECT_EQ(behind->getAtlasIndex(), 2);
    expectConsistent(batch);

    // Reordering to the current z-order asks for no new sort; a real move does.
    batch->reorderChild(c, 3);
    EXPECT_FALSE(batch->isReorderBatchPending());
    batch->reorderChild(c, 0);
    batch->sortAllChildren();
    EXPECT_EQ(batch->getDescendants().front(), c);
    expectConsistent(batch);
    // Moving a grandchild re-sorts the batch as well.
    a->reorderChild(front, -5);
    EXPECT_TRUE(batch->isReorderBatchPending());
    batch->sortAllChildren();
    EXPECT_LT(front->getAtlasIndex(), a->getAtlasIndex());
    expectConsistent(batch);
}

TEST_F(SpriteBatchNodeTest, RemovingChildrenFreesTheirSlots) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 10; ++i) {
        sprites.push_back(spriteAt(static_cast<float>(i)));
        batch->addChild(sprites.back());
    }
    settle(batch);
    sprites[3]->retain();
    batch->removeChild(sprites[3], true);
    EXPECT_EQ(sprites[3]->getBatchNode(), nullptr);
    EXPECT_EQ(sprites[3]->getAtlasIndex(), -1);
    EXPECT_EQ(sprites[3]->getTextureAtlas(), nullptr);
    sprites[3]->release();
    expectConsistent(batch);
    const float xs[] = {0, 1, 2, 4, 5, 6, 7, 8, 9};
    for (ssize_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(atlasX(batch, i), xs[i]) << i;

    // A sprite's subtree leaves with it; removing a grandchild frees only it.
    Sprite* child = spriteAt(50);
    Sprite* grandchild = spriteAt(60);
    sprites[0]->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(batch->getDescendants().size(), 11u);
    child->removeChild(grandchild, true);
    EXPECT_EQ(batch->getDescendants().size(), 10u);
    batch->sortAllChildren();
    expectConsistent(batch);
    batch->removeChild(sprites[0], true);
    EXPECT_EQ(batch->getDescendants().size(), 8u);
    expectConsistent(batch);

    // A sprite emptying its own children while batched frees their slots.
    sprites[1]->addChild(spriteAt(70));
    sprites[1]->addChild(spriteAt(80));
    sprites[1]->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getDescendants().size(), 8u);
    batch->sortAllChildren();
    expectConsistent(batch);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    batch->removeChild(nullptr, true);  // ignored
}

TEST_F(SpriteBatchNodeTest, RefusesWhatItCannotDraw) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    render_test::LogRecorder recorder;
    Sprite* stranger = Sprite::createWithTexture(blankSquare());
    batch->addChild(stranger);
    batch->addChild(Node::create(), 0, "plain");
    EXPECT_TRUE(recorder.contains("another texture")) << recorder.lines.size();
    EXPECT_TRUE(recorder.contains("only sprites"));
    EXPECT_TRUE(batch->getChildren().empty());
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(stranger->getBatchNode(), nullptr);
    EXPECT_EQ(stranger->getParent(), nullptr);
}

TEST_F(SpriteBatchNodeTest, LettersGetSlotsWithoutBecomingChildren) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 2);
    Sprite* first = spriteAt(5);
    Sprite* second = spriteAt(7);
    batch->insertQuadFromSprite(first, 0);
    batch->insertQuadFromSprite(second, 3);  // past the capacity: grows
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 4);
    EXPECT_EQ(first->getBatchNode(), batch);
    EXPECT_EQ(second->getAtlasIndex(), 3);
    EXPECT_TRUE(batch->getChildren().empty());
    EXPECT_FLOAT_EQ(atlasX(batch, 0), 5);

    SpriteBatchNode* letters = SpriteBatchNode::createWithTexture(texture);
    Sprite* x = spriteAt(1);
    Sprite* y = spriteAt(2);
    EXPECT_EQ(letters->addSpriteWithoutQuad(y, 1, 11), letters);
    letters->addSpriteWithoutQuad(x, 0, 10);
    const std::vector<Sprite*> order = {x, y};
    EXPECT_EQ(letters->getDescendants(), order);
    EXPECT_EQ(letters->getChildByTag(11), y);
    EXPECT_FALSE(letters->isReorderBatchPending());
    EXPECT_EQ(letters->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, DrawsItsSpritesReadBack) {
    Texture2D* four = makeTexture(2, 2, kBatchColours, true);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(four);
    batch->setPosition(4, 4);  // the batch node's own transform applies
    const struct {
        Rect texel;
        float x;
    } pieces[] = {{Rect(0, 0, 1, 1), 0}, {Rect(1, 0, 1, 1), 20}, {Rect(0, 1, 1, 1), 40}};
    for (const auto& piece : pieces) {
        Sprite* sprite = Sprite::createWithTexture(four, piece.texel);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(piece.x, 0);
        sprite->setScale(10);
        batch->addChild(sprite);
    }
    // A nested sprite is placed relative to its parent sprite.
    Sprite* white = Sprite::createWithTexture(four, Rect(1, 1, 1, 1));
    white->setAnchorPoint(Vec2(0, 0));
    white->setPosition(0, 3);  // in the parent's units: 30 pixels up
    batch->getChildren().at(0)->addChild(white);

    Scene* scene = Scene::create();
    scene->addChild(batch);
    show(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kBatchWidth, kBatchHeight);
    testing_support::writePng("sprite_batch_frame.png", frame);
    const struct {
        int x, y;
        std::uint32_t rgba;
    } expected[] = {
        {9, 9, 0xFF0000FF},   // red
        {29, 9, 0x00FF00FF},  // green
        {49, 9, 0x0000FFFF},  // blue
        {9, 39, 0xFFFFFFFF},  // the nested white one
        {2, 2, 0x000000FF},   // outside
        {70, 9, 0x000000FF},
    };
    for (const auto& e : expected) {
        const std::uint32_t actual = frame.at(e.x, kBatchHeight - 1 - e.y);
        EXPECT_TRUE(render_test::near(actual, e.rgba)) << e.x << "," << e.y << ": " << render_test::hex(actual);
    }
}

// The atlas stops growing where 16-bit indices end: the last growth stops
// at that size, and a sprite beyond it is logged and left without a slot
// instead of writing outside the atlas at index -1.
TEST_F(SpriteBatchNodeTest, AFullAtlasTakesNoMoreSprites) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 16000);
    ASSERT_NE(batch, nullptr);
    for (int i = 0; i < 16000; ++i) batch->addChild(spriteAt(static_cast<float>(i % 90)));
    batch->addChild(spriteAt(1));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_CAPACITY);
    for (int i = 0; i < 383; ++i) batch->addChild(spriteAt(2));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 16384);

    render_test::LogRecorder log;
    Sprite* extra = spriteAt(3);
    batch->addChild(extra);
    EXPECT_TRUE(log.contains("no room for <Sprite")) << (log.lines.empty() ? "no log line" : log.lines.front());
    EXPECT_EQ(extra->getAtlasIndex(), -1);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 16384);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 16384);

    Scene* scene = Scene::create();
    scene->addChild(batch);
    show(scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 16384 * 6);
    EXPECT_FALSE(log.contains("updateQuad"));
}

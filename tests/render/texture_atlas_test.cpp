/*
 * Checks an atlas that keeps quads in one array and draws them with a single indexed GL call, once
 * with vertex array objects and once without. The fixture makes the context, a white texture and
 * an atlas with room for four quads. Tests write quads and then compare the array itself, pixels
 * read back from the frame, or the GL calls recorded between GLCallLog::start and stop. A flag for
 * pending changes ties writing and drawing together: a write sets it, and a draw uploads and
 * clears it. The fixture and the atlas share the texture by reference count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/BatchCommand.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "render_fixtures.h"
#include "support/GLCallLog.h"
#include "support/PngWriter.h"

using engine::BlendFactors;
using engine::Color4B;
using engine::Mat4;
using engine::Quad;
using engine::Texture2D;
using engine::TextureAtlas;
using render_test::GLFixture;
using render_test::makeQuad;
using testing_support::GLCallLog;

namespace {

// The side of the frame in pixels, not the atlas's capacity. Clip coordinates from -1 to 1 cover
// it, so 0 falls on pixel 32.
constexpr int kAtlasSize = 64;

// A quad told apart from the others by its first x coordinate.
Quad marked(float mark) { return makeQuad(mark, 0, mark + 1, 1, Color4B::WHITE); }
// A zero quad also answers 0, the same as marked(0). Where that matters, isZero tells them apart,
// because marked(0) has other corners and a colour that are not zero.
float markOf(const Quad& quad) { return quad.tl.position.x; }
// Compares raw bytes, so positions, colours and texture coordinates all have to be zero.
bool isZero(const Quad& quad) {
    static const Quad zero{};
    return std::memcmp(&quad, &zero, sizeof(Quad)) == 0;
}

// Lists only the quads in use, not the whole capacity. It goes through getQuads, which marks the
// atlas as changed, so calling it between two draws would cause another upload.
std::vector<float> marks(TextureAtlas& atlas) {
    std::vector<float> result;
    const Quad* quads = atlas.getQuads();
    for (ssize_t i = 0; i < atlas.getTotalQuads(); ++i) result.push_back(markOf(quads[i]));
    return result;
}

// The caller owns the one reference. A single white texel leaves the vertex colours as they are,
// so the frame shows exactly the colours given to makeQuad.
Texture2D* whiteTexture() {
    auto* texture = new Texture2D();
    const unsigned char texel[4] = {255, 255, 255, 255};
    EXPECT_TRUE(texture->initWithData(texel, 4, engine::PixelFormat::RGBA8888, 1, 1, engine::Size(1, 1)));
    return texture;
}

// Both ways of feeding the atlas's buffers to GL: through a vertex array
// object and without one.
class TextureAtlasTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter is true for the run without vertex array objects, not for the one with them.
    bool hideVAO() const { return GetParam(); }

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        // Only the run that needs them is skipped. The other one works on every GPU, so the atlas
        // is still covered there.
        if (!hideVAO() && !engine::Configuration::getInstance()->supportsShareableVAO()) {
            GTEST_SKIP() << "this GPU has no vertex array objects";
        }
        renderer = engine::Director::getInstance()->getRenderer();
        ASSERT_NE(renderer, nullptr);
        glViewport(0, 0, kAtlasSize, kAtlasSize);
        texture = whiteTexture();
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    }
    void TearDown() override {
        // Stops a recording that a failed ASSERT may have left running, before the releases below
        // make GL calls of their own.
        GLCallLog::stop();
        // TearDown also runs after a skipped or failed SetUp, when these pointers are still null.
        if (atlas) atlas->release();
        if (texture) texture->release();
        // GL keeps an error until it is asked for, so this catches one raised anywhere in the
        // test, the release of the buffers included.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Draws the atlas the way a batch node does, with identity transforms
    // (positions are clip coordinates), and counts what the renderer heard.
    // With a draw of its own instead of the whole atlas when one is given.
    void drawThroughBatchCommand(std::function<void()> draw = nullptr) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // This program applies no matrix, which is why makeQuad's positions can be given directly
        // in clip coordinates.
        engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram(
            engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        engine::BatchCommand command;
        if (draw) {
            // A command with a draw function has no atlas to take the texture from, so the
            // texture's name is passed along with it.
            command.init(0.0f, program, BlendFactors::DISABLED, texture->getName(), std::move(draw), Mat4::IDENTITY);
        } else {
            command.init(0.0f, program, BlendFactors::DISABLED, atlas, Mat4::IDENTITY);
        }
        // Runs at once instead of being queued, so the frame can be read back and the counters
        // compared as soon as the helper returns.
        command.execute();
    }

    // Declared first and so destroyed last. The parameter goes to the context, so vertex array
    // objects are hidden before any atlas is made.
    GLFixture gl{kAtlasSize, kAtlasSize, GetParam()};
    engine::Renderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

}  // namespace

TEST_P(TextureAtlasTest, InitialisesEmptyWithIndicesForEveryQuad) {
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getTexture(), texture);
    // One reference is the fixture's and the other the atlas's.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // A new atlas counts as changed although it holds no quads.
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;

    // An atlas without a texture or room still initialises and can grow.
    TextureAtlas empty;
    EXPECT_TRUE(empty.initWithTexture(nullptr, 0));
    EXPECT_EQ(empty.getCapacity(), 0);
    EXPECT_TRUE(empty.resizeCapacity(2));
    // Writing at index 1 of an empty atlas makes the count 2 and leaves quad 0 zero, which marks
    // shows as 0.
    empty.updateQuad(marked(7), 1);
    EXPECT_EQ(marks(empty), (std::vector<float>{0, 7}));
}

TEST_P(TextureAtlasTest, UpdateInsertAndRemoveKeepTheQuadsInOrder) {
    // Writing past the end leaves the skipped quads zero.
    ASSERT_TRUE(atlas->resizeCapacity(10));
    atlas->removeAllQuads();
    // The count becomes index + 1, here 6, not one more than before.
    atlas->updateQuad(marked(5), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 6>");

    atlas->removeAllQuads();
    // Writing at an index equal to the count appends.
    for (int i = 0; i < 3; ++i) atlas->updateQuad(marked(static_cast<float>(i + 1)), i);
    atlas->updateQuad(marked(9), 1);  // overwrite, no growth
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 9, 3}));

    atlas->insertQuad(marked(0), 0);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{0, 1, 9, 3}));
    atlas->insertQuad(marked(4), 4);  // at the end: nothing moves
    EXPECT_EQ(marks(*atlas), (std::vector<float>{0, 1, 9, 3, 4}));
    atlas->insertQuad(marked(2), 2);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{0, 1, 2, 9, 3, 4}));

    // The quads behind the gap move down one place and keep their order, which is also the drawing
    // order. Filling the gap with the last quad would give 4, 1, 2, 9, 3.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 2, 9, 3, 4}));
    atlas->removeQuadAtIndex(4);  // the last
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 2, 9, 3}));
    atlas->removeQuadAtIndex(2);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 2, 3}));

    // A quad written through the pointer beyond the count is not in use until
    // increaseTotalQuadsWith takes it in. Slot 3 exists because the capacity is 10.
    atlas->getQuads()[3] = marked(8);
    atlas->increaseTotalQuadsWith(1);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 2, 3, 8}));
}

TEST_P(TextureAtlasTest, ResizeKeepsQuadsAndRebuildsIndices) {
    for (int i = 0; i < 3; ++i) atlas->updateQuad(marked(static_cast<float>(i + 1)), i);

    // Shrinking drops what no longer fits.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getCapacity(), 2);
    // The count comes down with the capacity, from 3 to 2, so the third quad is gone for good.
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 2}));

    // Growing keeps the quads and zero-fills the rest.
    ASSERT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(atlas->getCapacity(), 8);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{1, 2}));
    // Slot 2 held the third quad before the shrinking. It must come back as zero and not with its
    // old contents.
    for (int i = 2; i < 8; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    EXPECT_TRUE(atlas->resizeCapacity(8));  // unchanged

    // The indices cover the grown quads: the last one draws.
    atlas->updateQuad(makeQuad(-1, -1, 1, 1, Color4B::GREEN), 7);
    drawThroughBatchCommand();
    // Quads 0 and 1 start at x = 1, the right edge of the frame, and quads 2 to 6 are zero and
    // have no area. A green centre can therefore only come from quad 7. Colours are written as
    // 0xRRGGBBAA.
    const std::uint32_t centre = testing_support::readPixels(kAtlasSize / 2, kAtlasSize / 2, 1, 1).at(0, 0);
    EXPECT_TRUE(render_test::near(centre, 0x00FF00FF)) << render_test::hex(centre);

    // Down to nothing and back.
    EXPECT_TRUE(atlas->resizeCapacity(0));
    // An atlas of capacity 0 stays usable: it can grow again and take quads as before.
    EXPECT_EQ(atlas->getCapacity(), 0);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    ASSERT_TRUE(atlas->resizeCapacity(3));
    atlas->updateQuad(marked(6), 0);
    EXPECT_EQ(marks(*atlas), (std::vector<float>{6}));
}

TEST_P(TextureAtlasTest, DrawsTheQuadsReadBackFromTheFrame) {
    atlas->updateQuad(makeQuad(-1, -1, 0, 0, Color4B::RED), 0);
    atlas->updateQuad(makeQuad(0, 0, 1, 1, Color4B::BLUE), 1);
    // Inserting in front makes the order green, red, blue. Green is thus quad 0, the one removed
    // further down.
    atlas->insertQuad(makeQuad(-1, 0, 0, 1, Color4B::GREEN), 0);
    renderer->clean();
    // Differences from these values are checked, so the test does not depend on what clean()
    // leaves in the counters.
    const int batches = renderer->getDrawnBatches();
    const int vertices = renderer->getDrawnVertices();
    GLCallLog::start();
    drawThroughBatchCommand();
    GLCallLog::stop();
    EXPECT_EQ(GLCallLog::count("glDrawElements"), 1) << GLCallLog::describe();
    EXPECT_EQ(renderer->getDrawnBatches() - batches, 1);
    // Each quad is two triangles of three indices, so 3 × 6 = 18. The renderer counts indices
    // here, not the 12 vertices stored.
    EXPECT_EQ(renderer->getDrawnVertices() - vertices, 18);
    // The draw uploaded the quads, so no change is pending any more.
    EXPECT_FALSE(atlas->isDirty());

    const testing_support::Pixels pixels = testing_support::readPixels(0, 0, kAtlasSize, kAtlasSize);
    // Each mode writes a file of its own, so the second run does not overwrite the picture of the
    // first.
    testing_support::writePng(std::string("texture_atlas_") + (hideVAO() ? "without_vao" : "with_vao") + ".png",
                              pixels);
    const struct {
        int x, y;  // from the top-left
        std::uint32_t rgba;
    } expected[] = {
        {16, 16, 0x00FF00FF},  // upper left: the inserted quad
        {16, 48, 0xFF0000FF},  // lower left
        {48, 16, 0x0000FFFF},  // upper right
        {48, 48, 0x000000FF},  // nothing
    };
    for (const auto& e : expected) {
        EXPECT_TRUE(render_test::near(pixels.at(e.x, e.y), e.rgba))
            << e.x << "," << e.y << ": " << render_test::hex(pixels.at(e.x, e.y));
    }

    // Removing a quad reaches the screen at the next draw.
    atlas->removeQuadAtIndex(0);
    drawThroughBatchCommand();
    // readPixels counts rows from the bottom and pixels.at from the top, so row 47 here is the
    // same spot as row 16 in the table above, 63 - 16. The green quad there has gone, while red is
    // still found at row 16 from the bottom.
    EXPECT_TRUE(render_test::near(testing_support::readPixels(16, 47, 1, 1).at(0, 0), 0x000000FF));
    EXPECT_TRUE(render_test::near(testing_support::readPixels(16, 16, 1, 1).at(0, 0), 0xFF0000FF));
}

// An atlas whose buffers wait for its first draw makes no GL call before
// it, takes writes and a new capacity meanwhile, and then draws the same
// frame as one that made its buffers at once.
TEST_P(TextureAtlasTest, BuffersMadeAtTheFirstDrawDrawTheSameFrame) {
    // Writes both before and after growing, then inserts, so the buffers have to follow the quads
    // through all of it. The last write goes to index 4 with three quads in use, which leaves a
    // zero quad at index 3 that draws nothing.
    const auto fill = [](TextureAtlas& target) {
        target.updateQuad(makeQuad(-1, -1, 0, 0, Color4B::RED), 0);
        ASSERT_TRUE(target.resizeCapacity(5));
        target.updateQuad(makeQuad(0, 0, 1, 1, Color4B::BLUE), 1);
        target.insertQuad(makeQuad(-1, 0, 0, 1, Color4B::GREEN), 0);
        target.updateQuad(makeQuad(0.5f, -1, 1, -0.5f, Color4B(255, 255, 0, 255)), 4);
    };
    fill(*atlas);
    drawThroughBatchCommand();
    const testing_support::Pixels eager = testing_support::readPixels(0, 0, kAtlasSize, kAtlasSize);

    auto* deferred = new TextureAtlas();
    GLCallLog::start();
    // Starts with room for 2 where the other atlas has 4. Both end at 5, so their frames can be
    // compared.
    ASSERT_TRUE(deferred->initWithTexture(texture, 2, TextureAtlas::Buffers::AtFirstDraw));
    fill(*deferred);
    GLCallLog::stop();
    EXPECT_TRUE(GLCallLog::calls().empty()) << GLCallLog::describe();

    // Without a draw function the helper would draw the fixture's atlas, which has already been
    // drawn.
    drawThroughBatchCommand([deferred] { deferred->drawQuads(); });
    const testing_support::Pixels late = testing_support::readPixels(0, 0, kAtlasSize, kAtlasSize);
    // Both frames come from the same context and the same quads, so they are compared exactly,
    // without a tolerance.
    EXPECT_TRUE(late.rgba == eager.rgba);
    // Two empty frames would also be equal, so one pixel of the green quad is checked as well.
    EXPECT_TRUE(render_test::near(late.at(kAtlasSize / 4, kAtlasSize / 4), 0x00FF00FF))
        << render_test::hex(late.at(16, 16));

    // The buffers made at the first draw took the quads: nothing is uploaded
    // again until a change.
    GLCallLog::start();
    deferred->drawQuads();
    GLCallLog::stop();
    EXPECT_EQ(GLCallLog::count("glBufferData") + GLCallLog::count("glBufferSubData"), 0) << GLCallLog::describe();
    deferred->release();
}

TEST_P(TextureAtlasTest, UploadsOnlyAfterAChange) {
    atlas->updateQuad(makeQuad(-1, -1, 1, 1, Color4B::WHITE), 0);
    // Counts both ways of filling a buffer, so the test does not care which of them the atlas uses
    // in either mode.
    auto uploads = [] { return GLCallLog::count("glBufferData") + GLCallLog::count("glBufferSubData"); };
    GLCallLog::start();
    atlas->drawQuads();
    atlas->drawQuads();
    // The first draw sends the new quad and clears the change flag, so the second draws from what
    // the buffer already holds.
    EXPECT_EQ(uploads(), 1) << GLCallLog::describe();
    EXPECT_EQ(GLCallLog::count("glDrawElements"), 2);

    // Direct access counts as a change.
    atlas->getQuads();
    atlas->drawQuads();
    // The count runs on from the start of the recording, so 2 means one more upload. The atlas
    // cannot see what is written through the pointer and has to assume a change.
    EXPECT_EQ(uploads(), 2) << GLCallLog::describe();
    GLCallLog::stop();
}

TEST_P(TextureAtlasTest, NothingToDrawMakesNoCallAndCountsNothing) {
    atlas->updateQuad(marked(1), 0);
    atlas->removeAllQuads();
    // Removing the quads leaves a change pending, so the empty call log below also shows that an
    // empty atlas does not upload it.
    EXPECT_TRUE(atlas->isDirty());
    renderer->clean();
    const int batches = renderer->getDrawnBatches();
    GLCallLog::start();
    atlas->drawQuads();
    GLCallLog::stop();
    EXPECT_TRUE(GLCallLog::calls().empty()) << GLCallLog::describe();
    EXPECT_EQ(renderer->getDrawnBatches(), batches);
}

TEST_P(TextureAtlasTest, TextureIsRetainedAndSwapped) {
    Texture2D* other = whiteTexture();
    atlas->setTexture(other);
    EXPECT_EQ(atlas->getTexture(), other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    // The atlas gave up its reference to the old texture, and the fixture's own is left.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    atlas->setTexture(other);  // the same again keeps it alive
    EXPECT_EQ(other->getReferenceCount(), 2u);
    // Drops the test's reference. The atlas holds the last one until TearDown releases it.
    other->release();
}

// Every write out of range is refused with a log line and leaves the quads,
// their count and the capacity as they were.
TEST_P(TextureAtlasTest, WritesOutOfRangeAreRefusedAndLogged) {
    const struct {
        const char* name;
        int inUse;  // quads in use before, of capacity 4
        // Plain function pointers are enough because the lambdas capture nothing and are handed
        // the atlas.
        void (*write)(TextureAtlas&);
        const char* logged;
    } cases[] = {
        {"update below 0", 3, [](TextureAtlas& a) { a.updateQuad(marked(9), -1); }, "updateQuad at index -1"},
        {"update at the capacity", 3, [](TextureAtlas& a) { a.updateQuad(marked(9), 4); }, "updateQuad at index 4"},
        {"update far beyond", 0, [](TextureAtlas& a) { a.updateQuad(marked(9), 1 << 20); }, "updateQuad at index"},
        {"insert below 0", 3, [](TextureAtlas& a) { a.insertQuad(marked(9), -1); }, "insertQuad at index -1"},
        {"insert at the capacity", 2, [](TextureAtlas& a) { a.insertQuad(marked(9), 4); }, "insertQuad at index 4"},
        {"insert into a full atlas", 4, [](TextureAtlas& a) { a.insertQuad(marked(9), 0); }, "insertQuad at index 0"},
        {"insert into a full atlas at its end", 4, [](TextureAtlas& a) { a.insertQuad(marked(9), 4); },
         "insertQuad at index 4"},
        {"remove below 0", 3, [](TextureAtlas& a) { a.removeQuadAtIndex(-1); }, "removeQuadAtIndex at index -1"},
        {"remove one not in use", 3, [](TextureAtlas& a) { a.removeQuadAtIndex(3); }, "removeQuadAtIndex at index 3"},
        {"remove from an empty atlas", 0, [](TextureAtlas& a) { a.removeQuadAtIndex(0); }, "removeQuadAtIndex"},
        {"count beyond the capacity", 3, [](TextureAtlas& a) { a.increaseTotalQuadsWith(2); },
         "increaseTotalQuadsWith 2"},
        {"count below 0", 3, [](TextureAtlas& a) { a.increaseTotalQuadsWith(-4); }, "increaseTotalQuadsWith -4"},
        {"negative capacity", 3, [](TextureAtlas& a) { EXPECT_FALSE(a.resizeCapacity(-1)); }, "capacity -1"},
        {"capacity beyond 16-bit indices", 3,
         [](TextureAtlas& a) { EXPECT_FALSE(a.resizeCapacity(TextureAtlas::MAX_CAPACITY + 1)); }, "capacity 16385"},
        {"draw beyond the capacity", 3, [](TextureAtlas& a) { a.drawNumberOfQuads(2, 3); }, "drawing 2 quads from 3"},
        {"draw from below 0", 3, [](TextureAtlas& a) { a.drawNumberOfQuads(1, -1); }, "drawing 1 quads from -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialising again gives each case an empty atlas of capacity 4, so cases do not build
        // on each other.
        ASSERT_TRUE(atlas->initWithTexture(texture, 4));
        for (int i = 0; i < c.inUse; ++i) atlas->updateQuad(marked(static_cast<float>(i + 1)), i);
        // Copies all four slots, not just those in use, so a refused write that still touched a
        // slot beyond the count would be noticed.
        std::vector<Quad> before(atlas->getQuads(), atlas->getQuads() + 4);

        render_test::LogRecorder log;
        GLCallLog::start();
        c.write(*atlas);
        GLCallLog::stop();
        // Each case has a recorder of its own, so a line from an earlier case cannot satisfy this
        // one.
        EXPECT_TRUE(log.contains(c.logged)) << (log.lines.empty() ? "no log line" : log.lines.front());
        EXPECT_EQ(GLCallLog::count("glDrawElements"), 0);
        EXPECT_EQ(atlas->getTotalQuads(), c.inUse);
        EXPECT_EQ(atlas->getCapacity(), 4);
        EXPECT_EQ(std::memcmp(before.data(), atlas->getQuads(), 4 * sizeof(Quad)), 0);
    }

    // The edges that are in range still work.
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    render_test::LogRecorder log;
    // Index 3 is the last slot of capacity 4. Index 4, one further, is refused in the table above.
    atlas->updateQuad(marked(4), 3);
    atlas->removeQuadAtIndex(3);
    atlas->removeAllQuads();
    atlas->insertQuad(marked(1), 0);
    atlas->insertQuad(marked(2), 1);
    // 2 + 2 reaches the capacity exactly and 4 - 4 comes back to 0, so both ends of the range are
    // allowed.
    atlas->increaseTotalQuadsWith(2);
    atlas->increaseTotalQuadsWith(-4);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    // The message is built only when the check fails, and then there is a first line to show.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_P(TextureAtlasTest, CapacityStopsWhereSixteenBitIndicesEnd) {
    render_test::LogRecorder log;
    // One negative size, the first size that is too large, and one far beyond it.
    for (ssize_t refused : {ssize_t{-3}, TextureAtlas::MAX_CAPACITY + 1, ssize_t{100000}}) {
        TextureAtlas other;
        EXPECT_FALSE(other.initWithTexture(texture, refused)) << refused;
        EXPECT_EQ(other.getCapacity(), 0);
        EXPECT_TRUE(log.contains("capacity " + std::to_string(refused))) << refused;
    }
    // An atlas that refused its capacity must not have kept a reference to the texture.
    EXPECT_EQ(texture->getReferenceCount(), 2u);  // only the fixture's atlas holds it

    // The largest atlas indexes its last quad without wrapping: the last
    // quad alone covers the frame, drawn from its own four vertices.
    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY));
    EXPECT_EQ(atlas->getCapacity(), 16384);
    // A compile-time constant, which is why the lambda below can use it without capturing it.
    const ssize_t last = TextureAtlas::MAX_CAPACITY - 1;
    atlas->updateQuad(makeQuad(-1, -1, 1, 1, Color4B::GREEN), last);
    atlas->getQuads()[0] = makeQuad(-1, -1, 0, 0, Color4B::RED);
    EXPECT_EQ(atlas->getTotalQuads(), 16384);
    // Only the last quad drawn: the red of quad 0 would show if its indices
    // reached vertices 0 to 3.
    drawThroughBatchCommand([this] { atlas->drawNumberOfQuads(1, last); });
    // Quad 0 covers the lower left quarter, and this pixel lies inside it. It would turn red if
    // the indices led to quad 0 instead.
    const std::uint32_t corner = testing_support::readPixels(4, 4, 1, 1).at(0, 0);
    const std::uint32_t centre = testing_support::readPixels(kAtlasSize / 2, kAtlasSize / 2, 1, 1).at(0, 0);
    EXPECT_TRUE(render_test::near(corner, 0x00FF00FF)) << render_test::hex(corner);
    EXPECT_TRUE(render_test::near(centre, 0x00FF00FF)) << render_test::hex(centre);
    // A refused growth leaves the full atlas as it was, with its capacity still at the limit.
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(atlas->getCapacity(), 16384);
    EXPECT_TRUE(log.contains("resizeCapacity refused"));
}

// The parameter says whether to hide vertex array objects, so true is named WithoutVAO.
INSTANTIATE_TEST_SUITE_P(VAO, TextureAtlasTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithoutVAO") : std::string("WithVAO");
                         });

// Quad particle systems: the quads built from particles, texture
// coordinates, reallocation, the smoke preset and a drawn smoke frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/ParticleSystemQuad.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"
#include "support/PngWriter.h"

using namespace engine;

namespace {

// The fixture opens its window at this size, and the tests use the same values to read frames
// back, flip rows and work out the backdrop's fill. Literals such as 64 and 124 further down
// assume 128 as well.
constexpr int kQuadWidth = 128;
constexpr int kQuadHeight = 128;

// Lets a test fill one quad from a particle of its choosing.
class QuadProbe : public ParticleSystemQuad {
public:
    // The probe belongs to the autorelease pool, which TearDown clears. The tests that use it step
    // no frames, so it outlives their bodies without a retain. A failed initialisation is
    // recorded, but the probe is still returned.
    static QuadProbe* create(int capacity) {
        auto* system = new QuadProbe();
        EXPECT_TRUE(system->initWithTotalParticles(capacity));
        system->autorelease();
        return system;
    }
    // Writes the particle into quad 0 whatever the capacity. The result refers to the system's own
    // storage, so the next call overwrites what an earlier reference shows: check one quad before
    // filling the next.
    const Quad& fill(const Particle& particle, const Vec2& at) {
        // updateQuadWithParticle takes a pointer to a particle it may change, so it gets a copy
        // and the caller's particle can be reused from call to call.
        Particle copy = particle;
        _particleIndex = 0;
        updateQuadWithParticle(&copy, at);
        return _quads[0];
    }
};

class ParticleQuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes anything drawn from std::rand repeat from run to run, so the counts
        // and pixels checked below do not vary with it.
        std::srand(11);
        director = render_test::startFlatDirector(kQuadWidth, kQuadHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        // One test raises the content scale to 2. It is put back here rather than in that test, so
        // that an assertion which stops a test early cannot skip it.
        director->setContentScaleFactor(1);
        // The purge waits for the next tick, so a tick has to follow end(). The pool is cleared
        // last, once the director has let go of its scene.
        director->end();
        stepper.tickWithoutTime();  // the purge
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    // Opaque white, so a drawn quad shows its particle's colour unchanged. The side matters to the
    // texture coordinate tests, which divide rects by it.
    static Texture2D* whiteTexture(int side) {
        return render_test::makeTexture(side, side, std::vector<unsigned char>(side * side * 4, 255), true);
    }

    testing_support::FrameStepper stepper;
    Director* director = nullptr;
};

// Compares x and y alone. The tolerance leaves room for the rounding that sine and cosine bring to
// turned corners.
void expectCorner(const QuadVertex& v, float x, float y, const char* corner) {
    SCOPED_TRACE(corner);
    EXPECT_NEAR(v.position.x, x, 1e-4f);
    EXPECT_NEAR(v.position.y, y, 1e-4f);
}

}  // namespace

TEST_F(ParticleQuadTest, IndicesAreTwoTrianglesPerQuad) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(3);
    ASSERT_NE(system, nullptr);
    // Quad n adds 4n to the pattern 0, 1, 2, 3, 2, 1, so its two triangles share the edge between
    // vertices 1 and 2. The third quad starts at 8, and three quads of six indices make the 18
    // read below.
    const std::vector<GLushort> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<GLushort>(system->getIndices(), system->getIndices() + 18), expected);
    EXPECT_NE(system->getVertexBuffer(), 0u);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 3>");
}

TEST_F(ParticleQuadTest, QuadCornersColourAndRotation) {
    QuadProbe* system = QuadProbe::create(1);
    Particle p;
    p.size = 10;
    p.color = Color4F(1, 0.5f, 0, 0.5f);

    // The particle's position is the quad's centre: size 10 reaches 5 each way, so x runs from 95
    // to 105 and y from 45 to 55.
    const Quad& upright = system->fill(p, Vec2(100, 50));
    expectCorner(upright.tl, 95, 55, "tl");
    expectCorner(upright.bl, 95, 45, "bl");
    expectCorner(upright.tr, 105, 55, "tr");
    expectCorner(upright.br, 105, 45, "br");
    // Channels are cut down, not rounded: 0.5 * 255 = 127.5 becomes 127.
    EXPECT_EQ(upright.tl.color, Color4B(255, 127, 0, 127));

    // A turn of 90 degrees clockwise takes the lower-left corner to the
    // upper left.
    p.rotation = 90;
    // This is the same quad that upright refers to, so the upright corners had to be checked
    // before this call. About the origin, (-5, -5) goes to (-5, 5) and (-5, 5) to (5, 5).
    const Quad& turned = system->fill(p, Vec2(0, 0));
    expectCorner(turned.bl, -5, 5, "bl turned");
    expectCorner(turned.tl, 5, 5, "tl turned");

    // The colour is now multiplied by alpha before it is cut to a byte: red 1 * 0.5 * 255 gives
    // 127, green 0.5 * 0.5 * 255 = 63.75 gives 63, and alpha itself stays 127.
    system->setOpacityModifyRGB(true);
    EXPECT_EQ(system->fill(p, Vec2(0, 0)).br.color, Color4B(127, 63, 0, 127));
}

TEST_F(ParticleQuadTest, TextureCoordinatesFollowTheRectAndTheContentScale) {
    QuadProbe* system = QuadProbe::create(2);
    Texture2D* texture = whiteTexture(64);
    system->setTexture(texture);
    // The second quad is looked at, to show that coordinates are written beyond the first. The
    // reference stays good through the calls below because the capacity does not change. v grows
    // downwards: 0 at the top corners, 1 at the bottom.
    const Quad& q = system->getQuads()[1];
    EXPECT_EQ(q.tl.texCoord.u, 0.0f);
    EXPECT_EQ(q.tl.texCoord.v, 0.0f);
    EXPECT_EQ(q.bl.texCoord.v, 1.0f);
    EXPECT_EQ(q.tr.texCoord.u, 1.0f);
    EXPECT_EQ(q.br.texCoord.u, 1.0f);
    EXPECT_EQ(q.br.texCoord.v, 1.0f);

    // 16 of the texture's 64 pixels across gives u = 0.25.
    system->setTextureWithRect(texture, Rect(0, 0, 16, 32));
    EXPECT_EQ(q.tr.texCoord.u, 0.25f);
    director->setContentScaleFactor(2);
    // The rect is in points: at a content scale of 2, 32 points are 64 pixels, the texture's full
    // side, so both coordinates reach 1.
    system->initTexCoordsWithRect(Rect(0, 0, 32, 32));
    EXPECT_EQ(q.br.texCoord.u, 1.0f);
    EXPECT_EQ(q.br.texCoord.v, 1.0f);
}

TEST_F(ParticleQuadTest, DrawnPartTrimsTheQuadUnderBlendsThatKeepWhatIsClear) {
    QuadProbe* system = QuadProbe::create(1);
    // The texture goes in before the drawn part, because setting a texture puts the part back to
    // the whole picture, as the end of this test checks.
    system->setTexture(whiteTexture(32));
    // Half the width in the middle, the third quarter of the height.
    system->setDrawnPart(Rect(0.25f, 0.5f, 0.5f, 0.25f));
    Particle p;
    p.size = 40;

    struct Case {
        const char* name;
        BlendFactors blend;
        bool trimmed;
    };
    // Trimming is right where a clear source leaves the target as it was. The last two blends
    // write to the target even where the texel is clear, so their quads must keep the full square.
    const Case cases[] = {
        {"premultiplied", BlendFactors::PREMULTIPLIED_ALPHA, true},
        {"straight", BlendFactors::STRAIGHT_ALPHA, true},
        {"additive", BlendFactors::ADDITIVE, true},
        // A clear source darkens the target here, so every texel counts.
        {"multiply", BlendFactors{GL_DST_COLOR, GL_ZERO}, false},
        {"no blend", BlendFactors::DISABLED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system->setBlendFunc(c.blend);
        // Size 40 about (100, 50) spans x 80 to 120 and y 30 to 70. The part starts a quarter in
        // from the left, 80 + 10 = 90, and is 20 wide, ending at 110. Its v counts from the top:
        // 70 - 0.5 * 40 = 50 down to 70 - 0.75 * 40 = 40.
        const Quad& q = system->fill(p, Vec2(100, 50));
        if (c.trimmed) {
            expectCorner(q.tl, 90, 50, "tl");
            expectCorner(q.br, 110, 40, "br");
            EXPECT_EQ(q.tl.texCoord.u, 0.25f);
            EXPECT_EQ(q.tl.texCoord.v, 0.5f);
            EXPECT_EQ(q.br.texCoord.u, 0.75f);
            EXPECT_EQ(q.br.texCoord.v, 0.75f);
        } else {
            expectCorner(q.tl, 80, 70, "tl");
            expectCorner(q.br, 120, 30, "br");
            EXPECT_EQ(q.tl.texCoord.u, 0.0f);
            EXPECT_EQ(q.br.texCoord.v, 1.0f);
        }
    }

    // The part turns with the particle: its lower-left corner, 10 points
    // left of and below the centre, goes to the upper left.
    system->setBlendFunc(BlendFactors::PREMULTIPLIED_ALPHA);
    p.rotation = 90;
    // The part set before the loop still applies after the two untrimmed blends: a blend that
    // cannot use it leaves it stored.
    expectCorner(system->fill(p, Vec2(0, 0)).bl, -10, 10, "bl turned");

    // A new picture is drawn whole until told otherwise.
    system->setTexture(whiteTexture(16));
    EXPECT_EQ(system->getDrawnPart(), Rect(0, 0, 1, 1));
    p.rotation = 0;
    expectCorner(system->fill(p, Vec2(100, 50)).tl, 80, 70, "tl of the new picture");
}

TEST_F(ParticleQuadTest, TotalParticlesLowersTheLimitOrReallocates) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(4);
    system->setTexture(whiteTexture(8));
    system->setEmissionRate(100);
    system->setLife(10);
    // A tenth of a second at 100 a second would emit ten particles; the limit stops it at four,
    // and a life of 10 keeps them alive.
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 4);

    // Two fit in the storage for four, so the limit drops while the allocation stays.
    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2);
    EXPECT_EQ(system->getAllocatedParticles(), 4);
    // With emission off, the next update cannot refill the system, so a count of 0 shows the reset
    // itself.
    system->setEmissionRate(0);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0);  // the reset killed them

    system->setTotalParticles(6);
    EXPECT_EQ(system->getTotalParticles(), 6);
    EXPECT_EQ(system->getAllocatedParticles(), 6);
    // The sixth quad's indices begin at entry 30, and its fourth one is 4 * 5 + 3 = 23.
    EXPECT_EQ(system->getIndices()[5 * 6 + 3], 23);
    EXPECT_EQ(system->getQuads()[5].br.texCoord.u, 1.0f);  // coordinates written again
    system->setEmissionRate(100);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 6);

    // More than 16-bit indices can reach is refused outright.
    system->setTotalParticles(ParticleSystemQuad::MAX_PARTICLES + 1);
    // A refused size leaves the existing storage as it was, while creating a system of that size
    // yields null.
    EXPECT_EQ(system->getAllocatedParticles(), 6);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(ParticleSystemQuad::MAX_PARTICLES + 1), nullptr);
}

TEST_F(ParticleQuadTest, WithoutATextureLiveParticlesDrawNothing) {
    // The recorder has to exist before the call whose message it is to catch.
    render_test::LogRecorder logs;
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(10);
    system->setTexture(nullptr);
    EXPECT_TRUE(logs.contains("null texture"));
    EXPECT_EQ(system->getTexture(), nullptr);
    system->setPosition(64, 64);
    system->setEmissionRate(100);
    system->setLife(10);
    system->setStartSize(20);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setEndColor(Color4F(1, 1, 1, 1));

    Scene* scene = Scene::create();
    scene->addChild(system);
    director->runWithScene(scene);
    stepper.step(3);
    // The system goes on emitting without a texture; it is the drawing that is skipped, so
    // particles are alive while no batch is drawn.
    EXPECT_GT(system->getParticleCount(), 0);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);

    // A texture set later is drawn with.
    Texture2D* texture = whiteTexture(4);
    system->setTexture(texture);
    // Once a texture is set, null does not take it away: the call leaves the previous one in
    // place.
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), texture);
    stepper.step();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
}

TEST_F(ParticleQuadTest, SmokePresetValuesAndSharedTexture) {
    ParticleSmoke* smoke = ParticleSmoke::create();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getTotalParticles(), 200);
    EXPECT_EQ(smoke->getEmissionRate(), 50.0f);
    EXPECT_EQ(smoke->getSpeed(), 25.0f);
    EXPECT_EQ(smoke->getLife(), 4.0f);
    EXPECT_EQ(smoke->getAngle(), 90.0f);
    EXPECT_EQ(smoke->getDuration(), static_cast<float>(ParticleSystem::INFINITE_DURATION));
    // The preset stands at the middle of the window's bottom edge, here (64, 0).
    EXPECT_EQ(smoke->getPosition(), Vec2(kQuadWidth / 2.0f, 0));
    EXPECT_EQ(smoke->getEndSize(), static_cast<float>(ParticleSystem::SAME_END_SIZE));
    ASSERT_NE(smoke->getTexture(), nullptr);
    EXPECT_EQ(smoke->getTexture()->getPixelsWide(), 32);
    EXPECT_EQ(smoke->getBlendFunc(), BlendFactors::PREMULTIPLIED_ALPHA);
    EXPECT_TRUE(smoke->isOpacityModifyRGB());

    ParticleSmoke* second = ParticleSmoke::create();
    // Both systems take the dot from the texture cache under one key, so the second creates no
    // texture of its own.
    EXPECT_EQ(second->getTexture(), smoke->getTexture());
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(ParticleSmoke::DEFAULT_TEXTURE_KEY), smoke->getTexture());

    // The dot: opaque at its centre, clear at its rim, row 15 as profiled.
    std::vector<unsigned char> rgba(32 * 32 * 4);
    // The caller supplies the buffer: 32 * 32 texels of four bytes, with alpha as the fourth.
    ParticleSmoke::makeDefaultImagePixels(rgba.data());
    auto alpha = [&](int x, int y) { return rgba[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(15, 15), 255);
    EXPECT_EQ(alpha(0, 15), 0);
    EXPECT_EQ(alpha(1, 15), 11);
    EXPECT_EQ(alpha(8, 15), 136);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
}

TEST_F(ParticleQuadTest, SmokeFrameReadBack) {
    ParticleSmoke* smoke = ParticleSmoke::create();
    ASSERT_NE(smoke, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(smoke);
    director->runWithScene(scene);
    stepper.tickWithoutTime();
    // At 50 a second, 1.5 s emits about 75 particles, and with the preset's life of 4 s they
    // should still be alive, hence the bound of 50 below.
    stepper.step(90);  // 1.5 s: a plume about 40 points high
    EXPECT_GT(smoke->getParticleCount(), 50);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

    const testing_support::Pixels frame = testing_support::readPixels(0, 0, kQuadWidth, kQuadHeight);
    testing_support::writePng("particle_smoke_frame.png", frame);
    auto grey = [&](int x, int yFromBottom) {
        // Rows in the picture run from the top, so a height counted from the bottom is flipped: 10
        // becomes row 117.
        const std::uint32_t pixel = frame.at(x, kQuadHeight - 1 - yFromBottom);
        return static_cast<int>(pixel >> 24);  // red
    };
    EXPECT_GT(grey(64, 10), 80);  // thick smoke above the emitter
    EXPECT_EQ(grey(4, 120), 0);   // clear sky in the corners
    EXPECT_EQ(grey(124, 120), 0);
}

TEST_F(ParticleQuadTest, SmokeDrawnOnlyWhereItsDotCanShowKeepsEveryPixel) {
    // The dot's footprint is every texel any sample can find not clear.
    std::vector<unsigned char> rgba(32 * 32 * 4);
    ParticleSmoke::makeDefaultImagePixels(rgba.data());
    // Both start outside the range, so the first texel that is not clear replaces them. One pair
    // serves both axes, which makes the footprint a square. Texels 1 to 29, for instance, would
    // give a part starting at 0.5/32 and 30/32 wide.
    int lowest = 32;
    int highest = -1;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (rgba[(y * 32 + x) * 4 + 3] == 0) continue;
            lowest = std::min({lowest, x, y});
            highest = std::max({highest, x, y});
        }
    }
    // Linear filtering reaches half a texel beyond the outermost texels.
    EXPECT_EQ(ParticleSmoke::defaultTextureDrawnPart(),
              Rect((lowest - 0.5f) / 32, (lowest - 0.5f) / 32, (highest - lowest + 2) / 32.0f,
                   (highest - lowest + 2) / 32.0f));

    // The same puffs each time, some turned, some over the window's edge,
    // drawn on a backdrop that a clear fragment must leave alone.
    class Puffs : public ParticleSmoke {
    public:
        // Ignores the time step and emits nothing, so the trimmed and the whole frame show
        // identical particles and can be compared byte for byte.
        void update(float) override {
            const struct {
                float x, y, size, rotation, alpha;
            } puffs[] = {{64, 40, 150, 0, 1},
                         {20, 90, 97, 33, 0.6f},
                         {110, 100, 64, 270, 0.8f},
                         {64, 130, 45.3f, 12.5f, 0.4f},
                         {-10, 10, 80, 0, 0.9f}};
            // The index picks the quad to write, so it starts at 0 and moves on after each puff.
            // postStep follows once the five quads are complete.
            _particleIndex = 0;
            for (const auto& puff : puffs) {
                Particle p;
                p.size = puff.size;
                p.rotation = puff.rotation;
                p.color = Color4F(1, 1, 1, puff.alpha);
                updateQuadWithParticle(&p, Vec2(puff.x, puff.y));
                ++_particleIndex;
            }
            postStep();
        }
    };
    director->getRenderer()->setMeasuresFill(true);
    Scene* scene = Scene::create();
    LayerColor* backdrop = LayerColor::create(Color4B(40, 90, 160, 255));
    scene->addChild(backdrop);
    auto* puffs = new Puffs();
    // ParticleSmoke::create would build a plain ParticleSmoke, so the subclass is constructed,
    // initialised and handed to the pool by hand.
    ASSERT_TRUE(puffs->init());
    puffs->autorelease();
    scene->addChild(puffs);
    director->runWithScene(scene);
    stepper.tickWithoutTime();
    auto drawPuffs = [&](double& fill) {
        stepper.step(2);  // a frame to place the puffs, one to draw them
        fill = director->getRenderer()->getFillMeter().area();
        return testing_support::readPixels(0, 0, kQuadWidth, kQuadHeight);
    };
    double trimmedFill = 0;
    double wholeFill = 0;
    // The trimmed picture comes first, while the preset's own drawn part is still in place; the
    // next line widens it to the whole texture.
    const testing_support::Pixels trimmed = drawPuffs(trimmedFill);
    puffs->setDrawnPart(Rect(0, 0, 1, 1));
    const testing_support::Pixels whole = drawPuffs(wholeFill);
    testing_support::writePng("particle_smoke_trimmed.png", trimmed);
    testing_support::writePng("particle_smoke_whole.png", whole);

    ASSERT_EQ(trimmed.rgba.size(), whole.rgba.size());
    int differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < whole.rgba.size(); ++i) {
        const int d = std::abs(int{trimmed.rgba[i]} - int{whole.rgba[i]});
        // Adds one for each channel that differs; the count serves the failure message, while the
        // largest difference decides the test.
        differing += d != 0;
        largest = std::max(largest, d);
    }
    EXPECT_EQ(largest, 0) << differing << " channels differ";
    // Each quad keeps (30/32)^2 of its square, less where the window clips
    // it; the backdrop keeps all its fill.
    const double backdropFill = kQuadWidth * kQuadHeight;
    // The backdrop's fill is taken off both sides, so the ratio is the puffs' alone. (30/32)^2 is
    // about 0.88, and the bounds leave room for clipping at the window's edge. The lower one fails
    // if too much is trimmed.
    EXPECT_LT(trimmedFill - backdropFill, (wholeFill - backdropFill) * 0.95);
    EXPECT_GT(trimmedFill - backdropFill, (wholeFill - backdropFill) * 0.8);
}

// Drawing into a texture: a pass into a texture target, what it puts back
// when it ends, sizes it refuses, and the new generation every drawing
// into a texture through a framebuffer gives that texture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/FrameSignature.h"
#include "engine/render/GL.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/TextureTarget.h"
#include "render_fixtures.h"
#include "support/HeadlessGL.h"

using namespace engine;

namespace {

constexpr int kTargetSide = 32;

// A texture and a framebuffer drawing into it, made by hand as any caller
// would.
struct HandMadeTarget {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    HandMadeTarget() {
        glGenTextures(1, &texture);
        GLStateCache::bindTexture2D(texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
    }
    ~HandMadeTarget() {
        glDeleteFramebuffers(1, &framebuffer);
        GLStateCache::deleteTexture(texture);
    }
};

struct GLStateSeen {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat clearColour[4] = {0, 0, 0, 0};
    GLboolean scissor = GL_FALSE;

    static GLStateSeen now() {
        GLStateSeen seen;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &seen.framebuffer);
        glGetIntegerv(GL_VIEWPORT, seen.viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, seen.clearColour);
        seen.scissor = glIsEnabled(GL_SCISSOR_TEST);
        return seen;
    }
    void expectSame(const GLStateSeen& other) const {
        EXPECT_EQ(framebuffer, other.framebuffer);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewport[i], other.viewport[i]);
            EXPECT_EQ(clearColour[i], other.clearColour[i]);
        }
        EXPECT_EQ(scissor, other.scissor);
    }
};

}  // namespace

TEST(TextureContentsTest, DrawingThroughAFramebufferGivesItsTextureANewGeneration) {
    render_test::GLFixture gl(kTargetSide, kTargetSide);
    ASSERT_TRUE(gl.ok());
    HandMadeTarget target;
    const auto generation = [&] { return TextureContents::generation(target.texture); };

    // Binding a framebuffer without a texture marks nothing.
    std::uint64_t before = generation();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    EXPECT_EQ(generation(), before);

    before = generation();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    EXPECT_GT(generation(), before) << "attached";
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Drawn into while bound: leaving it marks the texture, and binding it
    // again does too.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    before = generation();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_GT(generation(), before) << "left";
    before = generation();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    EXPECT_GT(generation(), before) << "bound again";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The texture read back through a framebuffer of the test's own (not
    // wrapped: reading is no change) holds what was drawn.
    const std::vector<std::uint8_t> rows = testing_support::readTextureRows(target.texture, 4, 4);
    ASSERT_EQ(rows.size(), 4u * 4u * 4u);
    EXPECT_EQ(rows[1], 255);
    EXPECT_EQ(rows[3], 255);

    // Once detached, or once the framebuffer is gone, binding marks nothing.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    before = generation();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(generation(), before) << "detached";
}

TEST(TextureTargetTest, APassDrawsIntoTheTextureAndPutsBackWhatItChanged) {
    render_test::GLFixture gl(kTargetSide, kTargetSide);
    ASSERT_TRUE(gl.ok());
    // The surface drawn into is a framebuffer of its own, not 0, with a
    // viewport, a scissor and a clear colour of its own.
    HandMadeTarget surface;
    glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.texture, 0);
    glViewport(1, 2, 3, 2);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    const GLStateSeen outside = GLStateSeen::now();

    TextureTarget target;
    EXPECT_EQ(target.getTexture(), 0u);
    std::uint64_t lastGeneration = 0;
    for (const int width : {5, 5, 7}) {
        SCOPED_TRACE(width);
        {
            const TextureTarget::Pass pass(target, width, 3);
            ASSERT_TRUE(pass);
            GLint viewport[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(viewport[2], width);
            EXPECT_EQ(viewport[3], 3);
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
            // Cleared to transparent black, whatever the store held before.
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        GLStateSeen::now().expectSame(outside);
        EXPECT_EQ(target.getWidth(), width);
        EXPECT_EQ(target.getHeight(), 3);
        EXPECT_GT(TextureContents::generation(target.getTexture()), lastGeneration);
        lastGeneration = TextureContents::generation(target.getTexture());
        const std::vector<std::uint8_t> rows = testing_support::readTextureRows(target.getTexture(), width, 3);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(width) * 3 * 4);
        EXPECT_EQ(rows[0], 255) << "the corner drawn";
        EXPECT_EQ(rows[4], 0) << "the texel beside it, cleared";
        EXPECT_EQ(rows[7], 0);
    }
}

TEST(TextureTargetTest, SizesThatCannotBeMadeOpenNoPass) {
    render_test::GLFixture gl(kTargetSide, kTargetSide);
    ASSERT_TRUE(gl.ok());
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const GLStateSeen outside = GLStateSeen::now();
    const struct {
        int width, height;
        bool logged;
    } cases[] = {{0, 4, false}, {4, 0, false}, {-3, -3, false}, {largest + 1, 1, true}, {1, largest + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        render_test::LogRecorder log;
        TextureTarget target;
        {
            // A target that was made once and then asked for a bad size.
            const TextureTarget::Pass made(target, 2, 2);
            ASSERT_TRUE(made);
        }
        {
            const TextureTarget::Pass pass(target, c.width, c.height);
            EXPECT_FALSE(pass);
        }
        EXPECT_EQ(target.getTexture(), 0u) << "nothing half made is kept";
        EXPECT_EQ(log.contains("TextureTarget"), c.logged);
        GLStateSeen::now().expectSame(outside);
        const TextureTarget::Pass again(target, 2, 2);
        EXPECT_TRUE(again);
    }
}

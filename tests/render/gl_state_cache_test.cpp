/*
 * Drives the GL state cache against a real GL context and checks which GL calls get through. A
 * test starts the call log, requests some state, often twice, and compares the recorded calls with
 * the shortest list that reaches that state. The cache and the log are both process-wide, so each
 * fixture test begins with a new context and stops the log at its end. State set before the log
 * starts counts as known to the cache but stays out of the comparison.
 */
#include <gtest/gtest.h>

#include "engine/render/GLStateCache.h"
#include "render_fixtures.h"
#include "support/GLCallLog.h"

namespace GLStateCache = engine::GLStateCache;
using render_test::GLFixture;
using render_test::LogRecorder;
using testing_support::GLCall;
using testing_support::GLCallLog;

namespace {

// Copies the log into plain pairs, so one EXPECT_EQ checks names, arguments and order together,
// and an extra call fails as surely as a missing one.
std::vector<std::pair<std::string, std::vector<long>>> recorded() {
    std::vector<std::pair<std::string, std::vector<long>>> out;
    for (const GLCall& call : GLCallLog::calls()) out.emplace_back(call.name, call.args);
    return out;
}

using Calls = std::vector<std::pair<std::string, std::vector<long>>>;

class GLStateCacheTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no GL call is made without a
    // context.
    void SetUp() override { ASSERT_TRUE(gl.ok()); }
    // Runs even when an ASSERT has left the body early, so recording does not carry on into the
    // next test.
    void TearDown() override { GLCallLog::stop(); }
    GLFixture gl{16, 16};
};

}  // namespace

TEST_F(GLStateCacheTest, BlendOffIsOneDisableAndOnIsEnableWithTheFactors) {
    GLCallLog::start();
    // Source times one plus destination times zero is plain overwriting, so the cache expresses
    // this pair as blending switched off and sends no glBlendFunc.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(recorded(), (Calls{{"glDisable", {GL_BLEND}},
                                 {"glEnable", {GL_BLEND}},
                                 {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, TexturesAreBoundPerUnitOnce) {
    GLuint textures[2];
    glGenTextures(2, textures);
    const GLuint t = textures[0];

    GLCallLog::start();
    GLStateCache::bindTexture2DN(1, t);
    // Unit 1 is active at this point, so the bind to unit 0 has to switch back first. The same
    // name is sent again because bindings are remembered per unit; the third call changes nothing
    // and sends nothing.
    GLStateCache::bindTexture2D(t);
    GLStateCache::bindTexture2D(t);
    EXPECT_EQ(recorded(), (Calls{{"glActiveTexture", {GL_TEXTURE1}},
                                 {"glBindTexture", {GL_TEXTURE_2D, static_cast<long>(t)}},
                                 {"glActiveTexture", {GL_TEXTURE0}},
                                 {"glBindTexture", {GL_TEXTURE_2D, static_cast<long>(t)}}}));

    // Deleting forgets it on every unit, so the next bind reaches GL.
    GLStateCache::deleteTexture(t);
    GLCallLog::start();
    GLStateCache::bindTexture2D(t);
    EXPECT_EQ(GLCallLog::count("glBindTexture"), 1);
    glDeleteTextures(1, &textures[1]);
}

TEST_F(GLStateCacheTest, TextureUnitsOutsideTheTrackedRangeAreRefused) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    LogRecorder logs;
    GLCallLog::start();
    for (GLuint unit : {16u, 17u, 0xFFFFFFFFu}) GLStateCache::bindTexture2DN(unit, texture);
    EXPECT_TRUE(GLCallLog::calls().empty()) << GLCallLog::describe();
    EXPECT_EQ(logs.lines.size(), 3u);
    EXPECT_TRUE(logs.contains("texture unit 16 is outside 0-15"));

    // 15 is the last accepted unit. The refused calls recorded nothing, so the log needs no
    // restart here.
    GLStateCache::bindTexture2DN(15, texture);
    EXPECT_EQ(recorded(), (Calls{{"glActiveTexture", {GL_TEXTURE0 + 15}},
                                 {"glBindTexture", {GL_TEXTURE_2D, static_cast<long>(texture)}}}));
    GLStateCache::deleteTexture(texture);
}

TEST_F(GLStateCacheTest, AttributeArraysChangeOnlyWhereTheBitsDiffer) {
    // 3 is binary 011, arrays 0 and 1. Going to 7 (111) adds bit 2 alone, and going to 0 clears
    // the three bits one by one.
    GLStateCache::enableVertexAttribs(3);
    GLCallLog::start();
    GLStateCache::enableVertexAttribs(7);
    EXPECT_EQ(recorded(), (Calls{{"glEnableVertexAttribArray", {2}}}));
    GLCallLog::start();
    GLStateCache::enableVertexAttribs(0);
    EXPECT_EQ(recorded(), (Calls{{"glDisableVertexAttribArray", {0}},
                                 {"glDisableVertexAttribArray", {1}},
                                 {"glDisableVertexAttribArray", {2}}}));
}

TEST_F(GLStateCacheTest, ProgramsAreMadeCurrentOnceUntilForgotten) {
    const GLuint a = glCreateProgram();
    const GLuint b = glCreateProgram();

    GLCallLog::start();
    GLStateCache::useProgram(a);
    GLStateCache::useProgram(a);
    EXPECT_EQ(GLCallLog::count("glUseProgram"), 1);

    // The program is still current in GL; just the cache's memory of it goes, which is why the
    // next request is sent again.
    GLStateCache::invalidate();
    GLStateCache::useProgram(a);
    EXPECT_EQ(GLCallLog::count("glUseProgram"), 2);

    // Deleting the current program forgets it: a new program that reuses
    // the name is made current again.
    GLStateCache::deleteProgram(a);
    GLStateCache::useProgram(a);
    EXPECT_EQ(GLCallLog::count("glUseProgram"), 3);

    // GL keeps a program that is deleted while current until another one replaces it, so program 0
    // is selected before the test ends.
    GLStateCache::useProgram(0);
    GLStateCache::deleteProgram(b);
}

TEST_F(GLStateCacheTest, InvalidateForgetsBlendAndTextures) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::bindTexture2D(texture);

    GLStateCache::invalidate();
    GLCallLog::start();
    // These repeat the values set before invalidate(), so without it the log would stay empty.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::bindTexture2D(texture);
    EXPECT_EQ(recorded(),
              (Calls{{"glDisable", {GL_BLEND}}, {"glBindTexture", {GL_TEXTURE_2D, static_cast<long>(texture)}}}));
    GLStateCache::deleteTexture(texture);
}

TEST(GLStateCacheVAO, BindingIsSkippedWithoutVertexArrayObjects) {
    GLFixture gl(16, 16, /*hideVAO=*/true);
    ASSERT_TRUE(gl.ok());
    ASSERT_FALSE(engine::Configuration::getInstance()->supportsShareableVAO());
    GLStateCache::bindVAO(5);
    // Starts at a value GL would not report, so a query that writes nothing cannot pass for "no
    // array bound".
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
}

#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLProgramStateCache.h"
#include "render_fixtures.h"
#include "support/GLCallLog.h"

using engine::GLProgram;
using engine::GLProgramCache;
using engine::GLProgramState;
using engine::GLProgramStateCache;
using engine::Vec4;
using render_test::GLFixture;
using render_test::LogRecorder;
using testing_support::GLCallLog;

TEST(GLProgramState, OneSharedStatePerProgram) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());

    GLProgramState* first = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    GLProgramState* second = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getReferenceCount(), 1u);  // the cache's only
    EXPECT_EQ(first->getGLProgram(), GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor_noMVP"));
    EXPECT_EQ(first->getUniformCount(), 0u);
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"), first);

    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
}

TEST(GLProgramState, UserUniformValuesAreAppliedThroughTheProgramCache) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);

    EXPECT_EQ(state->getUniformCount(), 1u);
    ASSERT_NE(state->getUniformValue("u_color"), nullptr);
    EXPECT_EQ(state->getUniformValue("u_textColor"), nullptr);
    EXPECT_EQ(state->getUniformValue("CC_Texture0"), nullptr);
    state->setUniformVec4("u_missing", Vec4(1, 1, 1, 1));  // ignored

    state->setUniformVec4("u_color", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    GLCallLog::start();
    state->apply(engine::Mat4::IDENTITY);
    state->apply(engine::Mat4::IDENTITY);
    EXPECT_EQ(GLCallLog::count("glUniform4f"), 1) << GLCallLog::describe();
    // Nobody enabled an attribute on the state: the arrays stay untouched.
    EXPECT_EQ(GLCallLog::count("glEnableVertexAttribArray"), 0);
    EXPECT_EQ(GLCallLog::count("glDisableVertexAttribArray"), 0);
    GLCallLog::stop();

    const GLProgram* program = state->getGLProgram();
    GLfloat sent[4] = {};
    glGetUniformfv(program->getProgram(), state->getUniformValue("u_color")->getUniform()->location, sent);
    EXPECT_FLOAT_EQ(sent[0], 0.25f);
    EXPECT_FLOAT_EQ(sent[2], 0.75f);

    // A callback replaces the value.
    int calls = 0;
    state->setUniformCallback("u_color", [&calls](GLProgram*, engine::Uniform* uniform) {
        EXPECT_EQ(uniform->name, "u_color");
        ++calls;
    });
    state->applyUniforms();
    EXPECT_EQ(calls, 1);
}

TEST(GLProgramState, EnabledAttributesAreSetBeforeUse) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    static const GLfloat positions[8] = {};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, positions);
    state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, GL_FALSE, 0, positions);
    GLCallLog::start();
    state->apply(engine::Mat4::IDENTITY);
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u);
    EXPECT_EQ(GLCallLog::count("glEnableVertexAttribArray"), 1) << GLCallLog::describe();
    EXPECT_EQ(GLCallLog::count("glVertexAttribPointer"), 1);
    GLCallLog::stop();
    engine::GLStateCache::enableVertexAttribs(0);
}

// A sampler value names a texture unit; units past the tracked ones are
// refused rather than written past the cache's table.
TEST(GLProgramState, SamplerValuesBindTheirTexture) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithSources(R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)",
                                         R"(
uniform sampler2D u_extra;
void main() { gl_FragColor = texture2D(u_extra, vec2(0.5)); }
)"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    GLProgramState* state = GLProgramState::create(program);
    program->release();
    ASSERT_NE(state, nullptr);
    GLuint texture = render_test::makeSolidTexture(engine::Color4B::RED);

    state->setUniformTexture("u_extra", 3, texture);
    state->apply(engine::Mat4::IDENTITY);
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);

    LogRecorder logs;
    state->setUniformTexture("u_extra", 40, texture);
    state->apply(engine::Mat4::IDENTITY);
    EXPECT_TRUE(logs.contains("texture unit 40"));

    engine::GLStateCache::invalidate();
    engine::GLStateCache::deleteTexture(texture);
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

TEST(GLProgramState, StatesOfProgramsWithoutGLObjects) {
    // A state can hold a program that was never built (no GL needed).
    auto* program = new GLProgram();
    GLProgramState* state = GLProgramState::create(program);
    program->release();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getGLProgram(), program);
    EXPECT_EQ(state->getUniformCount(), 0u);
    EXPECT_EQ(state->getUniformValue("u_color"), nullptr);
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

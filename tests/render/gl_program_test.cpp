#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "render_fixtures.h"
#include "support/GLCallLog.h"

using engine::GLProgram;
using engine::GLProgramCache;
using render_test::GLFixture;
using render_test::LogRecorder;
using testing_support::GLCallLog;

namespace {

struct BuiltinCase {
    const char* key;
    std::vector<std::string> userUniforms;  // sorted
};

// Every built-in program in its order, with the user uniforms its sources
// declare and use.
const BuiltinCase kBuiltins[] = {
    {"ShaderPositionTextureColor", {}},
    {"ShaderPositionTextureColor_noMVP", {}},
    {"ShaderPositionTextureColorAlphaTest", {}},
    {"ShaderPositionTextureColorAlphaTest_NoMV", {}},
    {"ShaderPositionColor", {}},
    {"ShaderPositionColor_noMVP", {}},
    {"ShaderPositionTexture", {}},
    {"ShaderPositionTexture_uColor", {"u_color"}},
    {"ShaderPositionTextureA8Color", {}},
    {"ShaderPosition_uColor", {"u_color", "u_pointSize"}},
    {"ShaderPositionLengthTextureColor", {}},
    {"ShaderLabelDFNormal", {"u_textColor"}},
    {"ShaderLabelDFGlow", {"u_effectColor", "u_textColor"}},
    {"ShaderLabelNormal", {"u_textColor"}},
    {"ShaderLabelOutline", {"u_effectColor", "u_textColor"}},
    {"Shader3DPosition", {"u_color"}},
    {"Shader3DPositionTexture", {"u_color"}},
    {"Shader3DSkinPositionTexture", {"u_color", "u_matrixPalette"}},
};

const char* const kVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = CC_MVPMatrix * a_position; }
)";
const char* const kFragment = R"(
void main() { gl_FragColor = vec4(1.0); }
)";

// Exposes the uniform cache to the tests.
class ProbeProgram : public GLProgram {
public:
    using GLProgram::cacheUniformValue;
};

GLProgram* buildProgram(const char* vertex, const char* fragment) {
    auto* program = new GLProgram();
    EXPECT_TRUE(program->initWithSources(vertex, fragment));
    EXPECT_TRUE(program->link());
    program->updateUniforms();
    return program;
}

}  // namespace

TEST(GLProgramBuiltins, AllCompileAndLinkWithTheirUniformsAndStandardAttributes) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    LogRecorder logs;
    GLProgramCache* cache = GLProgramCache::getInstance();

    for (const BuiltinCase& builtin : kBuiltins) {
        SCOPED_TRACE(builtin.key);
        GLProgram* program = cache->getGLProgram(builtin.key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(program->getVertexShader(), 0u);
        EXPECT_EQ(program->getFragmentShader(), 0u);

        std::vector<std::string> names;
        for (const auto& entry : program->getUserUniforms()) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, builtin.userUniforms);

        for (const auto& [name, index] :
             std::vector<std::pair<std::string, GLuint>>{{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}}) {
            if (const engine::VertexAttrib* attribute = program->getVertexAttrib(name)) {
                EXPECT_EQ(attribute->index, index) << name;
            }
        }
    }
    EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor_NoMVP"), nullptr);
    EXPECT_EQ(cache->getGLProgram(""), nullptr);

    // The array uniform is kept under its bare name, with its full size.
    const engine::Uniform* palette = cache->getGLProgram("Shader3DSkinPositionTexture")->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->size, 180);
    EXPECT_GE(palette->location, 0);
    // CC_ names are built-ins, set by location, even when not in the table.
    GLProgram* alphaTest = cache->getGLProgram("ShaderPositionTextureColorAlphaTest");
    EXPECT_EQ(alphaTest->getUniform("CC_alpha_value"), nullptr);
    EXPECT_GE(alphaTest->getUniformLocation("CC_alpha_value"), 0);
}

// Built-in programs are built when first looked up; one stored under a
// built-in key before that is the one answered, also after a full load.
TEST(GLProgramBuiltins, AProgramStoredUnderABuiltinKeyFirstIsKept) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* own = buildProgram(kVertex, kFragment);
    cache->addGLProgram(own, "ShaderPositionTexture");
    own->release();

    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), own);
    GLProgram* builtin = cache->getGLProgram("ShaderPositionColor");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), builtin);
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), own);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), builtin);
}

// The sprites' program, kept at hand, is whatever the cache holds under its
// key: built on first use, or one stored there before or after.
TEST(GLProgramBuiltins, TheSpriteProgramIsTheOneUnderItsKey) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* builtin = cache->getSpriteProgram();
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), builtin);

    GLProgram* own = buildProgram(kVertex, kFragment);
    cache->addGLProgram(own, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    own->release();
    EXPECT_EQ(cache->getSpriteProgram(), own);

    // A new cache starts from its own programs.
    GLProgramCache::destroyInstance();
    cache = GLProgramCache::getInstance();
    own = buildProgram(kVertex, kFragment);
    cache->addGLProgram(own, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    own->release();
    EXPECT_EQ(cache->getSpriteProgram(), own);
}

TEST(GLProgramBuiltins, FlagsSayWhichBuiltinsAreFed) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgramCache* cache = GLProgramCache::getInstance();

    GLProgram* noMVP = cache->getGLProgram("ShaderPositionTextureColor_noMVP");
    EXPECT_EQ(noMVP->getBuiltinFlags(), GLProgram::BUILTIN_USES_P);
    GLProgram* full = cache->getGLProgram("ShaderPositionTextureColor");
    EXPECT_EQ(full->getBuiltinFlags(), GLProgram::BUILTIN_USES_MVP);

    // Only the projection is sent for world-space quads; a second frame
    // with the same matrices sends nothing.
    noMVP->use();
    GLCallLog::start();
    noMVP->setUniformsForBuiltins(engine::Mat4::IDENTITY);
    EXPECT_EQ(GLCallLog::count("glUniformMatrix4fv"), 1) << GLCallLog::describe();
    EXPECT_EQ(GLCallLog::calls().size(), 1u);
    noMVP->setUniformsForBuiltins(engine::Mat4::IDENTITY);
    EXPECT_EQ(GLCallLog::calls().size(), 1u);
    GLCallLog::stop();
}

TEST(GLProgram, TimeUniformsAreSentOnlyWhereDeclared) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());

    GLProgram* sinOnly = buildProgram(R"(
attribute vec4 a_position;
void main() { gl_Position = a_position * CC_SinTime.w; }
)",
                                      kFragment);
    GLProgram* none = buildProgram(kVertex, kFragment);
    EXPECT_EQ(sinOnly->getBuiltinFlags(), GLProgram::BUILTIN_USES_TIME);
    EXPECT_EQ(sinOnly->getBuiltinUniformLocation(GLProgram::UNIFORM_TIME), -1);
    EXPECT_EQ(sinOnly->getBuiltinUniformLocation(GLProgram::UNIFORM_COS_TIME), -1);

    sinOnly->use();
    GLCallLog::start();
    sinOnly->setUniformsForBuiltins(engine::Mat4::IDENTITY);
    ASSERT_EQ(GLCallLog::count("glUniform4f"), 1) << GLCallLog::describe();
    EXPECT_EQ(GLCallLog::calls()[0].args[0], sinOnly->getBuiltinUniformLocation(GLProgram::UNIFORM_SIN_TIME));

    none->use();
    GLCallLog::start();
    none->setUniformsForBuiltins(engine::Mat4::IDENTITY);
    EXPECT_EQ(GLCallLog::count("glUniform4f"), 0);
    EXPECT_EQ(GLCallLog::count("glUniformMatrix4fv"), 1);
    GLCallLog::stop();

    sinOnly->release();
    none->release();
}

TEST(GLProgram, UniformCacheSkipsUnchangedValues) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture_uColor");
    const GLint location = program->getUniform("u_color")->location;
    program->use();

    GLCallLog::start();
    program->setUniformFloat4(location, 0.1f, 0.2f, 0.3f, 0.4f);
    program->setUniformFloat4(location, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(GLCallLog::count("glUniform4f"), 1);
    program->setUniformFloat4(location, 0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_EQ(GLCallLog::count("glUniform4f"), 2);
    // Missing uniforms send nothing.
    program->setUniformFloat4(-1, 1, 2, 3, 4);
    EXPECT_EQ(GLCallLog::count("glUniform4f"), 2);
    GLCallLog::stop();

    GLfloat sent[4] = {};
    glGetUniformfv(program->getProgram(), location, sent);
    EXPECT_FLOAT_EQ(sent[3], 0.5f);
}

// A later value of another length is a change: it is neither compared past
// the shorter copy nor taken as equal because its first bytes match.
TEST(GLProgram, UniformCacheComparesLengthsToo) {
    ProbeProgram program;
    const float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float sixteen[16] = {1.0f, 2.0f, 3.0f, 4.0f};

    EXPECT_TRUE(program.cacheUniformValue(3, four, sizeof(float)));
    EXPECT_FALSE(program.cacheUniformValue(3, four, sizeof(float)));
    EXPECT_TRUE(program.cacheUniformValue(3, sixteen, sizeof(sixteen)));
    EXPECT_FALSE(program.cacheUniformValue(3, sixteen, sizeof(sixteen)));
    EXPECT_TRUE(program.cacheUniformValue(3, four, sizeof(four)));
    EXPECT_FALSE(program.cacheUniformValue(3, four, sizeof(four)));
    EXPECT_FALSE(program.cacheUniformValue(-1, four, sizeof(four)));
}

TEST(GLProgram, CompileAndLinkFailuresAreReportedAndLogged) {
    GLFixture gl(16, 16);
    ASSERT_TRUE(gl.ok());

    {
        LogRecorder logs;
        auto* program = new GLProgram();
        EXPECT_FALSE(program->initWithSources(kVertex, "void main() { gl_FragColor = undefinedThing; }"));
        EXPECT_TRUE(logs.contains("fragment shader compile error")) << ::testing::PrintToString(logs.lines);
        EXPECT_TRUE(logs.contains("undefinedThing")) << ::testing::PrintToString(logs.lines);
        program->release();
    }
    {
        // Both stages compile, but the varying's types disagree.
        LogRecorder logs;
        auto* program = new GLProgram();
        ASSERT_TRUE(program->initWithSources(R"(
attribute vec4 a_position;
varying vec3 v_value;
void main() { v_value = a_position.xyz; gl_Position = a_position; }
)",
                                             R"(
varying vec4 v_value;
void main() { gl_FragColor = v_value; }
)"));
        EXPECT_FALSE(program->link());
        EXPECT_TRUE(logs.contains("did not link")) << ::testing::PrintToString(logs.lines);
        program->release();
    }
    {
        // A missing fragment stage compiles the vertex stage alone.
        LogRecorder logs;
        auto* program = new GLProgram();
        EXPECT_TRUE(program->initWithSources(kVertex, nullptr));
        EXPECT_NE(program->getVertexShader(), 0u);
        EXPECT_EQ(program->getFragmentShader(), 0u);
        EXPECT_TRUE(logs.lines.empty());
        program->release();
    }
}

TEST(GLProgram, Description) {
    GLProgram program;
    char expected[96];
    std::snprintf(expected, sizeof(expected), "<GLProgram = %08zX | Program = 0, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<std::size_t>(&program));
    EXPECT_EQ(program.getDescription(), expected);
}

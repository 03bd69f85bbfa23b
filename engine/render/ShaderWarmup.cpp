#include "engine/render/ShaderWarmup.h"

#include <chrono>
#include <cstdint>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"

namespace engine {

namespace {

// The renderer's quad vertex: position, normalised byte colour, texture
// coordinates. The vertex stage's variant depends on this layout.
struct WarmupVertex {
    GLfloat position[3];
    GLubyte color[4];
    GLfloat texCoord[2];
};

// A clip-space square over the lower-left pixel of any framebuffer up to
// 4096 pixels wide; programs that apply a projection put it elsewhere or
// nowhere, which still builds their variants.
constexpr GLfloat kLow = -1.0f;
constexpr GLfloat kHigh = -1.0f + 2.0f / 4096.0f;
const WarmupVertex kQuad[4] = {
    {{kLow, kLow, 0.0f}, {255, 255, 255, 255}, {0.0f, 0.0f}},
    {{kHigh, kLow, 0.0f}, {255, 255, 255, 255}, {1.0f, 0.0f}},
    {{kLow, kHigh, 0.0f}, {255, 255, 255, 255}, {0.0f, 1.0f}},
    {{kHigh, kHigh, 0.0f}, {255, 255, 255, 255}, {1.0f, 1.0f}},
};

GLuint makeTexture(GLenum format, const GLubyte* texel) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLStateCache::bindTexture2D(texture);
    // Sampled as the game's textures are: linear and clamped.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 1, 1, 0, format, GL_UNSIGNED_BYTE, texel);
    return texture;
}

}  // namespace

const std::vector<ShaderWarmup::Variant>& ShaderWarmup::variants() {
    static const std::vector<Variant> list = [] {
        const BlendFactors blends[] = {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::STRAIGHT_ALPHA,
                                       BlendFactors::ADDITIVE, BlendFactors::DISABLED};
        struct Program {
            const char* key;
            GLenum textureFormat;
        };
        // Sprites, particles and atlases; colour layers; sprite sheets and
        // labels drawn from RGBA; glyph labels; outlined labels; draw nodes;
        // primitives; a texture drawn on its own. Sprites and sheets also
        // draw pictures without alpha, uploaded as RGB.
        const Program programs[] = {
            {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, GL_RGBA},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, GL_RGB},
            {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, GL_RGBA},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GL_RGBA},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GL_RGB},
            {GLProgram::SHADER_NAME_LABEL_NORMAL, GL_ALPHA},
            {GLProgram::SHADER_NAME_LABEL_OUTLINE, GL_ALPHA},
            {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, GL_RGBA},
            {GLProgram::SHADER_NAME_POSITION_U_COLOR, GL_RGBA},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE, GL_RGBA},
        };
        std::vector<Variant> out;
        // Blend mode outermost: the two alpha blends, which nearly every
        // draw uses, are ready first when the warm-up is spread over frames.
        for (const BlendFactors& blend : blends) {
            for (const Program& program : programs) out.push_back({program.key, blend, program.textureFormat});
        }
        return out;
    }();
    return list;
}

ShaderWarmup::~ShaderWarmup() {
    if (!_created) return;
    glDeleteBuffers(1, &_buffer);
    GLStateCache::deleteTexture(_rgbaTexture);
    GLStateCache::deleteTexture(_rgbTexture);
    GLStateCache::deleteTexture(_alphaTexture);
}

void ShaderWarmup::createObjects() {
    _created = true;
    glGenBuffers(1, &_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLubyte white[4] = {255, 255, 255, 255};
    _rgbaTexture = makeTexture(GL_RGBA, white);
    _rgbTexture = makeTexture(GL_RGB, white);
    _alphaTexture = makeTexture(GL_ALPHA, white);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void ShaderWarmup::drawVariant(const Variant& variant) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(variant.programKey);
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins();
    GLStateCache::blendFunc(variant.blend.src, variant.blend.dst);
    const GLuint texture = variant.textureFormat == GL_ALPHA ? _alphaTexture
                           : variant.textureFormat == GL_RGB ? _rgbTexture
                                                             : _rgbaTexture;
    GLStateCache::bindTexture2D(texture);
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    const auto stride = static_cast<GLsizei>(sizeof(WarmupVertex));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(WarmupVertex, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(WarmupVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(WarmupVertex, texCoord)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool ShaderWarmup::step(double budgetSeconds) {
    if (done()) return true;
    if (!_created) createObjects();
    const auto start = std::chrono::steady_clock::now();
    const auto& list = variants();
    do {
        drawVariant(list[_next]);
        ++_next;
    } while (!done() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                            budgetSeconds);
    // The draws are queued; finishing them here keeps the driver's build
    // inside this step rather than in the next frame's draw.
    glFinish();
    return done();
}

void ShaderWarmup::runAll() {
    while (!step(1.0e9)) {
    }
}

}  // namespace engine

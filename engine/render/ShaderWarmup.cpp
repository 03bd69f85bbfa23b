#include "engine/render/ShaderWarmup.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>

#include "engine/core/RefPtr.h"
#include "engine/render/Backdrop.h"
#include "engine/render/Blending.h"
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

// A colour layer's corners over the same pixel, as it hands them to GL:
// positions and float colours in two arrays of client memory.
const GLfloat kCornerPositions[4][3] = {
    {kLow, kLow, 0.0f}, {kHigh, kLow, 0.0f}, {kLow, kHigh, 0.0f}, {kHigh, kHigh, 0.0f}};
const GLfloat kCornerColors[4][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};

// A white texture of that format and size.
GLuint makeTexture(GLenum format, GLsizei width, GLsizei height) {
    const std::vector<GLubyte> white(static_cast<std::size_t>(width * height) * 4, 255);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLStateCache::bindTexture2D(texture);
    // Sampled as the game's textures are: linear and clamped.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 white.data());
    return texture;
}

// The textures the variants sample, each format and size once, in the
// order they first appear.
using TextureShape = std::tuple<GLenum, GLsizei, GLsizei>;

TextureShape shapeOf(const ShaderWarmup::Variant& variant) {
    return {variant.textureFormat, variant.textureWidth, variant.textureHeight};
}

const std::vector<TextureShape>& textureShapes() {
    static const std::vector<TextureShape> shapes = [] {
        std::vector<TextureShape> out;
        for (const ShaderWarmup::Variant& variant : ShaderWarmup::variants()) {
            const TextureShape shape = shapeOf(variant);
            if (std::find(out.begin(), out.end(), shape) == out.end()) out.push_back(shape);
        }
        return out;
    }();
    return shapes;
}

// The texture of textures (made in the order of textureShapes()) that the
// variant samples.
GLuint textureFor(const std::vector<GLuint>& textures, const ShaderWarmup::Variant& variant) {
    const auto& shapes = textureShapes();
    const auto found = std::find(shapes.begin(), shapes.end(), shapeOf(variant));
    const auto index = static_cast<std::size_t>(found - shapes.begin());
    return index < textures.size() ? textures[index] : 0;
}

// The quad's buffer and a white texture of each shape the variants sample.
void makeObjects(GLuint& buffer, std::vector<GLuint>& textures) {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const auto& [format, width, height] : textureShapes()) {
        textures.push_back(makeTexture(format, width, height));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The quad's attributes in the renderer's layout, from the bound buffer.
void pointAttributesAtQuad() {
    const auto stride = static_cast<GLsizei>(sizeof(WarmupVertex));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(WarmupVertex, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(WarmupVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(WarmupVertex, texCoord)));
}

// A colour layer's attributes, with no buffer bound.
void pointAttributesAtCorners() {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, kCornerPositions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, kCornerColors);
}

// What a game's first scenes draw, in the order they first draw it: the
// colour layer of a fade; pictures, nearly all of them with a side that is
// not a power of two (3 texels: neither side, the height, the width), in
// premultiplied alpha, then in straight alpha and opaque (drawn unblended,
// those without alpha too). Each picture with both programs a sprite draw
// may take: the plain one, and the texture-only one that a draw of
// full-white sprites takes instead.
const std::vector<ShaderWarmup::Variant>& firstScenesVariants() {
    using Vertices = ShaderWarmup::Vertices;
    const BlendFactors premultiplied = BlendFactors::PREMULTIPLIED_ALPHA;
    const BlendFactors straight = BlendFactors::STRAIGHT_ALPHA;
    const BlendFactors opaque = BlendFactors::DISABLED;
    const char* const layer = GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const std::vector<ShaderWarmup::Variant> list = [&] {
        std::vector<ShaderWarmup::Variant> out = {{layer, straight, GL_RGBA, 1, 1, Vertices::COLOR_ARRAYS}};
        const struct {
            BlendFactors blend;
            GLenum format;
            GLsizei width;
            GLsizei height;
        } pictures[] = {
            {premultiplied, GL_RGBA, 3, 3}, {premultiplied, GL_RGBA, 1, 3}, {premultiplied, GL_RGBA, 3, 1},
            {straight, GL_RGBA, 3, 3},      {opaque, GL_RGBA, 3, 3},        {opaque, GL_RGB, 3, 3},
            {straight, GL_RGBA, 1, 3},      {straight, GL_RGBA, 3, 1},      {opaque, GL_RGBA, 1, 3},
            {opaque, GL_RGBA, 3, 1},
        };
        for (const bool nearest : {false, true}) {
            for (const auto& picture : pictures) {
                for (const char* sprite :
                     {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, GLProgram::SHADER_NAME_POSITION_TEXTURE}) {
                    out.push_back({sprite, picture.blend, picture.format, picture.width, picture.height,
                                   Vertices::QUADS, false, nearest});
                }
            }
        }
        return out;
    }();
    return list;
}

}  // namespace

const std::vector<ShaderWarmup::Variant>& ShaderWarmup::variants() {
    static const std::vector<Variant> list = [] {
        const char* const layer = GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP;
        const char* const sprite = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        std::vector<Variant> out = firstScenesVariants();

        const BlendFactors blends[] = {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::STRAIGHT_ALPHA,
                                       BlendFactors::ADDITIVE, BlendFactors::DISABLED};
        struct Program {
            const char* key;
            GLenum textureFormat;
            Vertices vertices;
        };
        // Sprites, particles and atlases; colour layers; sprite sheets and
        // labels drawn from RGBA; glyph labels; outlined labels; draw nodes;
        // primitives; a texture drawn on its own, as a draw of full-white
        // sprites is. Sprites and sheets also draw pictures without alpha,
        // uploaded as RGB.
        const Program programs[] = {
            {sprite, GL_RGBA, Vertices::QUADS},
            {sprite, GL_RGB, Vertices::QUADS},
            {layer, GL_RGBA, Vertices::COLOR_ARRAYS},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GL_RGBA, Vertices::QUADS},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GL_RGB, Vertices::QUADS},
            {GLProgram::SHADER_NAME_LABEL_NORMAL, GL_ALPHA, Vertices::QUADS},
            {GLProgram::SHADER_NAME_LABEL_OUTLINE, GL_ALPHA, Vertices::QUADS},
            {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, GL_RGBA, Vertices::QUADS},
            {GLProgram::SHADER_NAME_POSITION_U_COLOR, GL_RGBA, Vertices::QUADS},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE, GL_RGBA, Vertices::QUADS},
            {GLProgram::SHADER_NAME_POSITION_TEXTURE, GL_RGB, Vertices::QUADS},
        };
        const auto same = [](const Variant& a, const Variant& b) {
            return std::string(a.programKey) == b.programKey && a.blend == b.blend &&
                   a.textureFormat == b.textureFormat && a.textureWidth == b.textureWidth &&
                   a.textureHeight == b.textureHeight && a.vertices == b.vertices &&
                   a.stackedShades == b.stackedShades && a.nearest == b.nearest;
        };
        // Then the rest with textures of one texel, blend mode outermost:
        // the two alpha blends, which nearly every draw uses, come first.
        // Each textured one also sampling the nearest texel, after all the
        // filtered ones.
        for (const bool nearest : {false, true}) {
            for (const BlendFactors& blend : blends) {
                for (const Program& program : programs) {
                    if (nearest && (program.vertices != Vertices::QUADS ||
                                    std::string(program.key) == GLProgram::SHADER_NAME_POSITION_U_COLOR)) {
                        continue;
                    }
                    const Variant variant{program.key, blend,  program.textureFormat, 1, 1, program.vertices,
                                          false,       nearest};
                    if (std::none_of(out.begin(), out.end(), [&](const Variant& v) { return same(v, variant); })) {
                        out.push_back(variant);
                    }
                }
            }
        }
        // A pop-up's shade over a close-up's of the same colour.
        out.push_back({layer, BlendFactors::STRAIGHT_ALPHA, GL_RGBA, 1, 1, Vertices::COLOR_ARRAYS, true});
        // Particles drawn into a texture in each blend that allows it, and
        // the texture of additive ones laid over the window by addition.
        for (const BlendFactors& blend : {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::ADDITIVE}) {
            out.push_back({sprite, blend, GL_RGBA, 1, 1, Vertices::QUADS, false, false, true});
        }
        for (const char* shown : {sprite, GLProgram::SHADER_NAME_POSITION_TEXTURE}) {
            out.push_back({shown, BlendFactors{GL_ONE, GL_ONE}, GL_RGBA, 3, 3, Vertices::QUADS});
        }
        return out;
    }();
    return list;
}

ShaderWarmup::~ShaderWarmup() {
    if (!_created) return;
    glDeleteBuffers(1, &_buffer);
    for (GLuint texture : _textures) GLStateCache::deleteTexture(texture);
}

void ShaderWarmup::createObjects() {
    _created = true;
    makeObjects(_buffer, _textures);
}

void ShaderWarmup::drawVariant(const Variant& variant) {
    // A program of its own for each variant, drawn once: the driver keys
    // the variants of a program already drawn apart from the screen's
    // programs' draws, and a program's first draw as they are. What it
    // builds goes to its shader cache, where the screen's program finds it
    // on its own first draw in that state rather than building it.
    const auto program = RefPtr<GLProgram>::adopt(new GLProgram());
    if (!GLProgramCache::buildBuiltin(variant.programKey, *program)) return;
    GLStateCache::useProgram(program->getProgram());
    GLStateCache::blendFunc(variant.blend.src, variant.blend.dst);
    if (variant.stackedShades) blendAsStackedShades(0.5f);
    GLStateCache::bindTexture2D(textureFor(_textures, variant));
    const GLint filter = variant.nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (variant.vertices == Vertices::QUADS) {
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
        pointAttributesAtQuad();
    } else {
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                          GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        pointAttributesAtCorners();
    }
    if (variant.intoTexture) {
        const TextureTarget::Pass pass(_target, 1, 1);
        if (pass) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Back to the blend the state cache holds.
    if (variant.stackedShades) glBlendFunc(variant.blend.src, variant.blend.dst);
}

bool ShaderWarmup::step(double budgetSeconds) {
    if (done()) return true;
    if (!_created) createObjects();
    const std::size_t limit = variants().size();
    const auto start = std::chrono::steady_clock::now();
    const auto& list = variants();
    do {
        drawVariant(list[_next]);
        ++_next;
    } while (_next < limit &&
             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budgetSeconds);
    if (_next == limit) Backdrop::warmCopy();
    // The draws are queued; finishing them here keeps the driver's build
    // inside this step rather than in the next frame's draw.
    glFinish();
    return done();
}

void ShaderWarmup::runAll() {
    while (!step(1.0e9)) {}
}

}  // namespace engine

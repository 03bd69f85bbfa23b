#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/GL.h"
#include "engine/render/Quad.h"
#include "engine/render/QuadCommand.h"
#include "engine/sprites/ParticleSystem.h"

namespace engine {

class Renderer;

// Draws each particle as a textured, coloured, rotated square. One quad per
// particle slot lives in a client-side array mirrored in a GL vertex
// buffer; the live ones go to the renderer through one quad command, where
// they batch with other quads of the same material.
class ParticleSystemQuad : public ParticleSystem {
public:
    // 150 particles; null on failure.
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ParticleSystemQuad();
    ~ParticleSystemQuad() override;

    // "<ParticleSystemQuad | Tag = %d, Total Particles = %d>".
    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;
    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override;
    void postStep() override;
    // Above the allocation it reallocates everything; a failed enlargement
    // keeps the old capacity. Either way the system restarts.
    void setTotalParticles(int totalParticles) override;
    // A null texture is refused with a log line; the system keeps its own.
    // A new texture or rect is drawn whole again (see setDrawnPart).
    void setTexture(Texture2D* texture) override;
    bool initWithTotalParticles(int numberOfParticles) override;

    // rect in points.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void initTexCoordsWithRect(const Rect& pointRect);
    void initTexCoordsWithTexture();

    // The part of the texture rect, in fractions of its width and height
    // from its top-left corner, outside which every texel samples as
    // transparent black (with the filter's reach counted). Each particle's
    // quad then covers only that part of its square, sampling the same
    // texels at the same places: under a blend that leaves the target as it
    // was where the source is clear, the pixels stay as they were (a level
    // apart here and there, where coordinates interpolated from other
    // corners round the other way) and the rasteriser fills less. Other
    // blends draw the whole square.
    void setDrawnPart(const Rect& part);
    const Rect& getDrawnPart() const { return _drawnPart; }

    bool allocateMemory();
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();

    const Quad* getQuads() const { return _quads; }
    const GLushort* getIndices() const { return _indices; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }

    // The most quads whose 16-bit indices stay in range.
    static constexpr int MAX_PARTICLES = 65536 / 4;

protected:
    void deleteBuffers();
    void setupBuffers();

    Quad* _quads = nullptr;        // owned, _totalParticles entries at allocation
    GLushort* _indices = nullptr;  // owned, 6 per quad
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    QuadCommand _quadCommand;
    // A particle's texture coordinates, whole or of the drawn part.
    struct TexCoordBox {
        float left = 0, upper = 0, right = 0, lower = 0;
    };
    Rect _drawnPart{0, 0, 1, 1};
    Rect _texRect;  // in points, as initTexCoordsWithRect was last given it
    TexCoordBox _wholeTexCoords;
    TexCoordBox _partTexCoords;
};

// The smoke preset: 200 particles rising slowly from the middle of the
// bottom edge of the window, drawn with a soft round dot made in code.
class ParticleSmoke : public ParticleSystemQuad {
public:
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

    // The cache key of the built-in dot.
    static const char* const DEFAULT_TEXTURE_KEY;
    // The built-in dot from the texture cache, made on first use; null when
    // it cannot be made.
    static Texture2D* getDefaultTexture();
    // The dot's 32 x 32 RGBA pixels, rows from the top, alpha premultiplied
    // (so each colour byte equals its alpha).
    static void makeDefaultImagePixels(unsigned char* rgba);
    // The part of the dot that any sample can find not clear: texels 1 to 29
    // each way hold the disc, and linear filtering reaches half a texel
    // further on each side.
    static Rect defaultTextureDrawnPart();
};

}  // namespace engine

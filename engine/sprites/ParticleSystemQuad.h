#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/GL.h"
#include "engine/render/Quad.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/TextureTarget.h"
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

    // The resolution the particles are drawn at, a fraction of the
    // window's on each side: 1 (the default) draws each particle onto the
    // window. Below 1 the live particles are drawn, as the frame is
    // visited, into a texture of that resolution over their bounds on the
    // window, and the frame lays the texture over those bounds in one
    // filtered quad: the frame's queue holds an ordinary quad, and the
    // rasteriser fills and samples a fraction of the pixels. For particles
    // whose texture is magnified well beyond the fraction's reciprocal the
    // picture is the same within a few levels. Only under blends where one
    // equals the other ("over" of premultiplied colours, and additive
    // ones); under others, or a custom projection, the particles are drawn
    // onto the window. Values outside (0, 1] are taken as 1.
    void setDrawnAtScale(float scale);
    float getDrawnAtScale() const { return _drawnAtScale; }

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
    // Draws the live particles into the target when they or their place
    // changed and queues the quad that shows it; false when they must be
    // drawn onto the window instead.
    bool drawThroughTarget(Renderer* renderer, const Mat4& transform);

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

    float _drawnAtScale = 1.0f;
    TextureTarget _target;
    Quad _targetQuad{};  // the target laid over the particles' bounds, in world space
    // The particles' quads in world space, as last drawn into the target,
    // and what else that drawing read: drawn again only when one differs.
    std::vector<Quad> _worldQuads;
    std::vector<Quad> _worldScratch;  // this visit's quads, before they are compared
    struct TargetInputs {
        Rect box;
        int width = 0;
        int height = 0;
        BlendFactors blend = BlendFactors::DISABLED;
        GLuint texture = 0;
        std::uint64_t textureGeneration = 0;
        const void* programState = nullptr;
        bool operator==(const TargetInputs&) const = default;
    };
    TargetInputs _targetInputs;
    bool _targetDrawn = false;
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

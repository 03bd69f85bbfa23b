#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Types.h"
#include "engine/render/GL.h"
#include "engine/render/TextureTarget.h"

namespace engine {

// Makes the GL driver build the shader variants the renderer's draws need
// before the game first draws with them. A driver builds a variant of a
// program for each blend state and texture format it is drawn with, on that
// first draw, and with its shader cache empty that takes tens of
// milliseconds: a fade or a scene's first frame would stall on it. Here each
// variant gets one draw of a single pixel at the framebuffer's lower-left
// corner, in the quad layout the renderer uses, with a program of its own
// built from the same sources; the driver keeps what it builds in its
// shader cache, where the screen's programs find it on their first draw
// in that state. The frame that follows clears the pixel.
//
// The work can be spread over frames (step() with a time budget) so that a
// screen that shows nothing new, such as the splash, absorbs it, or done
// at once (runAll()) where no frame is shown. Needs the GL context
// current; main thread only.
class ShaderWarmup {
public:
    // Where a draw's vertices come from. The driver builds the vertex stage
    // for the exact layout of the attributes, so each is warmed as drawn.
    enum class Vertices {
        // The renderer's quads: position, byte colour and texture
        // coordinates interleaved in a buffer object.
        QUADS,
        // A colour layer's corners: positions and float colours in arrays
        // of client memory, one after the other.
        COLOR_ARRAYS,
    };

    struct Variant {
        const char* programKey;
        BlendFactors blend;
        // The format of the texture it samples: GL_RGBA, GL_RGB (pictures
        // without alpha) or GL_ALPHA (the labels' glyphs). The driver's
        // variant depends on it.
        GLenum textureFormat;
        // The texture's sides: the driver builds apart for a width or a
        // height that is not a power of two, as most pictures' are.
        GLsizei textureWidth = 1;
        GLsizei textureHeight = 1;
        Vertices vertices = Vertices::QUADS;
        // Drawn with the blend of two stacked shades drawn as one (the
        // blend constant weighs the colour): the driver builds apart for it.
        bool stackedShades = false;
        // Sampling the nearest texel, as the renderer does where a draw lays
        // texels one to a pixel: the driver builds apart for the filter.
        bool nearest = false;
        // Drawn into a texture rather than the window (particles drawn at
        // a fraction of the window's resolution): the driver builds apart
        // for the format of the colour it draws into.
        bool intoTexture = false;
    };

    // Every program the engine's nodes pick, with each blend mode it is
    // drawn in, each texture format it samples and the vertex layout it is
    // drawn from; first those a game's first scenes draw (a colour layer
    // fading, pictures of any size), so that a warm-up cut short has those.
    static const std::vector<Variant>& variants();

    ShaderWarmup() = default;
    // Deletes its buffer and textures: with the GL context current.
    ~ShaderWarmup();
    ShaderWarmup(const ShaderWarmup&) = delete;
    ShaderWarmup& operator=(const ShaderWarmup&) = delete;

    // Draws the next variants until budgetSeconds have passed, at least
    // one; true once every variant has been drawn.
    bool step(double budgetSeconds);
    // Draws every variant left.
    void runAll();
    bool done() const { return _next >= variants().size(); }
    std::size_t drawn() const { return _next; }

private:
    void createObjects();
    void drawVariant(const Variant& variant);

    std::size_t _next = 0;
    bool _created = false;
    GLuint _buffer = 0;
    // One texture for each format and size the variants sample.
    std::vector<GLuint> _textures;
    TextureTarget _target;
};

}  // namespace engine

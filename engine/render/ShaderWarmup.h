#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Types.h"
#include "engine/render/GL.h"

namespace engine {

// Makes the GL driver build the shader variants the renderer's draws need
// before the game first draws with them. A driver builds a variant of a
// program for each blend state and texture format it is drawn with, on that
// first draw, and with its shader cache empty that takes tens of
// milliseconds: a fade or a scene's first frame would stall on it. Here each
// variant gets one draw of a single pixel at the framebuffer's lower-left
// corner, in the quad layout the renderer uses; the frame that follows
// clears it.
//
// The work can be spread over frames (step() with a time budget) so that a
// screen that shows nothing yet, such as the splash, absorbs it. Needs the
// GL context current; main thread only.
class ShaderWarmup {
public:
    struct Variant {
        const char* programKey;
        BlendFactors blend;
        // The format of the texture it samples: GL_RGBA, GL_RGB (pictures
        // without alpha) or GL_ALPHA (the labels' glyphs). The driver's
        // variant depends on it.
        GLenum textureFormat;
    };

    // Every program the engine's nodes pick, with each blend mode it is
    // drawn in and each texture format it samples.
    static const std::vector<Variant>& variants();

    ShaderWarmup() = default;
    ~ShaderWarmup();
    ShaderWarmup(const ShaderWarmup&) = delete;
    ShaderWarmup& operator=(const ShaderWarmup&) = delete;

    // Draws the next variants until budgetSeconds have passed, at least one;
    // true once every variant has been drawn.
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
    GLuint _rgbaTexture = 0;
    GLuint _rgbTexture = 0;
    GLuint _alphaTexture = 0;
};

}  // namespace engine

#pragma once

#include <cstdint>

#include "engine/render/GL.h"

// Remembers the GL state the engine sets most often (current program, blend
// factors, the texture on each unit, the enabled vertex attribute arrays and
// the bound vertex array object) and skips calls that would change nothing.
// Every change of that state goes through here; code that changes it behind
// the cache's back must call invalidate() afterwards. Main thread only.
namespace engine::GLStateCache {

// Texture units 0 to MAX_TEXTURE_UNITS - 1 are tracked.
inline constexpr int MAX_TEXTURE_UNITS = 16;
// Vertex attribute arrays 0 to MAX_ATTRIBUTES - 1 are tracked.
inline constexpr int MAX_ATTRIBUTES = 16;

// Bits of enableVertexAttribs' flags for the standard attribute indices.
enum : std::uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 3,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Forgets everything it knows (the active texture unit excepted) and resets
// the director's matrix stacks, so that the next change of each kind
// reaches GL.
void invalidate();

void useProgram(GLuint program);
// Forgets the program when it is the current one, then deletes it.
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on.
void blendFunc(GLenum sfactor, GLenum dfactor);

// Binds on unit 0.
void bindTexture2D(GLuint texture);
// Units outside 0-15 are refused with a log line.
void bindTexture2DN(GLuint textureUnit, GLuint texture);
// Forgets the texture on every unit that holds it, then deletes it.
void deleteTexture(GLuint texture);

// Does nothing when the configuration reports no vertex array objects.
void bindVAO(GLuint vao);

// Unbinds any vertex array object, then enables the attribute arrays whose
// bits are set and disables the others (indices 0-15).
void enableVertexAttribs(std::uint32_t flags);

// The depth buffer keeps its last clear until a draw with the depth test on
// writes it. Draws that turn the test on call markDepthWritten(); the
// director asks takeDepthWritten() (which forgets the mark) whether a frame
// must clear depth and stencil or the colour alone will do. Starts marked,
// as invalidate() leaves it: nothing is known of a fresh surface's buffers.
void markDepthWritten();
bool takeDepthWritten();

// Nothing depends on the projection here; the director calls it after
// setting one.
void setProjectionMatrixDirty();

}  // namespace engine::GLStateCache

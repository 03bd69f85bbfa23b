/*
 * Compares a requested GL setting with a record of the last one sent and calls GL when the two
 * differ. The functions share that record, g_state, and update it together with the GL call, so it
 * stays true as long as nothing else changes the same settings. The two delete functions also
 * strike the deleted name from the record, and enableVertexAttribs() goes through bindVAO() before
 * it touches the arrays.
 */
#include "engine/render/GLStateCache.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/render/GLExtensions.h"
#include "engine/scene/Director.h"

namespace engine::GLStateCache {

namespace {

// What GL was last told. -1 means unknown, so the next call goes through.
struct State {
    GLint program = -1;
    GLint blendSource = -1;
    GLint blendDestination = -1;
    GLint activeTexture = -1;
    // One initialiser per unit: an element without one would start at 0, which reads as "texture 0
    // is bound" and not as unknown.
    GLint boundTextures[MAX_TEXTURE_UNITS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::uint32_t enabledAttributes = 0;
    GLuint vao = 0;
    bool depthWritten = true;
};

State g_state;

// The pair (GL_ONE, GL_ZERO) writes the source colour unchanged, so blending can be off. GL keeps
// its older factors in that case; the next different pair replaces them.
void setBlending(GLenum sfactor, GLenum dfactor) {
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

}  // namespace

void invalidate() {
    // Only a director that exists has stacks to reset; asking for one here
    // would create it.
    if (Director* director = Director::peekInstance()) director->resetMatrixStack();

    g_state.program = -1;
    g_state.blendSource = -1;
    g_state.blendDestination = -1;
    for (GLint& texture : g_state.boundTextures) texture = -1;
    g_state.enabledAttributes = 0;
    g_state.vao = 0;
    g_state.depthWritten = true;
}

void markDepthWritten() { g_state.depthWritten = true; }

bool takeDepthWritten() {
    const bool written = g_state.depthWritten;
    g_state.depthWritten = false;
    return written;
}

void useProgram(GLuint program) {
    if (static_cast<GLint>(program) == g_state.program) return;
    g_state.program = static_cast<GLint>(program);
    glUseProgram(program);
}

void deleteProgram(GLuint program) {
    if (static_cast<GLint>(program) == g_state.program) g_state.program = -1;
    glDeleteProgram(program);
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (static_cast<GLint>(sfactor) == g_state.blendSource && static_cast<GLint>(dfactor) == g_state.blendDestination)
        return;
    g_state.blendSource = static_cast<GLint>(sfactor);
    g_state.blendDestination = static_cast<GLint>(dfactor);
    setBlending(sfactor, dfactor);
}

void bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }

void bindTexture2DN(GLuint textureUnit, GLuint texture) {
    if (textureUnit >= static_cast<GLuint>(MAX_TEXTURE_UNITS)) {
        log("GLStateCache: texture unit %u is outside 0-%d; texture %u not bound", textureUnit, MAX_TEXTURE_UNITS - 1,
            texture);
        return;
    }
    if (g_state.boundTextures[textureUnit] == static_cast<GLint>(texture)) return;
    g_state.boundTextures[textureUnit] = static_cast<GLint>(texture);

    const GLint unit = static_cast<GLint>(GL_TEXTURE0 + textureUnit);
    // glBindTexture acts on the active unit, so the unit must be switched before the bind.
    if (g_state.activeTexture != unit) {
        g_state.activeTexture = unit;
        glActiveTexture(static_cast<GLenum>(unit));
    }
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture) {
    // GL may give a deleted name to the next new texture. If the record still held it, binding
    // that new texture would be skipped as already done. With texture 7 on units 0 and 3, both
    // entries become -1.
    for (GLint& bound : g_state.boundTextures) {
        if (bound == static_cast<GLint>(texture)) bound = -1;
    }
    glDeleteTextures(1, &texture);
}

void bindVAO(GLuint vao) {
    if (!Configuration::getInstance()->supportsShareableVAO()) return;
    if (g_state.vao == vao) return;
    g_state.vao = vao;
    glext::bindVertexArray(vao);
}

void enableVertexAttribs(std::uint32_t flags) {
    // Enable flags belong to the bound vertex array object. With another object still bound, the
    // calls below would change its flags, and the record kept here would not describe the default
    // ones.
    bindVAO(0);
    for (int i = 0; i < MAX_ATTRIBUTES; ++i) {
        const std::uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        // With arrays 0 and 1 enabled and flags of binary 101, index 0 is skipped, index 1 is
        // disabled and index 2 is enabled.
        if (wanted == ((g_state.enabledAttributes & bit) != 0)) continue;
        if (wanted) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        } else {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
    g_state.enabledAttributes = flags;
}

void setProjectionMatrixDirty() {}

}  // namespace engine::GLStateCache

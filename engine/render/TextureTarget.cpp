/*
 * Lends a texture and its framebuffer to drawing code for the length of a scope. Pass saves the GL
 * state, has prepare bind a target of the right size, and clears it; its destructor puts the state
 * back. Passes that overlap must end in the reverse order of their start, since each restores what
 * it found.
 */
#include "engine/render/TextureTarget.h"

#include "engine/core/Log.h"
#include "engine/render/GLStateCache.h"

namespace engine {

TextureTarget::~TextureTarget() { release(); }

// Zeroing the names and sizes makes a second call harmless and lets the next prepare start from
// nothing.
void TextureTarget::release() {
    if (_framebuffer != 0) glDeleteFramebuffers(1, &_framebuffer);
    if (_texture != 0) GLStateCache::deleteTexture(_texture);
    _framebuffer = 0;
    _texture = 0;
    _width = 0;
    _height = 0;
}

bool TextureTarget::prepare(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // A matching size is taken as proof of a complete framebuffer. The size is stored before the
    // completeness check below, so this holds only because Pass releases the target whenever
    // prepare fails.
    if (_texture != 0 && width == _width && height == _height) {
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        return true;
    }
    // Stays 0 if the query writes nothing, and then every size is refused.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > largest || height > largest) {
        log("TextureTarget: %d x %d texels are more than the %d a side GL allows", width, height, largest);
        return false;
    }
    // Filters and wrap modes belong to the texture object, so a change of size only needs a new
    // store.
    if (_texture == 0) {
        glGenTextures(1, &_texture);
        GLStateCache::bindTexture2D(_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        GLStateCache::bindTexture2D(_texture);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    _width = width;
    _height = height;
    if (_framebuffer == 0) {
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
    } else {
        // The attachment names the texture object, not its store, so it survives the resize above.
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("TextureTarget: a %d x %d colour texture cannot be drawn into (framebuffer status 0x%04x)", width, height,
            status);
        return false;
    }
    return true;
}

TextureTarget::Pass::Pass(TextureTarget& target, int width, int height) {
    // The state is read before prepare runs, because prepare binds the target's own framebuffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_framebuffer);
    glGetIntegerv(GL_VIEWPORT, _viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _clearColour);
    _scissor = glIsEnabled(GL_SCISSOR_TEST);
    _open = target.prepare(width, height);
    if (!_open) {
        // Nothing half made is kept: the next pass starts again.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_framebuffer));
        target.release();
        return;
    }
    // glClear obeys the scissor box, so with the test left on, parts of the target would keep old
    // texels.
    if (_scissor) glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

TextureTarget::Pass::~Pass() {
    // A pass that failed has already bound the old framebuffer back and never reached the
    // viewport, clear colour or scissor changes.
    if (!_open) return;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_framebuffer));
    glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    glClearColor(_clearColour[0], _clearColour[1], _clearColour[2], _clearColour[3]);
    if (_scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace engine

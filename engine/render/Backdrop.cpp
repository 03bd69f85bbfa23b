#include "engine/render/Backdrop.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/GLStateCache.h"

namespace engine {

Backdrop::~Backdrop() {
    if (_texture != 0) glDeleteTextures(1, &_texture);
}

void Backdrop::dropTexture() {
    _texture = 0;
    _width = 0;
    _height = 0;
    _digests.clear();
}

std::size_t Backdrop::heldFor(const FramePlace& place, const std::vector<CommandPrint>& commands) const {
    if (_digests.empty() || !(place == _place) || commands.size() < _digests.size()) return 0;
    for (std::size_t i = 0; i < _digests.size(); ++i) {
        if (commands[i].digest != _digests[i]) return 0;
    }
    return _digests.size();
}

bool Backdrop::capture(const FramePlace& place, const std::vector<CommandPrint>& commands, std::size_t count,
                       bool stackedShades) {
    _digests.clear();
    // A surface without alpha cannot be copied into a texture that has it.
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    const GLenum format = alphaBits > 0 ? GL_RGBA : GL_RGB;
    if (_texture == 0) glGenTextures(1, &_texture);
    GLStateCache::bindTexture2D(_texture);
    if (_width != place.surfaceWidth || _height != place.surfaceHeight || _format != format) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), place.surfaceWidth, place.surfaceHeight, 0, format,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        _width = place.surfaceWidth;
        _height = place.surfaceHeight;
        _format = format;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, _width, _height);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        log("Renderer: the surface could not be copied to keep its bottom draws (GL error 0x%04x)", error);
        _width = 0;
        return false;
    }
    _place = place;
    _stackedShades = stackedShades;
    _digests.resize(count);
    std::transform(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(count), _digests.begin(),
                   [](const CommandPrint& print) { return print.digest; });
    return true;
}

}  // namespace engine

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
    _held = PixelBox{};
    _digests.clear();
}

namespace {
bool contains(const PixelBox& outer, const PixelBox& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// What a picture holding `held` holds once `added` is copied into it too:
// their union where that is a box (one inside the other, or two sharing a
// side's whole length), else the larger of the two. A box is what a frame's
// part is, and a frame's part that moves a little each frame (a figure
// bobbing, a line of text growing) grows the box it lies in.
PixelBox joined(const PixelBox& held, const PixelBox& added) {
    if (contains(held, added)) return held;
    if (contains(added, held)) return added;
    const int left = std::min(held.x, added.x);
    const int bottom = std::min(held.y, added.y);
    const int right = std::max(held.x + held.width, added.x + added.width);
    const int top = std::max(held.y + held.height, added.y + added.height);
    const bool sameColumn =
        held.x == added.x && held.width == added.width && bottom + held.height + added.height >= top;
    const bool sameRow = held.y == added.y && held.height == added.height && left + held.width + added.width >= right;
    if (sameColumn || sameRow) return PixelBox{left, bottom, right - left, top - bottom};
    const auto area = [](const PixelBox& box) { return static_cast<long>(box.width) * box.height; };
    return area(added) >= area(held) ? added : held;
}
// A surface without alpha cannot be copied into a texture that has it.
GLenum copyFormat() {
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    return alphaBits > 0 ? GL_RGBA : GL_RGB;
}
}  // namespace

void Backdrop::warmCopy() {
    const GLenum format = copyFormat();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLStateCache::bindTexture2D(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 1, 1, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
    GLStateCache::deleteTexture(texture);
}

std::size_t Backdrop::heldFor(const FramePlace& place, const std::vector<CommandPrint>& commands,
                              const PixelBox& drawn) const {
    if (_digests.empty() || !(place == _place) || commands.size() < _digests.size()) return 0;
    if (!contains(_held, drawn)) return 0;
    for (std::size_t i = 0; i < _digests.size(); ++i) {
        if (commands[i].digest != _digests[i]) return 0;
    }
    return _digests.size();
}

bool Backdrop::capture(const FramePlace& place, const std::vector<CommandPrint>& commands, std::size_t count,
                       bool stackedShades, const PixelBox& box) {
    const bool same =
        !_digests.empty() && place == _place && _digests.size() == count &&
        std::equal(_digests.begin(), _digests.end(), commands.begin(),
                   [](std::uint64_t digest, const CommandPrint& print) { return digest == print.digest; });
    _digests.clear();
    const GLenum format = copyFormat();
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
        _held = PixelBox{};
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, box.x, box.y, box.x, box.y, box.width, box.height);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        log("Renderer: the surface could not be copied to keep its bottom draws (GL error 0x%04x)", error);
        _width = 0;
        _held = PixelBox{};
        return false;
    }
    _held = same && _held.width > 0 ? joined(_held, box) : box;
    _place = place;
    // Two shades drawn as one in any part of it.
    _stackedShades = (same && _stackedShades) || stackedShades;
    _digests.resize(count);
    std::transform(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(count), _digests.begin(),
                   [](const CommandPrint& print) { return print.digest; });
    return true;
}

}  // namespace engine

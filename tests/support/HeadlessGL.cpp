/*
 * Opens an off-screen GL view for a test and reads what was drawn back as RGBA bytes. The reading
 * functions work on whatever context is current, so a HeadlessGL that answers ok() has to exist
 * first. Framebuffer reads are flipped to run from the top down, while texture reads keep GL's own
 * row order.
 */
#include "HeadlessGL.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

#include "GLCallLog.h"
#include "engine/platform/linux/GLView.h"

namespace testing_support {

HeadlessGL::HeadlessGL(int width, int height, engine::platform::HeadlessBacking backing)
    : _width(width), _height(height) {
    // Names the call log so that its GL forwarders, with their leak guard
    // for the driver's draws, are linked into every program that draws.
    testing_support::GLCallLog::stop();
    engine::platform::GLSurface* surface = engine::platform::openHeadlessSurface(width, height, backing);
    _view = engine::GLView::createWithEAGLView(surface);
    if (_view != nullptr) {
        // This reference keeps the view alive after the autorelease pool drops its own; the
        // destructor gives it back.
        _view->retain();
        _view->makeCurrent();
    }
}

HeadlessGL::~HeadlessGL() {
    if (_view == nullptr) return;
    // The view itself waits in the autorelease pool; its context must not.
    _view->end();
    _view->release();
}

std::uint32_t Pixels::at(int x, int y) const {
    // The pixel must lie inside the image, as nothing is checked here. With width 10, column 3 of
    // row 2 starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p =
        &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    // Each byte is widened to unsigned before the shift; as a promoted int, a red of 0x80 or more
    // would reach the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::vector<std::uint8_t> readTextureRows(unsigned int textureName, int width, int height) {
    std::vector<std::uint8_t> rows;
    if (width <= 0 || height <= 0) return rows;
    // Remembered so that the caller's framebuffer can be bound again at the end, also when the
    // attachment proves incomplete.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        rows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return rows;
}

Pixels readPixels(int x, int y, int width, int height) {
    Pixels pixels;
    if (width <= 0 || height <= 0) return pixels;
    pixels.width = width;
    pixels.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    // Rows are packed without gaps; an alignment of 8 would pad rows of odd width beyond the
    // buffer's size. The setting stays in force after the return.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    pixels.rgba.resize(bottomUp.size());
    // GL delivers the bottom row first. For a height of 3, rows 0, 1 and 2 are taken from rows 2,
    // 1 and 0.
    for (int row = 0; row < height; ++row) {
        std::memcpy(&pixels.rgba[static_cast<std::size_t>(row) * rowBytes],
                    &bottomUp[static_cast<std::size_t>(height - 1 - row) * rowBytes], rowBytes);
    }
    return pixels;
}

bool writeRawImage(const std::string& path, const Pixels& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", pixels.width,
                 pixels.height);
    const bool written = std::fwrite(pixels.rgba.data(), 1, pixels.rgba.size(), file) == pixels.rgba.size();
    // Closing comes first in the test so that it happens even after a short write, and its result
    // counts because buffered bytes may fail only when flushed.
    return std::fclose(file) == 0 && written;
}

}  // namespace testing_support

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/linux/GLSurface.h"

namespace engine {
class GLView;
}

namespace testing_support {

// An off-screen GL view of a given size whose context is current for the
// life of the helper. Check ok() before drawing.
class HeadlessGL {
public:
    HeadlessGL(int width, int height,
               engine::platform::HeadlessBacking backing = engine::platform::HeadlessBacking::AUTOMATIC);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool ok() const { return _view != nullptr; }
    engine::GLView* view() const { return _view; }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    engine::GLView* _view = nullptr;  // retained
    int _width;
    int _height;
};

// RGBA pixels, rows from the top down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at column x, row y counted from the top, as 0xRRGGBBAA.
    std::uint32_t at(int x, int y) const;
};

// Reads a rectangle of the current framebuffer; x and y are GL window
// coordinates of its lower-left corner, as glReadPixels takes them.
Pixels readPixels(int x, int y, int width, int height);

// A texture's store as RGBA bytes, its rows in the order they were
// uploaded (the first row first), read through a framebuffer it is attached
// to on the current context; the framebuffer bound before stays bound.
// Empty when the texture cannot be attached.
std::vector<std::uint8_t> readTextureRows(unsigned int textureName, int width, int height);

// Writes the pixels as a binary PAM file (a short text header, then the raw
// RGBA rows), which common image tools open. False when the file cannot be
// written.
bool writeRawImage(const std::string& path, const Pixels& pixels);

}  // namespace testing_support

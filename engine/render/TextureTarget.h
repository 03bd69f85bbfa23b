#pragma once

#include "engine/render/GL.h"

namespace engine {

// A colour texture that draws can go into, through a framebuffer of its
// own: premultiplied, filtered linearly, clamped at its edges. Drawing into
// it goes through a Pass, which puts back what it changed however the
// drawing ends. Main thread only; the GL objects belong to the context that
// was current when the first pass made them.
class TextureTarget {
public:
    TextureTarget() = default;
    ~TextureTarget();
    TextureTarget(const TextureTarget&) = delete;
    TextureTarget& operator=(const TextureTarget&) = delete;

    // While a pass lives, draws go into the target, which it made
    // width x height texels (keeping the store when it already was) and
    // cleared to transparent black, with the viewport on the whole of it
    // and no scissor. Its end binds back the framebuffer that was bound
    // (a surface's own, not necessarily 0), the viewport, the scissor and
    // the clear colour. A pass whose target could not be made draws
    // nowhere: ask it first.
    class Pass {
    public:
        Pass(TextureTarget& target, int width, int height);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return _open; }

    private:
        bool _open = false;
        GLint _framebuffer = 0;
        GLint _viewport[4] = {0, 0, 0, 0};
        GLfloat _clearColour[4] = {0, 0, 0, 0};
        GLboolean _scissor = GL_FALSE;
    };

    // 0 until a pass made it.
    GLuint getTexture() const { return _texture; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

private:
    bool prepare(int width, int height);
    void release();

    GLuint _texture = 0;
    GLuint _framebuffer = 0;
    int _width = 0;
    int _height = 0;
};

}  // namespace engine

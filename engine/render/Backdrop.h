#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/PixelBox.h"
#include "engine/render/Damage.h"
#include "engine/render/GL.h"

namespace engine {

// Where a frame lies: the digest of what the whole frame is drawn through
// (the surface, its size, the projection), the surface's size, and the
// window's pixels on it, whole pixels only.
struct FramePlace {
    std::uint64_t frame = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    PixelBox window;
    bool operator==(const FramePlace&) const = default;
};

// The picture of a frame's bottom draws, copied from the surface when they
// stayed the same from the frame before while something above them changed
// (a shade fading over a room, a talk over a shaded room, a sign swinging
// over one), for the frames after to draw back in their place: one opaque
// layer where those draws filled several. The copy is drawn back texel for
// pixel, so a frame that draws it is the frame with every draw; the
// kept-frame check draws it so and compares.
//
// A frame drawn in part holds those draws' pixels only in its part: the
// picture knows the box of surface pixels it holds, copies of the same
// draws in later parts add to it, and it stands in for them only in a
// frame that draws within that box.
class Backdrop {
public:
    Backdrop() = default;
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // How many of the frame's first commands the picture stands for: all it
    // was copied after, when they are this frame's first, the frame lies
    // where that one did and the picture holds every pixel of `drawn` (the
    // surface pixels the frame draws); 0 when it stands for none of them.
    std::size_t heldFor(const FramePlace& place, const std::vector<CommandPrint>& commands,
                        const PixelBox& drawn) const;
    // Copies `box` of the surface, as the bound framebuffer holds it, as the
    // picture of the first `count` commands there: added to what the
    // picture holds when it stands for the same draws where the frame
    // lies, else in place of it. False, keeping nothing, when GL refused
    // the copy.
    // stackedShades: whether two shades among them were drawn as one.
    bool capture(const FramePlace& place, const std::vector<CommandPrint>& commands, std::size_t count,
                 bool stackedShades, const PixelBox& box);
    // The surface pixels the picture holds.
    const PixelBox& held() const { return _held; }
    // Copies a pixel of the surface as a picture would be: from a window
    // system's buffer the driver copies with a draw of its own, built on
    // its first copy (tens of milliseconds), which a warm-up pays instead
    // of a frame.
    static void warmCopy();
    // Whether the picture holds two shades drawn as one: two levels of
    // rounding from the same draws drawn apart.
    bool holdsStackedShades() const { return _stackedShades; }
    GLuint texture() const { return _texture; }
    // The picture stands for nothing from now on (its texture stays for
    // the next copy).
    void forget() { _digests.clear(); }
    // The context the texture lived in is gone: its name is no longer ours.
    void dropTexture();

private:
    GLuint _texture = 0;
    GLenum _format = GL_NONE;
    int _width = 0;
    int _height = 0;
    FramePlace _place;
    PixelBox _held;
    std::vector<std::uint64_t> _digests;
    bool _stackedShades = false;
};

}  // namespace engine

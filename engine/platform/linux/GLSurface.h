#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EventKeyboard.h"
#include "engine/core/Ref.h"
#include "engine/render/GLProcAddress.h"

namespace engine::platform {

// The platform identity of the mouse when it stands in for a finger.
constexpr std::intptr_t kMousePointerId = -1;

// What the window shell (or an input script) reports between frames, already
// free of the window system's own types.
struct SurfaceEvent {
    enum class Type {
        QUIT,            // the program must end: the window is gone, or the system asks
        CLOSE,           // the user asked to close the window: the application may ask first
        FOCUS_LOST,      // the window went to the background
        FOCUS_GAINED,    // the window came back to the foreground
        POINTER_DOWN,    // a finger (or the mouse button) went down: pointer, x, y
        POINTER_MOVE,    // it moved while down
        POINTER_UP,      // it came up
        POINTER_CANCEL,  // the system took it away
        KEY_DOWN,        // key
        KEY_UP,          // key
        TEXT,            // typed text, UTF-8: text
        STICK,           // a controller's stick, each axis in [-1, 1]: x, y
        TILT,            // a whole accelerometer sample in g: x, y, z
        EXPOSED,         // the window's pixels were lost or resized: the picture must be drawn again
        SIGNAL,          // a signal the program sends itself (input scripts only): its number in pointer
    };
    Type type;
    // Pointers: the platform's identity of the finger, and its position in
    // surface pixels with the origin at the top left.
    std::intptr_t pointer = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    EventKeyboard::KeyCode key = EventKeyboard::KeyCode::KEY_NONE;
    std::string text{};
};

// A rectangle of surface pixels, origin at the bottom left as GL has it.
struct SurfaceBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A drawing surface with its own OpenGL ES 2 context: a window on screen or
// an off-screen buffer. The GL view holds one reference to it and sees only
// this interface; the window system stays behind it.
class GLSurface : public Ref {
public:
    // Makes this surface's context current on the calling thread.
    virtual bool makeCurrent() = 0;
    // Shows what was drawn since the last call, all of which lies within
    // `changed` (the whole surface when that is not known): a surface that
    // can show a rectangle of its picture shows only that one, the others
    // present whole. One entry point, so that a surface standing in front
    // of another cannot see only some of the presents.
    virtual void present(const SurfaceBox& changed) = 0;
    // What the screen shows of the surface within the box, read from
    // outside the GL (what the window system holds for the window): the
    // part it could read and its 8-bit RGBA pixels, rows from the bottom
    // up, alpha 255. False when nothing is shown or it cannot be read
    // (an off-screen buffer, a window unmapped, off the screen or partly
    // under another window). For the check that a present showed the
    // picture drawn.
    virtual bool readShown(const SurfaceBox& box, SurfaceBox* read, std::vector<std::uint8_t>* rgba) { return false; }

    virtual int getPixelWidth() const = 0;
    virtual int getPixelHeight() const = 0;
    // Pixels per window-system unit; 1 for off-screen buffers.
    virtual float getContentScaleFactor() const = 0;
    virtual bool isHeadless() const = 0;

    // The framebuffer that stands for the screen: 0 for a window or a
    // pbuffer; an off-screen buffer without a pbuffer draws into a
    // framebuffer object of its own, which code that binds render targets
    // must bind back instead of 0.
    virtual unsigned getFramebuffer() const { return 0; }

    // A software rasteriser's cost is the pixels it fills, and off screen
    // most frames are never read. An off-screen surface can be told to fill
    // only a small corner of each frame: the view, its resolution policy,
    // touches and every GL call stay those of the full size, but ordinary
    // frames cost next to nothing to fill. A frame to be read must then be
    // drawn again with the whole frame filled (Director::redrawScene). Binds
    // the framebuffer that now stands for the screen; false (and no change)
    // where the surface cannot (a window always fills whole frames).
    virtual bool setFillsWholeFrame(bool whole) { return whole; }
    virtual bool fillsWholeFrame() const { return true; }

    // Whether the buffer the next frame is drawn into still holds the
    // picture last presented, so that a frame may draw only what changed.
    // An off-screen buffer does; so does a window that is never swapped
    // (presented by copying rectangles of its back buffer), or whose
    // surface reports a back buffer of age 1.
    virtual bool keepsLastPicture() { return false; }

    // Platform text entry (the on-screen keyboard's counterpart).
    virtual void setTextInputActive(bool active) { _textInputActive = active; }
    bool isTextInputActive() const { return _textInputActive; }

    // Appends the events that arrived since the last call.
    virtual void pollEvents(std::vector<SurfaceEvent>& out) {}
    // Waits up to `seconds` for an event of the window system (or for
    // wakeSurfaceWait) and answers whether the wait can end early; the
    // events stay for pollEvents. An off-screen buffer has none: false at
    // once, and the caller waits its own way.
    virtual bool waitForEvents(double seconds) { return false; }

protected:
    GLSurface() = default;

private:
    bool _textInputActive = false;
};

// How an off-screen surface backs its default framebuffer.
enum class HeadlessBacking {
    AUTOMATIC,           // a pbuffer when the configuration has one, else a framebuffer object
    FRAMEBUFFER_OBJECT,  // always a surfaceless context with a framebuffer object
};

// The factories below return a surface with one reference that belongs to
// the caller (not autoreleased), or null with a log line on failure. Both
// leave the new context current.

// The smallest window the game is shown in, in window-system units: half
// the design canvas each way. Smaller, its text and buttons could not be
// read or hit. A window is neither opened nor resized smaller.
constexpr int kSmallestWindowWidth = 320;
constexpr int kSmallestWindowHeight = 568;

// A window with an RGBA8 colour buffer, 24-bit depth, 8-bit stencil and no
// vertical sync, which the user may resize down to the smallest window. The
// size is in window-system units; null (logged) below the smallest.
GLSurface* openWindowSurface(const std::string& title, int width, int height);

// An off-screen buffer of the same formats, width x height pixels.
GLSurface* openHeadlessSurface(int width, int height, HeadlessBacking backing = HeadlessBacking::AUTOMATIC);

// Any thread: ends a window's waitForEvents now.
void wakeSurfaceWait();

// True when a window can be opened: a display is named in the environment
// and the window system accepts a connection. The connection is kept for
// the next window to use rather than closed and opened again.
bool isDisplayAvailable();

}  // namespace engine::platform

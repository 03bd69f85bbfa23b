#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Data.h"
#include "engine/core/Geometry.h"
#include "engine/core/TextAlignment.h"
#include "engine/core/Types.h"

namespace engine {

// How a system-font text is to be drawn: the label fills it, the texture
// code scales it to pixels and the device draws from it.
struct FontDefinition {
    struct Shadow {
        bool enabled = false;
        Size offset;
        float blur = 0;
        float opacity = 0;
    };
    struct Stroke {
        bool enabled = false;
        Color3B color{0, 0, 0};
        float size = 0;
    };

    // A file name or path (only its base name counts), or a font family.
    std::string fontName;
    int fontSize = 0;
    TextHAlignment hAlignment = TextHAlignment::CENTER;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    // 0 on an axis leaves it unconstrained.
    Size dimensions;
    Color3B fillColor{255, 255, 255};
    Shadow shadow;
    Stroke stroke;
};

// Static queries of the device the game runs on, and the services it
// lends the engine. Declared here so that no layer above the platform names
// it; each platform defines these functions.
class Device {
public:
    Device() = delete;

    // Where text sits in its bitmap: the low nibble is horizontal (1 left,
    // 2 right, 3 centre), the high nibble vertical (1 top, 2 bottom,
    // 3 centre).
    enum class TextAlign : std::uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Screen density in dots per inch, worked out on the first call from
    // the device family and the screen scale (see platform/linux/Settings.h).
    static int getDPI();

    // Start or stop the accelerometer samples, and set their spacing in seconds.
    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float interval);

    // Gives the memory the program has freed back to the system. The C
    // allocator keeps freed blocks for reuse, so without this the resident
    // size only ever grows to the largest scene's; a caller that has just
    // let a scene go calls it. Finding the freed blocks is quick (under a
    // millisecond); giving their pages back is what costs, in proportion to
    // how much goes: several milliseconds a MB on a busy virtual machine,
    // so tens of milliseconds after a scene. Every thread's heap goes
    // through it in turn, each under its own lock, so run on another thread
    // it still holds up the main thread's allocations while the main heap's
    // share goes back. Not for every frame. Any thread.
    static void releaseFreedMemory();

    // From now on, every block of at least largeBlockBytes comes straight
    // from the system and goes straight back when freed. Pictures are such
    // blocks (decoded pixels on the texture loader's thread, the GL driver's
    // texture storage). Left to itself, the allocator keeps them in free
    // lists that only releaseFreedMemory empties, and once one is freed it
    // raises its threshold so that later ones are kept too: a scene's
    // pictures freed mid-scene, or on the loader's thread, then held the
    // resident size up until the next loading trip. Costs a system call and
    // fresh pages per picture; smaller blocks, such as a frame's working
    // memory, are kept for reuse as before. Process-wide; call once, early,
    // from the main thread.
    static constexpr std::size_t kLargeBlockBytes = 256 * 1024;
    static void returnLargeBlocksAtOnce(std::size_t largeBlockBytes = kLargeBlockBytes);

    // Whether the threads that work beside the frames (the texture loader,
    // music decoding, text drawn ahead, the save syncer, the resource check)
    // run behind the main thread. Where frames keep to a clock, a worker that
    // the system puts on the main thread's core would otherwise take turns
    // with it, and a frame drawn while a picture decodes beside it took twice
    // its own time; behind, such a worker gets a small share of that core
    // and the rest of every idle one. Off where each frame waits for the
    // workers (game time, unpaced), which then run at full speed. Applies to
    // workers that start after the call; the default is off.
    static void setWorkersBehindFrames(bool behind);
    // Called by each such thread as it starts: gives the thread its name
    // (at most 15 characters, as the system's tools show it) and its place
    // as set above.
    static void startWorkerThread(const char* name);

    // Draws UTF-8 text with the system's fonts into premultiplied RGBA
    // pixels, the top row first: wrapped at word boundaries to the
    // definition's width, aligned as asked, stroked when the definition
    // says so. On success the data holds width × height × 4 bytes and the
    // three outputs are set; on failure the data is empty and the outputs
    // are untouched. Any thread: drawings take turns, one at a time.
    static Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& width,
                                      int& height, bool& hasPremultipliedAlpha);
};

}  // namespace engine

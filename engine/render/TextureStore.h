#pragma once

#include <cstddef>
#include <functional>

#include "engine/render/Image.h"

namespace engine {

// A texture object made whole on a context that shares objects with the
// screen's, off the main thread: its store holds every texel and the driver
// has finished with it, so the screen may sample it as soon as it binds the
// name. With it goes what a Texture2D needs to wrap the name without
// touching the store (Texture2D::initWithStore), worked out as uploading the
// image on the main thread would.
struct TextureStore {
    unsigned name = 0;
    PixelFormat pixelFormat = PixelFormat::NONE;
    int pixelsWide = 0;
    int pixelsHigh = 0;
    bool premultipliedAlpha = false;
    bool opaque = false;
    bool clear = false;
    bool storedAsOneTexel = false;
};

// How a store's GL calls run. The driver holds a lock that every context
// sharing objects with this one also takes (the screen's draws wait on it)
// for as long as one call that makes or fills a store lasts, so a large
// picture goes in as an empty store and then in bands of about bandBytes
// (whole rows, at least one); zero bandBytes fills the store in one call.
// The GL calls go in runs, one for each band (the store's making goes with
// the first, the finish with the last), each between beginCalls and
// endCalls when set: the caller keeps them apart from other contexts' work
// there (FrameGate::beginTurn), and the screen's context can have the
// driver between two bands. The empty store's pages are touched before the
// driver takes its lock (Device::TouchedBlock), as making them in its
// allocation is what held the lock longest.
struct StoreBands {
    static constexpr std::size_t kBandBytes = 1024 * 1024;
    std::size_t bandBytes = kBandBytes;
    std::function<void()> beginCalls;
    std::function<void()> endCalls;
};

// Makes the store for an image on the calling thread's current context,
// with plain GL calls (the main thread's state caches are not this
// thread's), in format (AUTO or NONE: the image's own), with the filters
// and wrap a new texture starts with, and waits until the driver has
// finished with it. Only uncompressed single-level images are taken:
// anything else, an image larger than maxTextureSize (when above zero) or a
// failed upload answers false and leaves no GL object, and the caller
// uploads the image the main thread's way.
bool makeTextureStore(const Image& image, PixelFormat format, int maxTextureSize, TextureStore& out,
                      const StoreBands& bands = {});

// Deletes a store no texture took over, on the calling thread's current
// context; only for a name that the main thread's context never bound.
void deleteTextureStore(TextureStore& store);

}  // namespace engine

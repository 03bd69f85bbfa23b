#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/RefPtr.h"
#include "engine/render/Image.h"

namespace engine {

// A finished texture object and what a Texture2D needs to wrap it without
// touching its store (Texture2D::initWithStore), worked out as uploading
// the image in one piece would.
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

// A picture's texture made in steps on the main thread, from pixels made
// ready on any thread. A large picture's store costs more than a frame can
// spare when made and filled in one call (the driver clears a new store's
// memory, then copies every texel), so it goes up as an empty store in a
// step of its own, then in bands of whole rows, a step each; a caller
// spends a frame's budget on steps and goes on in the next frame.
class TextureUpload {
public:
    static constexpr std::size_t kBandBytes = 1024 * 1024;

    // Any thread: the image's pixels converted to format (AUTO or NONE: the
    // image's own), and whether they are opaque or clear, worked out here
    // rather than on the main thread. Null for what only
    // Texture2D::initWithImage takes (compressed blocks, several levels,
    // the PVR files' own alpha setting, no pixels).
    static std::unique_ptr<TextureUpload> prepare(Image* image, PixelFormat format);
    // Deletes a store left half made.
    ~TextureUpload();
    TextureUpload(const TextureUpload&) = delete;
    TextureUpload& operator=(const TextureUpload&) = delete;

    // Rows go up in bands of about this many bytes (whole rows, at least
    // one); zero: the whole store in one step.
    void setBandBytes(std::size_t bytes) { _bandBytes = bytes; }
    // Main thread, GL context current: the next step. True once the store
    // is whole, or the upload has failed (a picture larger than the driver
    // takes, a GL error).
    bool step();
    bool failed() const { return _failed; }
    // The whole store, handed over; a name of zero when it failed.
    TextureStore take();
    // The bytes of pixels it still holds: the image's and the converted
    // copy's until the store is whole (or the upload failed), then none,
    // since the driver has its own copy from then on.
    std::size_t heldBytes() const;

private:
    TextureUpload() = default;
    bool fail();
    void letPixelsGo();

    RefPtr<Image> _image;
    // The converted pixels when they are a copy (malloc'd), else null and
    // the image's own are uploaded.
    unsigned char* _converted = nullptr;
    std::size_t _convertedBytes = 0;
    const unsigned char* _texels = nullptr;
    TextureStore _store;
    std::size_t _bandBytes = kBandBytes;
    int _rowsDone = -1;  // -1: no store made yet
    bool _failed = false;
};

}  // namespace engine

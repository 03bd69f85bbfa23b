#pragma once

// Helpers shared by the image decoders. Not for use outside engine/render.

#include <cstdint>
#include <cstring>

#include "engine/render/Image.h"

namespace engine::image_detail {

// What the decoders need from the texture's pixel-format table.
struct FormatEntry {
    int bitsPerPixel;
    bool compressed;
};

// The table's entry for a format, or null when the table lacks it (NONE,
// AUTO and the ETC, S3TC and ATC codes).
const FormatEntry* textureFormatEntry(PixelFormat format);

// Every decoded buffer's length must fit the image's signed 32-bit length.
// Fuzzing builds use a smaller ceiling so that crafted headers cannot make
// each run allocate gigabytes.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::int64_t kMaxDataLength = std::int64_t{8} << 20;
#else
constexpr std::int64_t kMaxDataLength = INT32_MAX;
#endif

// The largest picture any decoder accepts, checked from the header before
// anything is allocated: sides of at most 16384 pixels (the largest texture
// GL implementations offer, so no larger image could be drawn) and at most
// 2^26 pixels in all (64 Mi pixels, 256 MiB as RGBA, such as 16384 × 4096 or
// 8192 × 8192). The game's images are a few screens of 640 × 1136 at most;
// a header claiming more is a broken or hostile file, which must not cost
// gigabytes and seconds before it is turned down.
constexpr std::int64_t kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// False, with a log line naming the format and the size, when width × height
// is over that cap; the decoder then refuses the image. Sides that are not
// positive pass here and are the decoder's own business.
bool withinSizeCap(const char* format, std::int64_t width, std::int64_t height);

// width × height × bytesPerPixel, or -1 when a side is not positive or the
// product passes kMaxDataLength. Sides are taken as 64-bit values, so the
// product of any two 32-bit sides and a small pixel size cannot wrap.
inline std::int64_t pixelBytes(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return -1;
    if (width > kMaxDataLength || height > kMaxDataLength) return -1;
    const std::int64_t pixels = width * height;
    if (pixels > kMaxDataLength / bytesPerPixel) return -1;
    return pixels * bytesPerPixel;
}

inline std::uint32_t readLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline std::uint16_t readLE16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

inline std::uint32_t readBE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

inline std::uint16_t readBE16(const unsigned char* p) { return std::uint16_t((p[0] << 8) | p[1]); }

inline std::uint64_t readLE64(const unsigned char* p) {
    return std::uint64_t(readLE32(p)) | (std::uint64_t(readLE32(p + 4)) << 32);
}

}  // namespace engine::image_detail

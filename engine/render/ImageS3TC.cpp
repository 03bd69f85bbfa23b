/*
 * Reads a DDS file holding DXT1, DXT3 or DXT5 blocks. The header gives size, level count and block
 * kind; the levels are then measured against the bytes after the header, and only a layout that
 * passes goes on to initWithBlockLevels, together with decodeLevel as the software decoder.
 */
#include <cstdlib>
#include <cstring>

#include "engine/render/Image.h"
#include "engine/render/ImageBlockLevels.h"
#include "engine/render/ImageDetail.h"
#include "engine/render/S3tcDecoder.h"

namespace engine {

namespace {

// DDS header as read: height at 12, width at 16, mipmap count at 28, the
// four-character code at 84; blocks start at 128.
constexpr ssize_t kDdsHeaderSize = 128;

// Carries the kind as a plain int so that the function fits the decoder callback; the cast back
// undoes the one made in initWithS3TCData.
void decodeLevel(const unsigned char* in, std::uint32_t* out, std::uint32_t width, std::uint32_t height, int kind) {
    decodeS3tcImage(in, out, width, height, static_cast<S3tcKind>(kind));
}

}  // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    // This one check covers every header read below, the last of which ends at byte 88. A file of
    // exactly 128 bytes passes and reaches the level walk with 0 bytes of blocks.
    if (!data || dataLen < kDdsHeaderSize) return false;
    const std::uint32_t height = image_detail::readLE32(data + 12);
    const std::uint32_t width = image_detail::readLE32(data + 16);
    if (!image_detail::withinSizeCap("S3TC", width, height)) return false;
    std::uint32_t levelCount = image_detail::readLE32(data + 28);
    // A count of zero still means the base image is there.
    if (levelCount == 0) levelCount = 1;

    S3tcKind kind;
    PixelFormat format;
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        kind = S3tcKind::DXT1;
        format = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        kind = S3tcKind::DXT3;
        format = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        kind = S3tcKind::DXT5;
        format = PixelFormat::S3TC_DXT5;
    } else {
        return false;
    }

    image_detail::BlockLevels levels;
    if (!image_detail::walkBlockLevels(width, height, levelCount, s3tcBlockSize(kind), 0, dataLen - kDdsHeaderSize,
                                       &levels))
        return false;
    return initWithBlockLevels(data + kDdsHeaderSize, dataLen - kDdsHeaderSize, levels, format, decodeLevel,
                               static_cast<int>(kind));
}

}  // namespace engine

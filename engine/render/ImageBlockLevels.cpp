/*
 * Lays out and stores a mipmap chain of 4 × 4 blocks. walkBlockLevels checks each level against
 * the payload and records its offset and size; initWithBlockLevels relies on that table without
 * checking again, so it must get the payload the walk measured. Kept blocks and decoded pixels
 * both end up in one buffer, with the mipmap table pointing into it.
 */
#include "engine/render/ImageBlockLevels.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/ImageDetail.h"

namespace engine::image_detail {

bool walkBlockLevels(std::uint32_t width, std::uint32_t height, std::uint32_t levelCount, std::int64_t blockSize,
                     std::int64_t levelGap, std::int64_t payloadLength, BlockLevels* out) {
    out->count = 0;
    out->decodedLength = 0;
    if (pixelBytes(width, height, 4) < 0 || blockSize <= 0) return false;
    std::int64_t offset = 0;
    std::int64_t w = width;
    std::int64_t h = height;
    for (std::uint32_t level = 0; level < levelCount && level < Image::MIPMAP_MAX; ++level) {
        // Sides round up to whole blocks: a 10 × 6 level with 8-byte blocks takes 3 × 2 × 8 = 48
        // bytes.
        const std::int64_t size = ((w + 3) / 4) * ((h + 3) / 4) * blockSize;
        // The gap may have carried offset past the payload's end; the difference is then negative
        // and the level is refused.
        if (size > payloadLength - offset) return false;
        out->levels[level] = BlockLevel{offset, size, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
        out->count = static_cast<int>(level) + 1;
        out->decodedLength += w * h * 4;
        if (out->decodedLength > kMaxDataLength) return false;
        if (w == 1 && h == 1) break;
        offset += size + levelGap;
        // Sides halve rounding down but stay at least 1: 8 × 2 goes on as 4 × 1, 2 × 1 and 1 × 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return out->count > 0;
}

}  // namespace engine::image_detail

namespace engine {

bool Image::initWithBlockLevels(const unsigned char* payload, ssize_t payloadLen,
                                const image_detail::BlockLevels& levels, PixelFormat compressedFormat,
                                BlockDecoder decode, int kind) {
    // The old pixels go first, so a failure below leaves the image without any.
    releaseData();
    const bool keep = getFormatSupport().canKeepFormat(compressedFormat);
    const std::int64_t length = keep ? payloadLen : levels.decodedLength;
    if (length <= 0 || length > image_detail::kMaxDataLength) return false;
    _data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!_data) return false;
    _dataLen = static_cast<ssize_t>(length);
    _width = static_cast<int>(levels.levels[0].width);
    _height = static_cast<int>(levels.levels[0].height);

    if (keep) {
        // The gaps between levels are copied too, which keeps the walk's offsets true in the copy.
        std::memcpy(_data, payload, static_cast<std::size_t>(payloadLen));
        _renderFormat = compressedFormat;
        for (int i = 0; i < levels.count; ++i) {
            const image_detail::BlockLevel& level = levels.levels[i];
            _mipmaps[i] = MipmapInfo{_data + level.offset, static_cast<int>(level.size)};
        }
    } else {
        _renderFormat = PixelFormat::RGBA8888;
        std::int64_t outOffset = 0;
        for (int i = 0; i < levels.count; ++i) {
            const image_detail::BlockLevel& level = levels.levels[i];
            const std::int64_t size = std::int64_t{level.width} * level.height * 4;
            unsigned char* out = _data + outOffset;
            // Partial edge blocks are not decoded: they stay transparent black.
            std::memset(out, 0, static_cast<std::size_t>(size));
            decode(payload + level.offset, reinterpret_cast<std::uint32_t*>(out), level.width, level.height, kind);
            _mipmaps[i] = MipmapInfo{out, static_cast<int>(size)};
            outOffset += size;
        }
    }
    _numberOfMipmaps = levels.count;
    return true;
}

}  // namespace engine

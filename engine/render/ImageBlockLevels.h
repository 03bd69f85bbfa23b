#pragma once

// The mipmap walk shared by the S3TC and ATC readers. Not for use outside
// engine/render.

#include <sys/types.h>

#include <cstdint>

#include "engine/render/Image.h"

namespace engine::image_detail {

struct BlockLevel {
    std::int64_t offset;  // into the payload
    std::int64_t size;    // bytes of blocks
    std::uint32_t width;
    std::uint32_t height;
};

struct BlockLevels {
    BlockLevel levels[Image::MIPMAP_MAX];
    int count = 0;
    std::int64_t decodedLength = 0;  // RGBA8888 bytes of all levels
};

// Lists at most levelCount levels of 4 × 4 blocks (and at most the table's
// 16), stopping after the 1 × 1 level; levelGap bytes sit between one level
// and the next. False when a side is not positive, when a level's blocks
// pass the payload's end, or when the decoded size is too large.
bool walkBlockLevels(std::uint32_t width, std::uint32_t height, std::uint32_t levelCount, std::int64_t blockSize,
                     std::int64_t levelGap, std::int64_t payloadLength, BlockLevels* out);

}  // namespace engine::image_detail

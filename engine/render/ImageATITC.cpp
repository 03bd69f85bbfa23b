/*
 * Reads a KTX container of ATC blocks. The header's GL format picks both the decoder kind and the
 * pixel format, walkBlockLevels lists where each level lies, and initWithBlockLevels then keeps
 * the blocks or decodes them through decodeLevel. The image itself does not change before that
 * last call, so an earlier refusal leaves its pixels as they were.
 */
#include "engine/render/AtitcDecoder.h"
#include "engine/render/Image.h"
#include "engine/render/ImageBlockLevels.h"
#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

// KTX header as read: GL internal format at 28, width at 36, height at 40,
// mipmap count at 56, key-value data size at 60. Each level's blocks follow
// a 32-bit image-size word.
constexpr ssize_t kKtxHeaderSize = 64;
constexpr std::int64_t kImageSizeWord = 4;

constexpr std::uint32_t kAtcRgb = 0x8C92;
constexpr std::uint32_t kAtcExplicitAlpha = 0x8C93;
constexpr std::uint32_t kAtcInterpolatedAlpha = 0x87EE;

// Has the BlockDecoder signature, so the shared code can carry the ATC kind as a plain int; the
// cast undoes the one in initWithATITCData.
void decodeLevel(const unsigned char* in, std::uint32_t* out, std::uint32_t width, std::uint32_t height, int kind) {
    decodeAtitcImage(in, out, width, height, static_cast<AtitcKind>(kind));
}

}  // namespace

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < kKtxHeaderSize) return false;
    const std::uint32_t glFormat = image_detail::readLE32(data + 28);
    const std::uint32_t width = image_detail::readLE32(data + 36);
    const std::uint32_t height = image_detail::readLE32(data + 40);
    if (!image_detail::withinSizeCap("ATITC", width, height)) return false;
    std::uint32_t levelCount = image_detail::readLE32(data + 56);
    const std::uint32_t keyValueSize = image_detail::readLE32(data + 60);
    // A count of 0 still stores level 0 (the loader was meant to build the
    // rest).
    if (levelCount == 0) levelCount = 1;

    AtitcKind kind;
    PixelFormat format;
    switch (glFormat) {
        case kAtcRgb:
            kind = AtitcKind::RGB;
            format = PixelFormat::ATC_RGB;
            break;
        case kAtcExplicitAlpha:
            kind = AtitcKind::EXPLICIT_ALPHA;
            format = PixelFormat::ATC_EXPLICIT_ALPHA;
            break;
        case kAtcInterpolatedAlpha:
            kind = AtitcKind::INTERPOLATED_ALPHA;
            format = PixelFormat::ATC_INTERPOLATED_ALPHA;
            break;
        default: return false;
    }

    // Summed in 64 bits, since keyValueSize comes from the file and may be near 2^32. With 32
    // bytes of key-value data, start is 64 + 32 + 4 = 100.
    const std::int64_t start = kKtxHeaderSize + std::int64_t{keyValueSize} + kImageSizeWord;
    if (start > dataLen) return false;
    image_detail::BlockLevels levels;
    // The payload begins after level 0's size word, so the gap skips the word before each later
    // level.
    if (!image_detail::walkBlockLevels(width, height, levelCount, atitcBlockSize(kind), kImageSizeWord, dataLen - start,
                                       &levels))
        return false;
    return initWithBlockLevels(data + start, static_cast<ssize_t>(dataLen - start), levels, format, decodeLevel,
                               static_cast<int>(kind));
}

}  // namespace engine

/*
 * Reads PVR files of both header versions into one buffer of unchanged texture data; nothing is
 * decoded in software here. Each reader maps its format code to a PixelFormat, asks formatUsable,
 * copies the bytes behind the header and has fillPVRMipmaps check the levels and point the table
 * into the copy. That walk reads the image's fields, so they are set before it, and when it fails
 * the copy is released.
 */
#include <cstdlib>
#include <cstring>

#include "engine/core/StringUtils.h"
#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

using image_detail::readLE32;
using image_detail::readLE64;

constexpr ssize_t kPvrHeaderSize = 52;
constexpr std::uint32_t kPremultipliedFlag = 2;

struct LegacyFormat {
    std::uint32_t type;
    PixelFormat format;
};

// Pixel types of the legacy header (low byte of its flags).
constexpr LegacyFormat kLegacyFormats[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

// A version-3 channel layout: the channel names in the low 32 bits and
// their widths in bits in the high 32 bits, first channel in the low byte.
constexpr std::uint64_t channels(const char (&names)[5], unsigned w0, unsigned w1, unsigned w2, unsigned w3) {
    std::uint64_t value = 0;
    const unsigned widths[4] = {w0, w1, w2, w3};
    // For "rgb\0" with widths 5, 6, 5, 0 the names give 0x00626772 in the low half and the widths
    // 0x00050605 in the high half: 0x0005060500626772.
    for (int i = 0; i < 4; ++i) {
        value |= std::uint64_t{static_cast<unsigned char>(names[i])} << (8 * i);
        value |= std::uint64_t{widths[i]} << (32 + 8 * i);
    }
    return value;
}

struct Version3Format {
    std::uint64_t code;
    PixelFormat format;
};

// Codes 0 to 3 leave the high 32 bits clear, while each channel layout has a width there, so the
// two kinds cannot collide.
constexpr Version3Format kVersion3Formats[] = {
    {0, PixelFormat::PVRTC2},
    {1, PixelFormat::PVRTC2A},
    {2, PixelFormat::PVRTC4},
    {3, PixelFormat::PVRTC4A},
    {channels("bgra", 8, 8, 8, 8), PixelFormat::BGRA8888},
    {channels("rgba", 8, 8, 8, 8), PixelFormat::RGBA8888},
    {channels("rgba", 4, 4, 4, 4), PixelFormat::RGBA4444},
    {channels("rgba", 5, 5, 5, 1), PixelFormat::RGB5A1},
    {channels("rgb\0", 5, 6, 5, 0), PixelFormat::RGB565},
    {channels("rgb\0", 8, 8, 8, 0), PixelFormat::RGB888},
    {channels("a\0\0\0", 8, 0, 0, 0), PixelFormat::A8},
    {channels("l\0\0\0", 8, 0, 0, 0), PixelFormat::I8},
    {channels("la\0\0", 8, 8, 0, 0), PixelFormat::AI88},
};

bool isPvrtc(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

bool isPowerOfTwo(std::uint32_t value) {
    return value == static_cast<std::uint32_t>(nextPowerOfTwo(static_cast<int>(value)));
}

// Formats that need the device (PVRTC, BGRA8888) ask it; every format must
// be one the texture can take.
bool formatUsable(PixelFormat format) {
    if (isPvrtc(format) || format == PixelFormat::BGRA8888) return Image::getFormatSupport().canKeepFormat(format);
    return image_detail::textureFormatEntry(format) != nullptr;
}

bool sidesUsable(std::uint32_t width, std::uint32_t height) {
    // This range test has to come first, because isPowerOfTwo casts the side to int.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
    return Image::getFormatSupport().supportsNPOT() || (isPowerOfTwo(width) && isPowerOfTwo(height));
}

}  // namespace

bool Image::fillPVRMipmaps(ssize_t dataLen, bool walkWholeData, int levelCount) {
    // Needs _data, both sides and _renderFormat to be set. A false result may leave some levels in
    // the table; both callers then call releaseData.
    const image_detail::FormatEntry* entry = image_detail::textureFormatEntry(_renderFormat);
    if (!entry) return false;
    int blockWidth = 1;
    int blockHeight = 1;
    if (_renderFormat == PixelFormat::PVRTC4 || _renderFormat == PixelFormat::PVRTC4A) {
        blockWidth = 4;
        blockHeight = 4;
    } else if (_renderFormat == PixelFormat::PVRTC2 || _renderFormat == PixelFormat::PVRTC2A) {
        blockWidth = 8;
        blockHeight = 4;
    }
    // At 4 bits per pixel a 4 × 4 block is 8 bytes, as is an 8 × 4 block at 2 bits. The
    // uncompressed formats use 1 × 1 blocks, so this is their pixel size.
    const std::int64_t bytesPerBlock = std::int64_t{blockWidth} * blockHeight * entry->bitsPerPixel / 8;
    const bool compressed = isPvrtc(_renderFormat);

    _numberOfMipmaps = 0;
    std::int64_t offset = 0;
    std::int64_t width = _width;
    std::int64_t height = _height;
    for (int level = 0; level < MIPMAP_MAX; ++level) {
        // Level 0 skips this test so that its size is checked in any case. Later levels end with
        // the data for legacy files and with the header's count for version 3.
        if (level > 0 && (walkWholeData ? offset >= dataLen : level >= levelCount)) break;
        std::int64_t blocksWide = width / blockWidth;
        std::int64_t blocksHigh = height / blockHeight;
        // PVRTC data holds at least 2 × 2 blocks per level; other formats
        // store exactly their pixels.
        if (compressed) {
            // At 4 bits per pixel, an 8 × 8 level is 2 × 2 blocks, 32 bytes; the 4 × 4 level after
            // it has one block of pixels but still takes 32.
            if (blocksWide < 2) blocksWide = 2;
            if (blocksHigh < 2) blocksHigh = 2;
        }
        const std::int64_t size = image_detail::pixelBytes(blocksWide, blocksHigh, bytesPerBlock);
        // Every level, level 0 included, must be whole: the texture reads a
        // full level from each address.
        if (size < 0 || size > dataLen - offset) return false;
        if (!walkWholeData && level >= levelCount) break;  // no table entries wanted, but level 0 is there
        _mipmaps[level] = MipmapInfo{_data + offset, static_cast<int>(size)};
        _numberOfMipmaps = level + 1;
        offset += size;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return true;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < kPvrHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    _hasPremultipliedAlpha = false;

    const std::uint32_t height = readLE32(data + 4);
    const std::uint32_t width = readLE32(data + 8);
    // Only the low byte names the format: flags of 0x8018 give 0x18, PVRTC2A.
    const std::uint32_t pixelType = readLE32(data + 16) & 0xFF;
    const std::uint32_t levelData = readLE32(data + 20);
    if (!sidesUsable(width, height) || !image_detail::withinSizeCap("PVR", width, height)) return false;

    PixelFormat format = PixelFormat::NONE;
    for (const LegacyFormat& legacy : kLegacyFormats) {
        if (legacy.type == pixelType) format = legacy.format;
    }
    if (format == PixelFormat::NONE || !formatUsable(format)) return false;
    // A data length past the bytes present means a cut-off file.
    const ssize_t payload = dataLen - kPvrHeaderSize;
    // A levelData of 0 passes here but fails in fillPVRMipmaps, where level 0 does not fit into 0
    // bytes.
    if (levelData > static_cast<std::uint64_t>(payload) || payload <= 0) return false;

    releaseData();
    _data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(payload)));
    if (!_data) return false;
    // The whole payload is copied although only its first levelData bytes are walked, so _dataLen
    // may exceed the sum of the levels.
    std::memcpy(_data, data + kPvrHeaderSize, static_cast<std::size_t>(payload));
    _dataLen = payload;
    _renderFormat = format;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    if (!fillPVRMipmaps(static_cast<ssize_t>(levelData), true, 0)) {
        releaseData();
        return false;
    }
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kVersion[] = {0x50, 0x56, 0x52, 0x03};
    if (!data || dataLen < kPvrHeaderSize || std::memcmp(data, kVersion, 4) != 0) return false;
    _hasPremultipliedAlpha = true;

    const std::uint32_t flags = readLE32(data + 4);
    const std::uint64_t code = readLE64(data + 8);
    const std::uint32_t height = readLE32(data + 24);
    const std::uint32_t width = readLE32(data + 28);
    const auto levelCount = static_cast<std::int32_t>(readLE32(data + 44));
    const std::uint32_t metadataSize = readLE32(data + 48);

    PixelFormat format = PixelFormat::NONE;
    for (const Version3Format& entry : kVersion3Formats) {
        if (entry.code == code) format = entry.format;
    }
    if (format == PixelFormat::NONE || !formatUsable(format)) return false;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
    if (!image_detail::withinSizeCap("PVR", width, height)) return false;
    // At least one byte must follow the metadata, which keeps payload positive. A 100-byte file
    // has 48 bytes after the header: a metadataSize of 47 passes, 48 does not.
    if (metadataSize >= static_cast<std::uint64_t>(dataLen - kPvrHeaderSize)) return false;
    const ssize_t payload = dataLen - kPvrHeaderSize - static_cast<ssize_t>(metadataSize);

    if (flags & kPremultipliedFlag) _preMulti = true;
    releaseData();
    _data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(payload)));
    if (!_data) return false;
    std::memcpy(_data, data + kPvrHeaderSize + metadataSize, static_cast<std::size_t>(payload));
    _dataLen = payload;
    _renderFormat = format;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // The count is read as signed, and one of 0 or less becomes 0: level 0 must still be whole,
    // but the mipmap table stays empty.
    if (!fillPVRMipmaps(payload, false, levelCount > 0 ? levelCount : 0)) {
        releaseData();
        return false;
    }
    return true;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    // A file the legacy reader refuses, for whatever reason, is offered to the version-3 reader,
    // which turns it down unless its first four bytes match.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

}  // namespace engine

#include "engine/render/TgaImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

constexpr ssize_t kHeaderSize = 18;
constexpr unsigned char kTypeColorMapped = 1;
constexpr unsigned char kTypeTrueColor = 2;
constexpr unsigned char kTypeGrey = 3;
constexpr unsigned char kTypeRunLength = 10;

constexpr ssize_t kFooterSize = 26;
constexpr ssize_t kExtensionAreaSize = 495;
constexpr std::size_t kAttributesTypeAt = 494;

// The attributes types that say the alpha bits hold no alpha: none at all,
// undefined data that may be ignored, and undefined data to be kept.
bool attributesAreNotAlpha(int type) { return type == 0 || type == 1 || type == 2; }

// Files store B, G, R (, A) and 16-bit pixels as little-endian words
// A RRRRR GGGGG BBBBB; images hand out R, G, B (, A) and, for RGB5A1, the
// native-order words RRRRR GGGGG BBBBB A that GL takes. Without alpha bits
// in the descriptor, or with an extension area that says they are no
// alpha, the top bit of a 16-bit pixel is no alpha: opaque.
void toImageOrder(TgaImage* info, std::int64_t pixels, int bytesPerPixel) {
    unsigned char* pixel = info->imageData;
    if (bytesPerPixel >= 3) {
        for (std::int64_t i = 0; i < pixels; ++i, pixel += bytesPerPixel) std::swap(pixel[0], pixel[2]);
        return;
    }
    if (bytesPerPixel != 2 || info->type == kTypeGrey) return;
    const bool topBitIsAlpha = info->alphaBits > 0 && !attributesAreNotAlpha(info->attributesType);
    for (std::int64_t i = 0; i < pixels; ++i, pixel += 2) {
        const unsigned stored = image_detail::readLE16(pixel);
        const unsigned alpha = topBitIsAlpha ? stored >> 15 : 1u;
        const auto word = static_cast<std::uint16_t>(((stored >> 10) & 0x1F) << 11 | ((stored >> 5) & 0x1F) << 6 |
                                                     (stored & 0x1F) << 1 | alpha);
        std::memcpy(pixel, &word, 2);
    }
}

// Run-length packets: a byte whose bit 7 marks a run and whose low 7 bits
// count the pixels after the first, then one pixel (a run) or that many.
bool readRunLength(const unsigned char* buffer, ssize_t len, TgaImage* info, std::int64_t pixels, int bytesPerPixel) {
    std::int64_t position = info->dataOffset;
    unsigned char* out = info->imageData;
    std::int64_t done = 0;
    while (done < pixels) {
        if (position >= len) return false;
        const unsigned char packet = buffer[position++];
        const std::int64_t count = std::min<std::int64_t>((packet & 0x7F) + 1, pixels - done);
        if (packet & 0x80) {
            if (len - position < bytesPerPixel) return false;
            for (std::int64_t i = 0; i < count; ++i, out += bytesPerPixel)
                std::memcpy(out, buffer + position, static_cast<std::size_t>(bytesPerPixel));
            position += bytesPerPixel;
        } else {
            const std::int64_t bytes = count * bytesPerPixel;
            if (len - position < bytes) return false;
            std::memcpy(out, buffer + position, static_cast<std::size_t>(bytes));
            position += bytes;
            out += bytes;
        }
        done += count;
    }
    return true;
}

}  // namespace

bool loadTgaHeader(const unsigned char* buffer, ssize_t len, TgaImage* info) {
    if (!buffer || !info || len < kHeaderSize) return false;
    info->type = buffer[2];
    info->width = static_cast<std::int16_t>(image_detail::readLE16(buffer + 12));
    info->height = static_cast<std::int16_t>(image_detail::readLE16(buffer + 14));
    info->pixelDepth = buffer[16];
    // Rows are stored bottom row first unless bit 5 says otherwise, and
    // left to right unless bit 4 does; images hand out their top row first
    // and each row from the left, so the other orders are reversed.
    info->flipped = (buffer[17] & 0x20) ? 0 : 1;
    info->mirrored = (buffer[17] & 0x10) ? 1 : 0;
    info->alphaBits = buffer[17] & 0x0F;
    // The identification field and a colour map come first; true-colour
    // pixels never use the map, but it takes its room all the same.
    const int mapEntryBytes = (buffer[7] + 7) / 8;
    const std::int64_t mapBytes = buffer[1] != 0 ? std::int64_t{image_detail::readLE16(buffer + 5)} * mapEntryBytes : 0;
    info->dataOffset = kHeaderSize + buffer[0] + mapBytes;
    return true;
}

int readTgaAttributesType(const unsigned char* buffer, ssize_t len) {
    if (!buffer || len < kHeaderSize + kFooterSize) return -1;
    const unsigned char* footer = buffer + len - kFooterSize;
    if (std::memcmp(footer + 8, "TRUEVISION-XFILE.", 18) != 0) return -1;
    // The area lies between the header and the footer, and says its own
    // size first.
    const std::int64_t offset = image_detail::readLE32(footer);
    if (offset < kHeaderSize || offset > len - kFooterSize - kExtensionAreaSize) return -1;
    if (image_detail::readLE16(buffer + offset) < kExtensionAreaSize) return -1;
    return buffer[offset + kAttributesTypeAt];
}

bool loadTgaImageData(const unsigned char* buffer, ssize_t len, TgaImage* info) {
    if (!info) return false;
    info->attributesType = readTgaAttributesType(buffer, len);
    std::free(info->imageData);
    info->imageData = nullptr;
    const int bytesPerPixel = info->pixelDepth / 8;
    // Sides are signed in the file: negative and zero ones are refused, as
    // are depths outside 8 to 32 bits.
    const std::int64_t length =
        bytesPerPixel > 4 ? -1 : image_detail::pixelBytes(info->width, info->height, bytesPerPixel);
    if (length < 0 || !image_detail::withinSizeCap("TGA", info->width, info->height)) {
        info->status = TGA_BAD_HEADER_OR_MEMORY;
        return false;
    }
    // Before allocating, check that the file could hold the pixels at all:
    // all of them for plain data, one packet per 128 pixels for run-length
    // data. A tiny file then never claims gigabytes.
    const std::int64_t available = buffer && len > info->dataOffset ? len - info->dataOffset : 0;
    const std::int64_t pixels = length / bytesPerPixel;
    const std::int64_t needed = info->type == kTypeRunLength ? (pixels + 127) / 128 * (1 + bytesPerPixel) : length;
    if (needed > available) {
        info->status = TGA_SHORT_DATA;
        return false;
    }
    info->imageData = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!info->imageData) {
        info->status = TGA_BAD_HEADER_OR_MEMORY;
        return false;
    }
    if (info->type != kTypeRunLength) {
        std::memcpy(info->imageData, buffer + info->dataOffset, static_cast<std::size_t>(length));
    } else if (!readRunLength(buffer, len, info, pixels, bytesPerPixel)) {
        // A stream that stops before the last pixel is short data, never a
        // partly filled image.
        std::free(info->imageData);
        info->imageData = nullptr;
        info->status = TGA_SHORT_DATA;
        return false;
    }
    toImageOrder(info, pixels, bytesPerPixel);
    return true;
}

void flipTgaImage(TgaImage* info) {
    if (!info || !info->imageData) return;
    const int bytesPerPixel = info->pixelDepth / 8;
    const std::int64_t rowBytes = image_detail::pixelBytes(info->width, 1, bytesPerPixel);
    if (rowBytes < 0 || info->height <= 0) return;
    auto* row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(rowBytes)));
    if (!row) {
        info->status = TGA_BAD_HEADER_OR_MEMORY;
        return;
    }
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + y * rowBytes;
        unsigned char* bottom = info->imageData + (info->height - 1 - y) * rowBytes;
        std::memcpy(row, top, static_cast<std::size_t>(rowBytes));
        std::memcpy(top, bottom, static_cast<std::size_t>(rowBytes));
        std::memcpy(bottom, row, static_cast<std::size_t>(rowBytes));
    }
    std::free(row);
    info->flipped = 0;
}

void mirrorTgaImage(TgaImage* info) {
    if (!info || !info->imageData) return;
    const int bytesPerPixel = info->pixelDepth / 8;
    if (image_detail::pixelBytes(info->width, info->height, bytesPerPixel) < 0) return;
    unsigned char* row = info->imageData;
    for (int y = 0; y < info->height; ++y, row += std::int64_t{info->width} * bytesPerPixel) {
        for (int left = 0, right = info->width - 1; left < right; ++left, --right) {
            std::swap_ranges(row + left * bytesPerPixel, row + (left + 1) * bytesPerPixel, row + right * bytesPerPixel);
        }
    }
    info->mirrored = 0;
}

TgaImage* loadTgaFromBuffer(const unsigned char* buffer, ssize_t len) {
    if (!buffer) return nullptr;
    auto* info = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!info) return nullptr;
    info->attributesType = -1;
    if (!loadTgaHeader(buffer, len, info)) {
        info->status = TGA_BAD_HEADER_OR_MEMORY;
        return info;
    }
    if (info->type == kTypeColorMapped) {
        info->status = TGA_COLOR_MAPPED;
        return info;
    }
    if (info->type != kTypeTrueColor && info->type != kTypeGrey && info->type != kTypeRunLength) {
        info->status = TGA_UNSUPPORTED_TYPE;
        return info;
    }
    if (!loadTgaImageData(buffer, len, info)) return info;
    info->status = TGA_OK;
    if (info->flipped) flipTgaImage(info);
    if (info->mirrored) mirrorTgaImage(info);
    return info;
}

std::string explainTgaRefusal(const unsigned char* buffer, ssize_t len) {
    TgaImage header{};
    if (!loadTgaHeader(buffer, len, &header)) return std::string();
    // Only a header that a TGA writer could have made is named as one.
    const int depth = header.pixelDepth;
    const bool plausible = buffer[1] <= 1 && header.width > 0 && header.height > 0 &&
                           (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 15 || depth == 16 ||
                            depth == 24 || depth == 32);
    if (!plausible) return std::string();
    std::string kind;
    switch (header.type) {
        case kTypeColorMapped:
        case 9: kind = "colour-mapped TGA"; break;
        case 11: kind = "run-length grey TGA"; break;
        case kTypeTrueColor:
        case kTypeRunLength:
            if (depth != 16 && depth != 24 && depth != 32) {
                kind = "true-colour TGA of " + std::to_string(depth) + "-bit pixels";
            }
            break;
        case kTypeGrey:
            if (depth != 8) kind = "grey TGA of " + std::to_string(depth) + "-bit pixels";
            break;
        default: kind = "TGA of image type " + std::to_string(header.type); break;
    }
    return kind.empty() ? "damaged TGA data" : kind + ", which this engine does not read";
}

void freeTgaImage(TgaImage* info) {
    if (!info) return;
    std::free(info->imageData);
    std::free(info);
}

}  // namespace engine

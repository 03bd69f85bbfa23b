/*
 * Turns a picture file, a block of encoded data or raw pixels into one malloc'ed buffer that the
 * image owns. The file loaders read the bytes and pass them to initWithImageData(), which unpacks
 * CCZ or gzip, picks a decoder by signature and tries TGA when none matches. If that fails, the
 * pixels are dropped but the refusal text and detected type stay, and the file loaders build their
 * log line from them. What may stay in a given format is answered by a replaceable support object,
 * by default from the texture's format table and the device configuration.
 */
#include "engine/render/Image.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/core/Configuration.h"
#include "engine/core/Data.h"
#include "engine/core/FileRead.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/render/Etc1Decoder.h"
#include "engine/render/ImageDetail.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TgaImage.h"
#include "engine/render/ZipUtils.h"

namespace engine {

using image_detail::pixelBytes;

namespace image_detail {

// The initialisation of a function-local static runs once even if two threads arrive together. The
// map does not change afterwards, so the returned pointer stays valid; a format missing from the
// table gives null.
const FormatEntry* textureFormatEntry(PixelFormat format) {
    // The texture's table, reduced to what the decoders ask; built on first
    // use, read only afterwards (also from the loader thread).
    static const std::map<PixelFormat, FormatEntry> entries = [] {
        std::map<PixelFormat, FormatEntry> reduced;
        for (const auto& [code, info] : Texture2D::getPixelFormatInfoMap()) {
            reduced.emplace(code, FormatEntry{info.bpp, info.compressed});
        }
        return reduced;
    }();
    auto it = entries.find(format);
    return it == entries.end() ? nullptr : &it->second;
}

bool withinSizeCap(const char* format, std::int64_t width, std::int64_t height) {
    // True for a zero or negative side means just that the cap is not exceeded, not that the size
    // is usable.
    if (width <= 0 || height <= 0) return true;
    // The sides are compared before the product is formed, so a huge width from a damaged header
    // is refused without being multiplied.
    if (width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels) return true;
    logError("Image: %s of %lld x %lld pixels refused: images are limited to %lld pixels a side and %lld pixels in all",
             format, static_cast<long long>(width), static_cast<long long>(height),
             static_cast<long long>(kMaxImageSide), static_cast<long long>(kMaxImagePixels));
    return false;
}

}  // namespace image_detail

namespace {

// Null stands for the default support. The pointer is atomic because decoding threads may read it
// while it is being set.
std::atomic<const ImageFormatSupport*> g_formatSupport{nullptr};

const ImageFormatSupport& defaultFormatSupport() {
    static const ImageFormatSupport support;
    return support;
}

// The device's side of the question; the configuration answers it (read
// only, from any decoding thread).
bool deviceTakes(PixelFormat format) {
    const Configuration* configuration = Configuration::getInstance();
    switch (format) {
        case PixelFormat::BGRA8888: return configuration->supportsBGRA8888();
        case PixelFormat::PVRTC4:
        case PixelFormat::PVRTC4A:
        case PixelFormat::PVRTC2:
        case PixelFormat::PVRTC2A: return configuration->supportsPVRTC();
        case PixelFormat::ETC: return configuration->supportsETC();
        case PixelFormat::S3TC_DXT1:
        case PixelFormat::S3TC_DXT3:
        case PixelFormat::S3TC_DXT5: return configuration->supportsS3TC();
        case PixelFormat::ATC_RGB:
        case PixelFormat::ATC_EXPLICIT_ALPHA:
        case PixelFormat::ATC_INTERPOLATED_ALPHA: return configuration->supportsATITC();
        // Formats without a case above pass here, even one the texture's table lacks;
        // canKeepFormat() rules those out by asking the table as well.
        default: return true;
    }
}

bool startsWith(const unsigned char* data, ssize_t dataLen, const unsigned char* prefix, ssize_t prefixLen) {
    // The length is compared first, so memcmp does not read past the end of short data.
    return dataLen >= prefixLen && std::memcmp(data, prefix, static_cast<std::size_t>(prefixLen)) == 0;
}

}  // namespace

// Both the texture's table and the device must take a format: a GPU that
// samples S3TC is no use while the texture cannot upload it.
bool ImageFormatSupport::canKeepFormat(PixelFormat format) const {
    return image_detail::textureFormatEntry(format) != nullptr && deviceTakes(format);
}

bool ImageFormatSupport::supportsNPOT() const { return Configuration::getInstance()->supportsNPOT(); }

// Stores the pointer without taking ownership: the object must outlive its use by decoding
// threads, or be replaced before it goes.
void Image::setFormatSupport(const ImageFormatSupport* support) { g_formatSupport.store(support); }

const ImageFormatSupport& Image::getFormatSupport() {
    const ImageFormatSupport* support = g_formatSupport.load();
    return support ? *support : defaultFormatSupport();
}

Image::Image() = default;

Image::~Image() { std::free(_data); }

// Leaves an image without pixels that can be loaded again. Width, height and render format keep
// their old values, so they mean nothing until the next successful load.
void Image::releaseData() {
    std::free(_data);
    _data = nullptr;
    _dataLen = 0;
    _numberOfMipmaps = 0;
    for (MipmapInfo& level : _mipmaps) level = MipmapInfo{};
}

namespace {

const char* formatName(Image::Format format) {
    switch (format) {
        case Image::Format::JPG: return "JPEG";
        case Image::Format::PNG: return "PNG";
        case Image::Format::TIFF: return "TIFF";
        case Image::Format::WEBP: return "WebP";
        case Image::Format::PVR: return "PVR";
        case Image::Format::ETC: return "ETC";
        case Image::Format::S3TC: return "S3TC";
        case Image::Format::ATITC: return "ATITC";
        case Image::Format::TGA: return "TGA";
        case Image::Format::UNKNOWN: break;
    }
    return "unknown";
}

// Every picture file that does not load says which and why, where it is
// read, so that the texture cache's callers need not.
bool loadNamingFailures(Image& image, const std::string& shownName, const Data& data) {
    if (data.isNull()) {
        // A file refused for its size has had its line from the read.
        std::error_code code;
        const auto size = std::filesystem::file_size(image.getFilePath(), code);
        // For a missing file, file_size() sets the error code and returns the largest value of its
        // type. Without the !code test, a missing file would pass for an oversized one and get no
        // log line.
        if (!code && size > static_cast<std::uintmax_t>(kMaxFileBytes)) return false;
        const bool exists = !image.getFilePath().empty() && std::filesystem::exists(image.getFilePath(), code);
        logError("Image: %s: %s", shownName.c_str(), exists ? "empty or unreadable" : "no such file");
        return false;
    }
    if (image.initWithImageData(data.getBytes(), data.getSize())) return true;
    const Image::Format format = image.getFileType();
    // The refusal text is asked first because failed unpacking leaves the type at UNKNOWN; a
    // damaged CCZ file would otherwise be described as an unreadable TGA.
    if (!image.getRefusal().empty()) {
        logError("Image: %s: %s (%lld bytes)", shownName.c_str(), image.getRefusal().c_str(),
                 static_cast<long long>(data.getSize()));
    } else if (format == Image::Format::UNKNOWN) {
        // Anything without a known signature was tried as TGA: a TGA header
        // says which kind of TGA was refused.
        const std::string tga = explainTgaRefusal(data.getBytes(), data.getSize());
        if (!tga.empty()) {
            logError("Image: %s: %s (%lld bytes)", shownName.c_str(), tga.c_str(),
                     static_cast<long long>(data.getSize()));
        } else {
            logError("Image: %s: %lld bytes in no picture format this engine reads, or damaged TGA data",
                     shownName.c_str(), static_cast<long long>(data.getSize()));
        }
    } else {
        logError("Image: %s: damaged or unsupported %s data (%lld bytes)", shownName.c_str(), formatName(format),
                 static_cast<long long>(data.getSize()));
    }
    return false;
}

}  // namespace

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    // Set before loading, since loadNamingFailures() looks at the image's path when the read gives
    // nothing.
    _filePath = files->fullPathForFilename(path);
    // The path is empty when the file was not found; the log then shows the name that was asked
    // for.
    return loadNamingFailures(*this, _filePath.empty() ? path : _filePath, files->getDataFromFile(_filePath));
}

// The loader thread must not touch the file utilities' path cache: the path
// is read as given.
bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    _filePath = fullpath;
    // No path: the caller, which knew the name, has said it was not found.
    if (fullpath.empty()) return false;
    return loadNamingFailures(*this, fullpath, FileUtils::getInstance()->getDataFromFile(fullpath));
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    // The old picture is dropped even if the new data is then refused. The data must not point
    // into this image's own pixels, which are freed here.
    releaseData();
    _refusal.clear();
    _fileType = Format::UNKNOWN;
    if (!data || dataLen < 1) return false;

    const unsigned char* bytes = data;
    ssize_t length = dataLen;
    unsigned char* unpacked = nullptr;
    const bool ccz = ZipUtils::isCCZBuffer(data, dataLen);
    // Gzip is tested only when the data is not CCZ, so at most one of the two calls below fills
    // unpacked and a single free is enough.
    const bool gzip = !ccz && ZipUtils::isGZipBuffer(data, dataLen);
    if (ccz) length = ZipUtils::inflateCCZBuffer(data, dataLen, &unpacked);
    if (gzip) length = ZipUtils::inflateMemory(data, dataLen, &unpacked);
    if (ccz || gzip) {
        if (!unpacked || length <= 0) {
            std::free(unpacked);
            if (ccz && std::memcmp(data, "CCZp", 4) == 0 && !ZipUtils::hasCCZKey()) {
                _refusal = "masked CCZ data, and the program has set no key to unmask it";
            } else {
                _refusal = ccz ? "damaged or unsupported CCZ data" : "damaged gzip data";
            }
            return false;
        }
        bytes = unpacked;
    }

    // Detection looks at the unpacked bytes, so a gzipped PVR file is reported as PVR. One layer
    // is removed: gzip inside gzip matches no signature and ends up in the TGA branch.
    _fileType = detectFormat(bytes, length);
    bool ok = false;
    switch (_fileType) {
        case Format::JPG: ok = initWithJpegData(bytes, length); break;
        case Format::PNG: ok = initWithPngData(bytes, length); break;
        case Format::TIFF: ok = initWithTiffData(bytes, length); break;
        case Format::WEBP: ok = initWithWebpData(bytes, length); break;
        case Format::PVR: ok = initWithPVRData(bytes, length); break;
        case Format::ETC: ok = initWithETCData(bytes, length); break;
        case Format::S3TC: ok = initWithS3TCData(bytes, length); break;
        case Format::ATITC: ok = initWithATITCData(bytes, length); break;
        // TGA has no signature at its start, so it cannot be detected like the others and is tried
        // last.
        default: {
            TgaImage* tga = loadTgaFromBuffer(bytes, length);
            ok = tga && tga->status == TGA_OK && initWithTGAData(tga);
            freeTgaImage(tga);
            break;
        }
    }
    // The unpacked bytes end here, so a decoder must have copied whatever the image keeps. For
    // data that was not packed the pointer is null and free does nothing.
    std::free(unpacked);
    // A decoder may fail after it has stored part of its result; this keeps a failed image from
    // showing half a picture.
    if (!ok) releaseData();
    return ok;
}

// Each test checks the length before it reads, so truncated data falls through to UNKNOWN. A match
// is a guess from a few bytes; the decoder chosen still has to check the rest.
Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return Format::UNKNOWN;
    static const unsigned char kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char kTiffII[] = {0x49, 0x49, 0x2A, 0x00};
    static const unsigned char kTiffMM[] = {0x4D, 0x4D, 0x00, 0x2A};
    static const unsigned char kPvr3[] = {0x50, 0x56, 0x52, 0x03};

    if (dataLen >= 9 && startsWith(data, dataLen, kPngSignature, 8)) return Format::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    if (dataLen >= 5 && (startsWith(data, dataLen, kTiffII, 4) || startsWith(data, dataLen, kTiffMM, 4)))
        return Format::TIFF;
    // RIFF is a container that other kinds of file, such as WAV, use too, so the content type at
    // bytes 8 to 11 must match as well. Bytes 4 to 7 hold a size and are skipped.
    if (dataLen >= 13 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return Format::WEBP;
    // The two tags sit in different places, one at bytes 44 to 47 and the other at byte 0; the
    // minimum length covers both reads.
    if (dataLen >= 52 && (std::memcmp(data + 44, "PVR!", 4) == 0 || startsWith(data, dataLen, kPvr3, 4)))
        return Format::PVR;
    // isValidPkmHeader() is given no length, so the size must be checked before the call.
    if (dataLen >= 16 && isValidPkmHeader(data)) return Format::ETC;
    if (dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0) return Format::S3TC;
    // The tag starts at byte 1. Any KTX file is taken for ATITC here, whatever pixel format it
    // holds.
    if (dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0) return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int /*bitsPerComponent*/,
                            bool preMulti) {
    releaseData();
    // A negative length marks a size that pixelBytes() refuses. A 2 x 3 picture needs 2 * 3 * 4 =
    // 24 bytes: 20 bytes are refused, while of 30 bytes the first 24 are copied.
    const std::int64_t length = pixelBytes(width, height, 4);
    if (!data || length < 0 || dataLen < length) return false;
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!pixels) return false;
    std::memcpy(pixels, data, static_cast<std::size_t>(length));
    _width = width;
    _height = height;
    _preMulti = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

bool Image::isCompressed() const {
    const image_detail::FormatEntry* entry = image_detail::textureFormatEntry(_renderFormat);
    return entry && entry->compressed;
}

// Does not look at _preMulti, so a second call would darken the colours again; call it once per
// loaded picture.
void Image::premultiplyAlpha() {
    if (_renderFormat != PixelFormat::RGBA8888 || !_data) return;
    const std::int64_t length = pixelBytes(_width, _height, 4);
    // Width and height must not claim more pixels than the buffer holds, or the loop would write
    // past its end.
    if (length < 0 || length > _dataLen) return;
    for (std::int64_t i = 0; i < length; i += 4) {
        unsigned char* p = _data + i;
        // Adding 1 lets a shift by 8 stand in for a division by 255. Alpha 255 gives 256 and
        // leaves a colour of 200 at 200; alpha 128 gives 200 * 129 >> 8 = 100; alpha 0 gives 200
        // >> 8 = 0.
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _preMulti = true;
}

}  // namespace engine

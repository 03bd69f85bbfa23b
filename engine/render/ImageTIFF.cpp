#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tsize_t readProc(thandle_t handle, tdata_t buffer, tsize_t count) {
    auto* source = static_cast<TiffSource*>(handle);
    if (count <= 0 || source->offset >= source->size) return 0;
    const toff_t left = source->size - source->offset;
    const toff_t n = static_cast<toff_t>(count) < left ? static_cast<toff_t>(count) : left;
    std::memcpy(buffer, source->data + source->offset, static_cast<std::size_t>(n));
    source->offset += n;
    return static_cast<tsize_t>(n);
}

tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }

// Positions stay within [0, size]; any other request answers -1 and leaves
// the position where it was.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    const toff_t failed = static_cast<toff_t>(-1);
    switch (whence) {
        case SEEK_CUR:
            if (offset > source->size - source->offset) return failed;
            source->offset += offset;
            return source->offset;
        case SEEK_END:
            // Offsets are unsigned here: only the end itself can be reached.
            if (offset != 0) return failed;
            source->offset = source->size;
            return source->offset;
        default:
            if (offset > source->size) return failed;
            source->offset = offset;
            return source->offset;
    }
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// The data is in memory already: it is handed out as the file's mapping.
// The library only reads through it (the file is opened for reading), and
// its other read path, for files it cannot map, refuses uncompressed tiles
// whose size is not a multiple of its buffer's rounding.
int mapProc(thandle_t handle, tdata_t* base, toff_t* size) {
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<unsigned char*>(source->data);
    *size = source->size;
    return 1;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

// The library's messages are not ours to print; errors are counted so that
// an image read past damage can say so in one line of its own.
int countErrors(TIFF*, void* errors, const char*, const char*, va_list) {
    ++*static_cast<int*>(errors);
    return 1;
}
int ignoreWarnings(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// What a layout the library cannot turn into RGBA is, in words for the
// log line.
std::string describeUnreadLayout(TIFF* tif) {
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    std::string what = "TIFF of " + std::to_string(bits) + "-bit ";
    if (format == SAMPLEFORMAT_IEEEFP) {
        what += "floating-point samples";
    } else {
        what += format == SAMPLEFORMAT_INT ? "signed samples" : "samples";
        what += ", " + std::to_string(samples) + " a pixel";
        what += hasPhotometric ? ", photometric interpretation " + std::to_string(photometric)
                               : ", without a photometric interpretation";
    }
    return what + ", which this engine does not read";
}

// Grey of 8 or 16 bits a sample, with or without alpha and other extra
// samples, is read here rather than through the library's RGBA interface,
// which drops the alpha of 16-bit grey and misplaces the samples of the
// right-hand edge tiles of every grey layout but 8-bit grey alone.
struct GreyLayout {
    int bits = 0;               // 8 or 16
    std::uint16_t samples = 1;  // a pixel
    bool separate = false;      // one plane a sample
    bool whiteIsZero = false;
    bool alpha = false;       // the first extra sample is alpha
    bool associated = false;  // and the colour is premultiplied by it
};

bool readGreyLayout(TIFF* tif, GreyLayout* layout) {
    std::uint16_t photometric = 0;
    std::uint16_t bits = 0;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
    if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if ((bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout->samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (layout->samples < 1) return false;
    layout->bits = bits;
    layout->separate = planar == PLANARCONFIG_SEPARATE && layout->samples > 1;
    layout->whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    layout->alpha = layout->samples >= 2 && extraCount >= 1 && extra &&
                    (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    layout->associated = layout->alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    return true;
}

// The flips that turn the file's orientation into top-left rows, as the
// library's RGBA interface makes them (it does not transpose the
// orientations that would need it).
void orientationFlips(TIFF* tif, bool* horizontally, bool* vertically) {
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    *horizontally = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
                    orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
    *vertically = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT ||
                  orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_LEFTBOT;
}

// Reads grey (and alpha) strip by strip or tile by tile straight into
// RGBA pixels (zeroed by the caller). Damage leaves pixels transparent
// black: a pixel keeps what it was given only when its grey and, when there
// is one, its alpha were both read. False when any strip or tile could not
// be read whole.
bool readGrey(TIFF* tif, const GreyLayout& layout, std::uint32_t width, std::uint32_t height, unsigned char* rgba,
              std::string* refusal) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    std::uint32_t blockWidth = width;
    std::uint32_t blockHeight = height;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockHeight);
        blockHeight = std::min(blockHeight, height);
    }
    const tmsize_t blockSize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const int bytesPerSample = layout.bits / 8;
    const std::int64_t samplesInBlock = layout.separate ? 1 : layout.samples;
    const std::int64_t rowBytes = std::int64_t{blockWidth} * samplesInBlock * bytesPerSample;
    if (blockWidth == 0 || blockHeight == 0 || blockSize <= 0 || blockSize > image_detail::kMaxDataLength ||
        rowBytes * blockHeight > blockSize) {
        *refusal = "TIFF of grey samples in strips or tiles of a size it does not hold";
        return false;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(blockSize)));
    if (!block) {
        *refusal = "TIFF whose strips or tiles are too large for the memory free";
        return false;
    }
    bool flipHorizontally = false;
    bool flipVertically = false;
    orientationFlips(tif, &flipHorizontally, &flipVertically);
    auto pixelAt = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t toX = flipHorizontally ? width - 1 - x : x;
        const std::uint32_t toY = flipVertically ? height - 1 - y : y;
        return rgba + (static_cast<std::size_t>(toY) * width + toX) * 4;
    };
    // Sixteen-bit samples keep their high byte, as the library's RGBA
    // interface keeps it for the layouts it reads.
    const int shift = layout.bits - 8;
    auto sampleAt = [&](const unsigned char* row, std::int64_t index) -> unsigned char {
        const unsigned char* p = row + index * bytesPerSample;
        if (bytesPerSample == 1) return *p;
        std::uint16_t word;
        std::memcpy(&word, p, 2);
        return static_cast<unsigned char>(word >> shift);
    };
    const std::size_t blocksAcross = (width + blockWidth - 1) / blockWidth;
    const std::size_t blocksDown = (height + blockHeight - 1) / blockHeight;
    // Rows of each block whose grey was read: with alpha in a plane of its
    // own, alpha goes only where grey went.
    std::vector<std::uint32_t> greyRows(blocksAcross * blocksDown, 0);
    bool whole = true;
    const int planes = layout.separate && layout.alpha ? 2 : 1;
    for (int plane = 0; plane < planes; ++plane) {
        for (std::size_t down = 0; down < blocksDown; ++down) {
            for (std::size_t across = 0; across < blocksAcross; ++across) {
                const auto top = static_cast<std::uint32_t>(down * blockHeight);
                const auto left = static_cast<std::uint32_t>(across * blockWidth);
                const auto sample = static_cast<std::uint16_t>(plane);
                const std::uint32_t index =
                    tiled ? TIFFComputeTile(tif, left, top, 0, sample) : TIFFComputeStrip(tif, top, sample);
                const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, index, block, blockSize)
                                           : TIFFReadEncodedStrip(tif, index, block, blockSize);
                const std::uint32_t rows = std::min(blockHeight, height - top);
                const std::uint32_t columns = std::min(blockWidth, width - left);
                if (got < rowBytes * rows) whole = false;
                const auto rowsRead =
                    static_cast<std::uint32_t>(got < 0 ? 0 : std::min<std::int64_t>(rows, got / rowBytes));
                std::uint32_t& greyRead = greyRows[down * blocksAcross + across];
                if (plane == 0) greyRead = rowsRead;
                for (std::uint32_t row = 0; row < (plane == 0 ? rowsRead : greyRead); ++row) {
                    const unsigned char* in = block + std::int64_t{row} * rowBytes;
                    for (std::uint32_t column = 0; column < columns; ++column) {
                        unsigned char* pixel = pixelAt(left + column, top + row);
                        if (row >= rowsRead) {
                            // Grey without its alpha: nothing shows.
                            std::memset(pixel, 0, 4);
                            continue;
                        }
                        const std::int64_t first = std::int64_t{column} * samplesInBlock;
                        if (plane == 1) {
                            pixel[3] = sampleAt(in, first);
                            continue;
                        }
                        unsigned char level = sampleAt(in, first);
                        if (layout.whiteIsZero) level = static_cast<unsigned char>(255 - level);
                        pixel[0] = pixel[1] = pixel[2] = level;
                        if (!layout.alpha) {
                            pixel[3] = 255;
                        } else if (!layout.separate) {
                            pixel[3] = sampleAt(in, first + 1);
                        }
                    }
                }
            }
        }
    }
    std::free(block);
    return whole;
}

}  // namespace

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) return false;
    TiffSource source{data, static_cast<toff_t>(dataLen), 0};

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    int errors = 0;
    TIFFOpenOptionsSetErrorHandlerExtR(options, countErrors, &errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarnings, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(image_detail::kMaxDataLength));
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                  unmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool ok =
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1;
    ok = ok && image_detail::withinSizeCap("TIFF", width, height);
    GreyLayout grey;
    const bool ownGrey = ok && readGreyLayout(tif, &grey);
    // A layout neither this reader nor the library can turn into RGBA is
    // refused; damaged data in one they can is not.
    char why[1024];
    if (ok && !ownGrey && TIFFRGBAImageOK(tif, why) != 1) {
        _refusal = describeUnreadLayout(tif);
        ok = false;
    }
    const std::int64_t length = ok ? image_detail::pixelBytes(width, height, 4) : -1;
    unsigned char* pixels = nullptr;
    // Zero-filled: what damaged data leaves unwritten stays transparent.
    if (length > 0) pixels = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(length), 1));
    bool whole = false;
    const int errorsBeforeRead = errors;
    if (pixels && ownGrey) {
        std::string refusal;
        whole = readGrey(tif, grey, width, height, pixels, &refusal) && errors == errorsBeforeRead;
        if (!refusal.empty()) {
            _refusal = refusal;
            std::free(pixels);
            pixels = nullptr;
        }
    } else if (pixels) {
        // Read straight into the pixel buffer (malloc's alignment suits
        // 32-bit words), going on past damaged strips and tiles: the image
        // holds what the data gives. The library gives up at once only when
        // the first strip cannot be read; then nothing of it shows.
        whole = TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<std::uint32_t*>(pixels),
                                          ORIENTATION_TOPLEFT, 0) == 1 &&
                errors == errorsBeforeRead;
        // The library packs each pixel as a 32-bit ABGR word; lay it out as
        // R, G, B, A bytes whatever the machine's byte order.
        for (std::int64_t i = 0; i < length; i += 4) {
            std::uint32_t word;
            std::memcpy(&word, pixels + i, 4);
            pixels[i] = static_cast<unsigned char>(TIFFGetR(word));
            pixels[i + 1] = static_cast<unsigned char>(TIFFGetG(word));
            pixels[i + 2] = static_cast<unsigned char>(TIFFGetB(word));
            pixels[i + 3] = static_cast<unsigned char>(TIFFGetA(word));
        }
    }
    TIFFClose(tif);
    if (!pixels) return false;
    if (!whole) {
        logWarning("Image: %sTIFF of %u x %u pixels has damaged data; decoded as far as it goes",
                   _filePath.empty() ? "" : (_filePath + ": ").c_str(), width, height);
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    // The library's RGBA interface delivers associated (premultiplied)
    // alpha; grey keeps the file's alpha as it is stored, premultiplied only
    // when the file says so. What no read wrote is transparent black either
    // way.
    _preMulti = ownGrey ? grey.associated : true;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

}  // namespace engine

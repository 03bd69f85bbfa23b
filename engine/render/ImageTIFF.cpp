#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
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

// Whether the library hands out the file's own alpha unchanged where it
// is unassociated: it premultiplies colour by unassociated alpha, but
// contiguous grey with alpha passes through as stored. (Grey of other
// depths comes out opaque, where the flag makes no difference.)
bool deliversStraightAlpha(TIFF* tif) {
    std::uint16_t photometric = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    return grey && planar == PLANARCONFIG_CONTIG && extraCount >= 1 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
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
    // A layout the library cannot turn into RGBA is refused; damaged data
    // in one it can is not.
    char why[1024];
    if (ok && TIFFRGBAImageOK(tif, why) != 1) {
        _refusal = describeUnreadLayout(tif);
        ok = false;
    }
    const bool straight = ok && deliversStraightAlpha(tif);
    const std::int64_t length = ok ? image_detail::pixelBytes(width, height, 4) : -1;
    unsigned char* pixels = nullptr;
    // Zero-filled: what damaged data leaves unwritten stays transparent.
    if (length > 0) pixels = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(length), 1));
    bool whole = false;
    if (pixels) {
        // Read straight into the pixel buffer (malloc's alignment suits
        // 32-bit words), going on past damaged strips and tiles: the image
        // holds what the data gives. The library gives up at once only when
        // the first strip cannot be read; then nothing of it shows.
        const int errorsBeforeRead = errors;
        whole = TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<std::uint32_t*>(pixels),
                                          ORIENTATION_TOPLEFT, 0) == 1 &&
                errors == errorsBeforeRead;
    }
    TIFFClose(tif);
    if (!pixels) return false;
    if (!whole) {
        logWarning("Image: %sTIFF of %u x %u pixels has damaged data; decoded as far as it goes",
                   _filePath.empty() ? "" : (_filePath + ": ").c_str(), width, height);
    }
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
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    // The library's RGBA interface delivers associated (premultiplied) alpha
    // but for grey with unassociated alpha; what it did not write is
    // transparent black either way.
    _preMulti = !straight;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

}  // namespace engine

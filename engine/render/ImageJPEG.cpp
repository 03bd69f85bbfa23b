#include <cstdio>  // the library's header needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool dataEndedEarly;
    int badPrecision;  // the precision the library refused, or 0
};

// As for PNG: all state the decode changes after setjmp lives outside the
// frame that calls it.
struct JpegDecode {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    bool created = false;
    unsigned char* pixels = nullptr;
    std::int64_t length = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    unsigned char* cmykRow = nullptr;  // one row as the library gives CMYK
    std::string refusal;
};

// CMYK in JPEG files is stored inverted (0 is full ink), as the files
// that carry it are written: a channel's light is its value times the
// black channel's, rounded to the nearest level (cut, most pixels would
// come out a level dark).
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<unsigned char>((cmyk[0] * k + 127) / 255);
        rgb[1] = static_cast<unsigned char>((cmyk[1] * k + 127) / 255);
        rgb[2] = static_cast<unsigned char>((cmyk[2] * k + 127) / 255);
    }
}

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // Samples of a precision the library was not built for (12-bit ones,
    // to an 8-bit build) are no damage: the refusal says what they are.
    if (cinfo->err->msg_code == JERR_BAD_PRECISION) error->badPrecision = cinfo->err->msg_parm.i[0];
    std::longjmp(error->jump, 1);
}

// The library pads data that ends early (a file cut short, or one without
// its end marker) and only warns: the picture is decoded as far as the data
// goes. Other messages are not ours to print.
void onMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegErrorManager*>(cinfo->err)->dataEndedEarly = true;
    }
}

bool decode(JpegDecode* d, const unsigned char* data, ssize_t dataLen) {
    d->cinfo.err = jpeg_std_error(&d->error.pub);
    d->error.pub.error_exit = onError;
    d->error.pub.emit_message = onMessage;
    if (setjmp(d->error.jump)) return false;

    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(dataLen));
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!image_detail::withinSizeCap("JPEG", d->cinfo.image_width, d->cinfo.image_height)) return false;
    const J_COLOR_SPACE space = d->cinfo.jpeg_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_RGB && space != JCS_YCbCr && space != JCS_CMYK && space != JCS_YCCK) {
        d->refusal = "JPEG of " + std::to_string(d->cinfo.num_components) +
                     " components in no colour space the library knows, which this engine does not read";
        return false;
    }
    const bool grey = d->cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // The library turns YCCK into CMYK but neither into RGB: that last step
    // is done here, a row at a time.
    const bool cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
    if (grey) {
        d->format = PixelFormat::I8;
    } else {
        d->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        d->format = PixelFormat::RGB888;
    }
    // Refuse oversized pictures before the library sets up its own buffers,
    // and bound those: progressive files keep every coefficient (two bytes
    // each) until the end.
    if (image_detail::pixelBytes(d->cinfo.image_width, d->cinfo.image_height, grey ? 1 : 3) < 0) return false;
    d->cinfo.mem->max_memory_to_use = static_cast<long>(2 * image_detail::kMaxDataLength + (16 << 20));
    jpeg_start_decompress(&d->cinfo);

    const int components = grey ? 1 : 3;
    const std::int64_t rowBytes = image_detail::pixelBytes(d->cinfo.output_width, 1, components);
    d->length = image_detail::pixelBytes(d->cinfo.output_width, d->cinfo.output_height, components);
    if (rowBytes < 0 || d->length < 0 || d->cinfo.output_components != (cmyk ? 4 : components)) return false;
    d->pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(d->length)));
    if (!d->pixels) return false;
    if (cmyk) {
        d->cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(d->cinfo.output_width) * 4));
        if (!d->cmykRow) return false;
    }
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        unsigned char* out = d->pixels + static_cast<std::int64_t>(d->cinfo.output_scanline) * rowBytes;
        JSAMPROW row = cmyk ? d->cmykRow : out;
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
        if (cmyk) cmykToRgb(d->cmykRow, out, d->cinfo.output_width);
    }
    // No finishing step: whatever follows the last scanline (the end
    // marker, or nothing) does not change the picture.
    d->width = static_cast<int>(d->cinfo.output_width);
    d->height = static_cast<int>(d->cinfo.output_height);
    return true;
}

}  // namespace

bool Image::initWithJpegData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) return false;
    JpegDecode d;
    const bool ok = decode(&d, data, dataLen);
    if (d.created) jpeg_destroy_decompress(&d.cinfo);
    std::free(d.cmykRow);
    if (!ok) {
        std::free(d.pixels);
        _refusal = d.refusal;
        if (d.error.badPrecision != 0) {
            _refusal = "JPEG of " + std::to_string(d.error.badPrecision) +
                       "-bit samples, which this engine does not read (it reads 8-bit ones)";
        }
        return false;
    }
    if (d.error.dataEndedEarly) {
        logWarning("Image: %sJPEG of %d x %d pixels ends before its end marker; decoded as far as the data goes",
                   _filePath.empty() ? "" : (_filePath + ": ").c_str(), d.width, d.height);
    }
    _width = d.width;
    _height = d.height;
    _renderFormat = d.format;
    _preMulti = false;
    _data = d.pixels;
    _dataLen = static_cast<ssize_t>(d.length);
    return true;
}

}  // namespace engine

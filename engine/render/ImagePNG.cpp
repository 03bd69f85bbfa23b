/*
 * Decodes PNG data from memory through libpng into one buffer. initWithPngData checks the
 * signature, creates the library's structures and runs decode, which asks for 8-bit channels; a
 * library error in there jumps back to its setjmp and comes out as false. The buffers hang on
 * PngDecode, so the caller can free them after a failure and hand the pixels to the image after a
 * success.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

namespace {

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

// Everything the decode touches after setjmp lives here, outside the frame
// that calls setjmp, so its values are well defined after a library error.
struct PngDecode {
    PngSource source{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    unsigned char* pixels = nullptr;
    std::int64_t length = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // offset never passes size, so the subtraction cannot wrap. png_error does not return: it ends
    // in the jump back to decode, and the copy below runs only when enough bytes are left.
    if (count > source->size - source->offset) png_error(png, "pngReaderCallback failed");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

// Errors end the decode quietly; warnings are dropped.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

bool decode(PngDecode* d) {
    // The jump target is valid only while this frame lives, so library calls that may raise an
    // error belong below this line.
    if (setjmp(png_jmpbuf(d->png))) return false;

    png_set_read_fn(d->png, &d->source, readFromMemory);
    png_read_info(d->png, d->info);
    d->width = png_get_image_width(d->png, d->info);
    d->height = png_get_image_height(d->png, d->info);
    if (!image_detail::withinSizeCap("PNG", d->width, d->height)) return false;
    int bitDepth = png_get_bit_depth(d->png, d->info);
    const int colorType = png_get_color_type(d->png, d->info);

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(d->png);
        // Keeps the packing step below from being requested for grey samples that are already
        // widened.
        bitDepth = 8;
    }
    // Transparency given in a tRNS chunk becomes a real alpha channel: RGB turns into RGBA, grey
    // into grey with alpha.
    if (png_get_valid(d->png, d->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d->png);
    if (bitDepth == 16) {
        png_set_strip_16(d->png);
    } else if (bitDepth < 8) {
        png_set_packing(d->png);
    }
    png_set_interlace_handling(d->png);
    // From here on the info describes the output and not the file, so the colour type and row size
    // must be read after it. A palette file now counts as RGB or RGBA.
    png_read_update_info(d->png, d->info);
    d->colorType = png_get_color_type(d->png, d->info);

    const std::int64_t rowBytes = static_cast<std::int64_t>(png_get_rowbytes(d->png, d->info));
    if (image_detail::pixelBytes(d->width, 1, 1) < 0 || image_detail::pixelBytes(rowBytes, d->height, 1) < 0)
        return false;
    d->length = rowBytes * d->height;
    // Deflate cannot expand data more than about 1032 times: a file too
    // small to hold the pixels fails before the buffer is made.
    if (d->length > static_cast<std::int64_t>(d->source.size) * 1032) return false;
    d->pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(d->length)));
    d->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * d->height));
    if (!d->pixels || !d->rows) return false;
    for (png_uint_32 y = 0; y < d->height; ++y) d->rows[y] = d->pixels + y * rowBytes;
    png_read_image(d->png, d->rows);
    // Reads on to the end chunk, so a file cut off after its pixels is refused as well.
    png_read_end(d->png, nullptr);
    return true;
}

}  // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) return false;

    PngDecode d;
    d.source = PngSource{data, static_cast<std::size_t>(dataLen), 0};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    bool ok = d.info && decode(&d);
    // Done before the result is looked at, so both outcomes release the library's structures; the
    // pixels are separate memory and outlast them.
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    std::free(d.rows);
    if (!ok) {
        std::free(d.pixels);
        return false;
    }

    _width = static_cast<int>(d.width);
    _height = static_cast<int>(d.height);
    switch (d.colorType) {
        case PNG_COLOR_TYPE_GRAY: _renderFormat = PixelFormat::I8; break;
        case PNG_COLOR_TYPE_RGB: _renderFormat = PixelFormat::RGB888; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: _renderFormat = PixelFormat::AI88; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: _renderFormat = PixelFormat::RGBA8888; break;
        default: break;
    }
    _data = d.pixels;
    _dataLen = static_cast<ssize_t>(d.length);
    // Comes after the fields are set, because premultiplyAlpha works on the image's own buffer and
    // goes by its render format. Grey with alpha keeps its alpha unmultiplied.
    if (d.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        premultiplyAlpha();
    } else {
        _preMulti = false;
    }
    return true;
}

}  // namespace engine

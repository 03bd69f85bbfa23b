/*
 * Decodes WebP data into RGBA pixels of four bytes. The header is read first, so that the size cap
 * and byte length are settled before pixel memory is allocated; still pictures then decode
 * straight into the image's own buffer, while animations go through the demux library's decoder,
 * whose first canvas is copied out.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdlib>
#include <cstring>

#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

// An animation shows its first frame, laid on the canvas as the animation
// would show it, as still pictures do elsewhere. The canvas size has passed
// the size cap already: the library allocates it.
bool Image::initWithFirstWebpFrame(const unsigned char* data, ssize_t dataLen, std::int64_t length) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // Only points at the caller's bytes, which must stay valid until the decoder is deleted.
    const WebPData bytes{data, static_cast<std::size_t>(dataLen)};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&bytes, &options);
    if (!decoder) {
        _refusal = "animated WebP whose frames are damaged";
        return false;
    }
    WebPAnimInfo info;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    // The caller's length came from the features read earlier; the canvas must match it exactly,
    // since that many bytes are copied from it below.
    const bool ok = WebPAnimDecoderGetInfo(decoder, &info) && info.frame_count > 0 &&
                    image_detail::pixelBytes(info.canvas_width, info.canvas_height, 4) == length &&
                    WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) && canvas;
    // The canvas belongs to the decoder and goes away with it, so the pixels are copied before
    // WebPAnimDecoderDelete.
    auto* pixels = ok ? static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length))) : nullptr;
    if (pixels) std::memcpy(pixels, canvas, static_cast<std::size_t>(length));
    WebPAnimDecoderDelete(decoder);
    if (!pixels) {
        // Running out of memory also ends here, but it says nothing about the file, so no refusal
        // is recorded for it.
        if (!ok) _refusal = "animated WebP whose first frame is damaged";
        return false;
    }
    _width = static_cast<int>(info.canvas_width);
    _height = static_cast<int>(info.canvas_height);
    _renderFormat = PixelFormat::RGBA8888;
    _preMulti = false;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, static_cast<std::size_t>(dataLen), &config.input) != VP8_STATUS_OK) return false;
    if (!image_detail::withinSizeCap("WebP", config.input.width, config.input.height)) return false;
    const std::int64_t length = image_detail::pixelBytes(config.input.width, config.input.height, 4);
    if (length < 0) return false;
    if (config.input.has_animation) return initWithFirstWebpFrame(data, dataLen, length);

    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!pixels) return false;
    config.output.colorspace = MODE_RGBA;
    // The library writes into our buffer instead of allocating one. Rows are packed: a width of
    // 100 gives a stride of 400, and 50 rows fill all 20000 bytes.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = config.input.width * 4;
    config.output.u.RGBA.size = static_cast<std::size_t>(length);
    const bool ok = WebPDecode(data, static_cast<std::size_t>(dataLen), &config) == VP8_STATUS_OK;
    // External memory is not freed by this call, so pixels is still ours to keep or, on failure,
    // to free.
    WebPFreeDecBuffer(&config.output);
    if (!ok) {
        std::free(pixels);
        return false;
    }
    _width = config.input.width;
    _height = config.input.height;
    _renderFormat = PixelFormat::RGBA8888;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

}  // namespace engine

#include <webp/decode.h>

#include <cstdlib>

#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, static_cast<std::size_t>(dataLen), &config.input) != VP8_STATUS_OK) return false;
    if (!image_detail::withinSizeCap("WebP", config.input.width, config.input.height)) return false;
    const std::int64_t length = image_detail::pixelBytes(config.input.width, config.input.height, 4);
    if (length < 0) return false;

    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!pixels) return false;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = config.input.width * 4;
    config.output.u.RGBA.size = static_cast<std::size_t>(length);
    const bool ok = WebPDecode(data, static_cast<std::size_t>(dataLen), &config) == VP8_STATUS_OK;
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

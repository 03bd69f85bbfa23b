/*
 * Decodes a PKM file of one ETC1 picture into a malloc'd RGB888 buffer and sets the image's fields
 * only once the decoder has succeeded.
 */
#include <cstdlib>

#include "engine/render/Etc1Decoder.h"
#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"

namespace engine {

// ETC1 is always decoded in software: no device this engine runs on samples
// it.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < kPkmHeaderSize || !isValidPkmHeader(data)) return false;
    const std::uint32_t width = getPkmWidth(data);
    const std::uint32_t height = getPkmHeight(data);
    if (!image_detail::withinSizeCap("ETC", width, height)) return false;
    // A side of 0 passes the size cap but gives -1 here.
    const std::int64_t length = image_detail::pixelBytes(width, height, 3);
    if (length < 0) return false;
    // The decoder is given no input length, so the blocks must be known to be whole before it
    // runs.
    if (etc1DataSize(width, height) > dataLen - kPkmHeaderSize) return false;

    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!pixels) return false;
    // Rows are packed without padding: 10 pixels take 30 bytes.
    if (decodeEtc1Image(data + kPkmHeaderSize, pixels, width, height, 3, width * 3) != 0) {
        std::free(pixels);
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGB888;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

}  // namespace engine

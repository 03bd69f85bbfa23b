/*
 * Turns an already decoded TGA into the image's pixels without copying them: the buffer itself
 * changes owner. Pixel type and depth choose the format, and a combination outside those listed is
 * refused.
 */
#include <cstdlib>

#include "engine/render/Image.h"
#include "engine/render/ImageDetail.h"
#include "engine/render/TgaImage.h"

namespace engine {

// After the first check the buffer is consumed either way, kept on success or freed on refusal,
// and tga->imageData is null. When that first check fails, tga is left untouched.
bool Image::initWithTGAData(TgaImage* tga) {
    if (!tga || tga->status != TGA_OK || !tga->imageData) return false;
    PixelFormat format = PixelFormat::NONE;
    if (tga->type == 2 || tga->type == 10) {
        switch (tga->pixelDepth) {
            case 32: format = PixelFormat::RGBA8888; break;
            case 24: format = PixelFormat::RGB888; break;
            case 16:
                // The reader has turned the file's A1 R5 G5 B5 words into
                // this format's R5 G5 B5 A1.
                format = PixelFormat::RGB5A1;
                break;
            default: break;
        }
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    // Depth is in bits: 100 x 50 at 24 bits gives 100 * 50 * 3 = 15000 bytes.
    const std::int64_t length = image_detail::pixelBytes(tga->width, tga->height, tga->pixelDepth / 8);
    if (format == PixelFormat::NONE || length < 0) {
        std::free(tga->imageData);
        tga->imageData = nullptr;
        return false;
    }
    // Comes after the last refusal, so a TGA that is turned down leaves the image's earlier pixels
    // in place.
    releaseData();
    _width = tga->width;
    _height = tga->height;
    _renderFormat = format;
    _data = tga->imageData;
    tga->imageData = nullptr;
    _dataLen = static_cast<ssize_t>(length);
    _fileType = Format::TGA;
    _preMulti = false;
    return true;
}

}  // namespace engine

// Feeds arbitrary bytes to image decoding, once with the default device
// answers (compressed data decoded in software) and once with a device that
// keeps every format, then reads every byte the image hands out and checks
// that each level holds the pixels its size promises.
#include <cstddef>
#include <cstdint>

#include "engine/render/Image.h"
#include "engine/render/ZipUtils.h"

namespace {

class KeepEverything : public engine::ImageFormatSupport {
public:
    bool canKeepFormat(engine::PixelFormat) const override { return true; }
    bool supportsNPOT() const override { return true; }
};

int bitsPerPixel(engine::PixelFormat format) {
    using engine::PixelFormat;
    switch (format) {
        case PixelFormat::BGRA8888:
        case PixelFormat::RGBA8888: return 32;
        case PixelFormat::RGB888: return 24;
        case PixelFormat::RGB565:
        case PixelFormat::AI88:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1: return 16;
        case PixelFormat::A8:
        case PixelFormat::I8: return 8;
        default: return 0;  // compressed: lengths are the file's business
    }
}

volatile unsigned g_sink;

void check(const engine::Image& image) {
    unsigned sum = 0;
    for (ssize_t i = 0; i < image.getDataLen(); ++i) sum += image.getData()[i];
    const int bpp = bitsPerPixel(image.getRenderFormat());
    std::int64_t width = image.getWidth();
    std::int64_t height = image.getHeight();
    if (width <= 0 || height <= 0) __builtin_trap();
    if (bpp && image.getDataLen() < width * height * bpp / 8) __builtin_trap();
    for (int level = 0; level < image.getNumberOfMipmaps(); ++level) {
        const engine::MipmapInfo& info = image.getMipmaps()[level];
        for (int i = 0; i < info.len; ++i) sum += info.address[i];
        if (bpp && info.len < width * height * bpp / 8) __builtin_trap();
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keyed = [] {
        engine::ZipUtils::setCCZKey(0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u);
        return true;
    }();
    (void)keyed;
    static const KeepEverything keepEverything;
    for (int pass = 0; pass < 2; ++pass) {
        engine::Image::setFormatSupport(pass ? &keepEverything : nullptr);
        auto* image = new engine::Image();
        if (image->initWithImageData(data, static_cast<ssize_t>(size))) check(*image);
        image->release();
    }
    engine::Image::setFormatSupport(nullptr);
    return 0;
}

#include "engine/render/TextureStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/core/Device.h"
#include "engine/render/GL.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// The converted pixels, freed when they are a copy of the image's.
struct ConvertedPixels {
    const unsigned char* source = nullptr;
    unsigned char* data = nullptr;
    ssize_t length = 0;
    ~ConvertedPixels() {
        if (data != source) std::free(data);
    }
};

GLint unpackAlignment(std::int64_t bytesPerRow) {
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

}  // namespace

bool makeTextureStore(const Image& image, PixelFormat format, int maxTextureSize, TextureStore& out,
                      const StoreBands& bands) {
    out = TextureStore{};
    // Levels, compressed blocks and the PVR files' own alpha setting stay
    // with the main thread's upload, which knows them all.
    if (image.getData() == nullptr || image.isCompressed() || image.getNumberOfMipmaps() > 1 ||
        image.getFileType() == Image::Format::PVR) {
        return false;
    }
    const int width = image.getWidth();
    const int height = image.getHeight();
    if (width < 1 || height < 1) return false;
    if (maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize)) return false;

    const PixelFormat renderFormat = image.getRenderFormat();
    const PixelFormat wanted = (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? renderFormat : format;
    ConvertedPixels pixels;
    pixels.source = image.getData();
    const PixelFormat uploadFormat = Texture2D::convertDataToFormat(image.getData(), image.getDataLen(), renderFormat,
                                                                    wanted, &pixels.data, &pixels.length);
    const auto& formats = Texture2D::getPixelFormatInfoMap();
    const auto found = formats.find(uploadFormat);
    if (found == formats.end() || found->second.compressed) return false;
    const Texture2D::PixelFormatInfo& info = found->second;
    const std::int64_t count = std::int64_t{width} * height;
    if (pixels.length < count * info.bpp / 8) return false;

    // A clear picture is stored as one transparent texel, as on the main
    // thread: it samples the same everywhere for a fraction of the memory.
    const bool clear = Texture2D::isLevelClear(pixels.data, uploadFormat, count);
    static const unsigned char kClearTexel[8] = {};
    const int storeWidth = clear ? 1 : width;
    const int storeHeight = clear ? 1 : height;
    const unsigned char* texels = clear ? kClearTexel : pixels.data;

    // Each run of GL calls between the caller's beginCalls and endCalls.
    struct CallRun {
        const StoreBands& bands;
        bool open = false;
        void begin() {
            if (bands.beginCalls) bands.beginCalls();
            open = true;
        }
        void end() {
            if (open && bands.endCalls) bands.endCalls();
            open = false;
        }
        ~CallRun() { end(); }
    } run{bands};

    const std::int64_t rowBytes = std::int64_t{storeWidth} * info.bpp / 8;
    const std::int64_t storeBytes = rowBytes * storeHeight;
    const bool inBands = bands.bandBytes != 0 && storeBytes > static_cast<std::int64_t>(bands.bandBytes);
    // The driver's block for the store comes straight from the system, all
    // fresh pages, above the allocator's large-block size: touched here,
    // before the run begins (a 2048 x 2048 store's 16 MB take milliseconds
    // to touch, which other contexts' work need not wait for). The driver
    // keeps texels at up to four bytes each, its rows padded a little: the
    // touched block is made large enough.
    std::optional<Device::TouchedBlock> pages;
    if (storeBytes >= static_cast<std::int64_t>(Device::kLargeBlockBytes)) {
        pages.emplace(static_cast<std::size_t>((std::int64_t{storeWidth} + 64) * (storeHeight + 64) * 4));
    }

    run.begin();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(rowBytes));
    if (pages) pages->handOver();
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info.internalFormat), storeWidth, storeHeight, 0, info.format,
                 info.type, inBands ? nullptr : texels);
    // The allocator is set back at once: the driver's later blocks are its
    // own business.
    pages.reset();
    bool uploaded = glGetError() == GL_NO_ERROR;
    if (inBands) {
        const auto bandBytes = static_cast<std::int64_t>(bands.bandBytes);
        const int bandRows = static_cast<int>(std::max<std::int64_t>(1, bandBytes / rowBytes));
        for (int y = 0; uploaded && y < storeHeight; y += bandRows) {
            if (y > 0) {
                // The store stays bound: other contexts' work between two
                // runs does not touch this context's bindings.
                run.end();
                run.begin();
            }
            const int rows = std::min(bandRows, storeHeight - y);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, storeWidth, rows, info.format, info.type, texels + rowBytes * y);
            uploaded = glGetError() == GL_NO_ERROR;
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!uploaded) {
        glDeleteTextures(1, &name);
        return false;
    }
    // Another context may only sample what this one's driver has finished:
    // the store's pages are touched and filled here, not in the screen's
    // frame.
    glFinish();
    run.end();

    out.name = name;
    out.pixelFormat = uploadFormat;
    out.pixelsWide = width;
    out.pixelsHigh = height;
    out.premultipliedAlpha = image.isPremultipliedAlphaKnown() && image.isPremultipliedAlpha();
    out.clear = clear;
    out.storedAsOneTexel = clear;
    out.opaque = !clear && Texture2D::isLevelOpaque(pixels.data, uploadFormat, count);
    return true;
}

void deleteTextureStore(TextureStore& store) {
    if (store.name == 0) return;
    GLuint name = store.name;
    glDeleteTextures(1, &name);
    store.name = 0;
}

}  // namespace engine

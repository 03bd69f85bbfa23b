/*
 * Turns a decoded image into a GL texture in two phases. prepare makes no GL calls of its own: it
 * settles format, size and the one-texel shortcut, and refuses what it cannot describe. Repeated
 * calls to step then create the store and fill it, with _rowsDone carrying the progress from one
 * call to the next. The upload owns the texture name until take clears it, so call take only after
 * step has returned true.
 */
#include "engine/render/TextureStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Configuration.h"
#include "engine/render/GL.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// GL takes each row to start at a multiple of this value, while the rows here are tightly packed,
// so it has to divide the row's bytes. Three 24-bit texels make 9 bytes and give 1; with an
// alignment of 4, GL would step 12 bytes per row and skew the picture.
GLint unpackAlignment(std::int64_t bytesPerRow) {
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

// Null for a compressed format or one missing from the map. prepare turns that into a refusal,
// which is why step can dereference the result unchecked.
const Texture2D::PixelFormatInfo* formatInfo(PixelFormat format) {
    const auto& formats = Texture2D::getPixelFormatInfoMap();
    const auto found = formats.find(format);
    return found == formats.end() || found->second.compressed ? nullptr : &found->second;
}

}  // namespace

std::unique_ptr<TextureUpload> TextureUpload::prepare(Image* image, PixelFormat format) {
    if (image == nullptr || image->getData() == nullptr || image->isCompressed() || image->getNumberOfMipmaps() > 1 ||
        image->getFileType() == Image::Format::PVR || image->getWidth() < 1 || image->getHeight() < 1) {
        return nullptr;
    }
    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormat wanted = (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? renderFormat : format;
    unsigned char* pixels = nullptr;
    ssize_t length = 0;
    // The result is either the image's own buffer or a new one, and comparing the pointers below
    // tells which, and so who frees it.
    const PixelFormat uploadFormat =
        Texture2D::convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, wanted, &pixels, &length);
    // Made before the remaining checks, so that a refusal further down frees the converted copy
    // through the destructor.
    std::unique_ptr<TextureUpload> upload(new TextureUpload());
    // A converted copy is all the store needs: the decoded picture is not
    // held beside it.
    if (pixels != image->getData()) {
        upload->_converted = pixels;
        upload->_convertedBytes = static_cast<std::size_t>(std::max<ssize_t>(length, 0));
    } else {
        // _texels will point into the image's buffer, so the image has to be held as long as the
        // pixels are.
        upload->_image = RefPtr<Image>(image);
    }
    upload->_texels = pixels;

    const Texture2D::PixelFormatInfo* info = formatInfo(uploadFormat);
    const std::int64_t count = std::int64_t{image->getWidth()} * image->getHeight();
    // Uploading reads this many bytes, so shorter data is refused: 100 x 50 texels of 16 bits need
    // 10000. The count is 64-bit to keep the product from overflowing an int.
    if (info == nullptr || length < count * info->bpp / 8) return nullptr;
    TextureStore& store = upload->_store;
    store.pixelFormat = uploadFormat;
    store.pixelsWide = image->getWidth();
    store.pixelsHigh = image->getHeight();
    store.premultipliedAlpha = image->isPremultipliedAlphaKnown() && image->isPremultipliedAlpha();
    // A clear picture is stored as one transparent texel: it samples the
    // same everywhere for a fraction of the memory.
    store.clear = Texture2D::isLevelClear(pixels, uploadFormat, count);
    store.storedAsOneTexel = store.clear;
    // Both scans read the pixels, so they come before the pixels are let go.
    store.opaque = !store.clear && Texture2D::isLevelOpaque(pixels, uploadFormat, count);
    // One transparent texel needs none of the picture's pixels.
    if (store.storedAsOneTexel) upload->letPixelsGo();
    return upload;
}

TextureUpload::~TextureUpload() {
    if (_store.name != 0) GLStateCache::deleteTexture(_store.name);
    std::free(_converted);
}

// Returns true so that step can pass it straight on as "nothing more to do". Zeroing the name
// keeps the destructor from deleting the texture a second time.
bool TextureUpload::fail() {
    if (_store.name != 0) GLStateCache::deleteTexture(_store.name);
    _store.name = 0;
    _failed = true;
    letPixelsGo();
    return true;
}

// Can be called repeatedly, since freeing null does nothing and each field is reset.
void TextureUpload::letPixelsGo() {
    _image = nullptr;
    std::free(_converted);
    _converted = nullptr;
    _convertedBytes = 0;
    _texels = nullptr;
}

std::size_t TextureUpload::heldBytes() const {
    const std::size_t own =
        _image != nullptr ? static_cast<std::size_t>(std::max<ssize_t>(_image->getDataLen(), 0)) : 0;
    return own + _convertedBytes;
}

bool TextureUpload::step() {
    if (_failed) return true;
    const Texture2D::PixelFormatInfo& info = *formatInfo(_store.pixelFormat);
    static const unsigned char kClearTexel[8] = {};
    const int width = _store.storedAsOneTexel ? 1 : _store.pixelsWide;
    const int height = _store.storedAsOneTexel ? 1 : _store.pixelsHigh;
    // prepare has already dropped the pixels of a clear picture, so _texels is null in that case
    // and the zero texel stands in.
    const unsigned char* texels = _store.storedAsOneTexel ? kClearTexel : _texels;
    const std::int64_t rowBytes = std::int64_t{width} * info.bpp / 8;
    // Further calls after the last row end here, before any GL call and before the released pixels
    // could be read.
    if (_rowsDone >= height) return true;

    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(rowBytes));
    // Errors left over from earlier calls must not be taken for ours.
    while (glGetError() != GL_NO_ERROR) {}
    if (_rowsDone < 0) {
        // An unknown limit (no GL information gathered yet) refuses nothing.
        const int maxSize = Configuration::getInstance()->getMaxTextureSize();
        if (maxSize > 0 && (width > maxSize || height > maxSize)) return fail();
        // With 1 MiB bands, a 2048 x 2048 picture of 32-bit texels has 8192-byte rows and 16 MiB
        // in all: one step makes the empty store, then 16 steps send 128 rows each.
        const bool inBands = _bandBytes != 0 && rowBytes * height > static_cast<std::int64_t>(_bandBytes);
        GLuint name = 0;
        glGenTextures(1, &name);
        // Recorded at once, so that fail and the destructor can delete the texture whatever
        // happens next.
        _store.name = name;
        GLStateCache::bindTexture2D(name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                     info.type, inBands ? nullptr : texels);
        _rowsDone = inBands ? 0 : height;
    } else {
        // At least one row, or a row wider than a band would give zero and the upload would never
        // advance.
        const int bandRows =
            static_cast<int>(std::max<std::int64_t>(1, static_cast<std::int64_t>(_bandBytes) / rowBytes));
        const int rows = std::min(bandRows, height - _rowsDone);
        // Other textures may have been bound since the previous step.
        GLStateCache::bindTexture2D(_store.name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, _rowsDone, width, rows, info.format, info.type,
                        texels + rowBytes * _rowsDone);
        _rowsDone += rows;
    }
    if (glGetError() != GL_NO_ERROR) return fail();
    if (_rowsDone < height) return false;
    // The driver holds its own copy now: a large picture's decoded pixels
    // need not wait for whoever holds the upload to let it go.
    letPixelsGo();
    return true;
}

TextureStore TextureUpload::take() {
    TextureStore out = _store;
    // Ownership passes to the caller here; the destructor then finds no name to delete.
    _store.name = 0;
    return out;
}

}  // namespace engine

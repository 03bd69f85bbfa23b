/*
 * Makes GL textures out of decoded images, raw pixels and drawn text, and keeps the size, format
 * and flags that drawing relies on. An image is converted if another format is wanted, scanned for
 * being wholly transparent, then sent through initWithData or directly to initWithMipmaps, where
 * the GL object is created; text ends there too, while initWithStore takes over an object made
 * beforehand. That upload resets the flags, so callers set premultiplied alpha and the one-texel
 * state after it. The format table and two defaults are shared by all textures; uploads and filter
 * changes need the GL context current.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/TextureStore.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// AUTO keeps an image in the format it was decoded to, and text in RGBA8888. A change affects
// later loads only.
PixelFormat g_defaultAlphaPixelFormat = PixelFormat::AUTO;
// Consulted just for PVR images that can't tell themselves whether their colours are
// premultiplied.
bool g_pvrHavePremultipliedAlpha = false;

using GLStateCache::bindTexture2D;
using GLStateCache::deleteTexture;

// Fills the format and type of compressed entries, which glCompressedTexImage2D doesn't take.
constexpr unsigned kNoGLEnum = static_cast<unsigned>(-1);

// The one place that ties a pixel format to its GL enums and bits per pixel. A format left out
// here is refused by initWithMipmaps and counts as 0 bits per pixel.
Texture2D::PixelFormatInfoMap buildPixelFormatInfoMap() {
    using Info = Texture2D::PixelFormatInfo;
    Texture2D::PixelFormatInfoMap map;
    map.emplace(PixelFormat::BGRA8888, Info{0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true});
    map.emplace(PixelFormat::RGBA8888, Info{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true});
    // RGBA4444 and RGB5A1 share GL_RGBA with RGBA8888; only the type tells GL how the bits are
    // packed.
    map.emplace(PixelFormat::RGBA4444, Info{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true});
    map.emplace(PixelFormat::RGB5A1, Info{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true});
    map.emplace(PixelFormat::RGB565, Info{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false});
    map.emplace(PixelFormat::RGB888, Info{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false});
    map.emplace(PixelFormat::A8, Info{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false});
    map.emplace(PixelFormat::I8, Info{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false});
    map.emplace(PixelFormat::AI88, Info{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true});
    map.emplace(PixelFormat::PVRTC2, Info{GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false});
    map.emplace(PixelFormat::PVRTC2A, Info{GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true});
    map.emplace(PixelFormat::PVRTC4, Info{GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false});
    map.emplace(PixelFormat::PVRTC4A, Info{GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true});
    return map;
}

// Built before main so that the image decoders on the loader thread only
// ever read it.
const Texture2D::PixelFormatInfoMap& g_pixelFormatInfoMap = Texture2D::getPixelFormatInfoMap();

// The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red gives
// 76745 / 1000 = 76.
inline unsigned intensity(unsigned r, unsigned g, unsigned b) { return (r * 299 + g * 587 + b * 114 + 500) / 1000; }

// Copies bytes instead of storing through a 16-bit pointer, as out need not be aligned for one.
inline void put16(unsigned char* out, unsigned value) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(out, &v, 2);  // native order, as GL reads packed types
}

// Keeps the top bits of each channel: (255, 128, 0) becomes 31, 32 and 0, packed as 0xFC00.
inline unsigned pack565(unsigned r, unsigned g, unsigned b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }
// a4 must already be cut down to 0..15: it is not masked, and a larger value would spill into
// blue.
inline unsigned pack4444(unsigned r, unsigned g, unsigned b, unsigned a4) {
    return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | a4;
}
// a1 must be 0 or 1, for the same reason.
inline unsigned pack5551(unsigned r, unsigned g, unsigned b, unsigned a1) {
    return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | a1;
}

// Gives 0 for compressed formats, whose 2 or 4 bits don't fill a byte, and for unknown ones.
// convertDataToFormat divides by it, so it asks converts() first, which admits only whole-byte
// formats.
int bytesPerPixel(PixelFormat format) { return Texture2D::getBitsPerPixelForFormat(format) / 8; }

// Writes one target pixel from r, g, b, a; false when the target is not
// one this source converts to.
bool writePixel(PixelFormat to, unsigned r, unsigned g, unsigned b, unsigned a, unsigned i, unsigned char* out) {
    switch (to) {
        case PixelFormat::RGBA8888:
            out[0] = static_cast<unsigned char>(r);
            out[1] = static_cast<unsigned char>(g);
            out[2] = static_cast<unsigned char>(b);
            out[3] = static_cast<unsigned char>(a);
            return true;
        case PixelFormat::RGB888:
            out[0] = static_cast<unsigned char>(r);
            out[1] = static_cast<unsigned char>(g);
            out[2] = static_cast<unsigned char>(b);
            return true;
        case PixelFormat::RGB565: put16(out, pack565(r, g, b)); return true;
        case PixelFormat::A8: out[0] = static_cast<unsigned char>(a); return true;
        case PixelFormat::I8: out[0] = static_cast<unsigned char>(i); return true;
        // Intensity comes first and alpha second, the order in which GL reads GL_LUMINANCE_ALPHA
        // bytes and in which levelIsOpaque looks for alpha.
        case PixelFormat::AI88:
            out[0] = static_cast<unsigned char>(i);
            out[1] = static_cast<unsigned char>(a);
            return true;
        case PixelFormat::RGBA4444: put16(out, pack4444(r, g, b, a >> 4)); return true;
        // One bit of alpha is left: 128 and above become opaque, 127 and below transparent.
        case PixelFormat::RGB5A1: put16(out, pack5551(r, g, b, a >> 7)); return true;
        default: return false;
    }
}

// The targets each convertible source lists.
bool converts(PixelFormat from, PixelFormat to) {
    // A target added here needs a case in writePixel as well, because the conversion loop doesn't
    // look at its result. I8 and RGB888 don't list A8, having no alpha to give.
    switch (from) {
        case PixelFormat::I8:
            return to == PixelFormat::RGBA8888 || to == PixelFormat::RGB888 || to == PixelFormat::RGB565 ||
                   to == PixelFormat::AI88 || to == PixelFormat::RGBA4444 || to == PixelFormat::RGB5A1;
        case PixelFormat::AI88:
            return to == PixelFormat::RGBA8888 || to == PixelFormat::RGB888 || to == PixelFormat::RGB565 ||
                   to == PixelFormat::A8 || to == PixelFormat::I8 || to == PixelFormat::RGBA4444 ||
                   to == PixelFormat::RGB5A1;
        case PixelFormat::RGB888:
            return to == PixelFormat::RGBA8888 || to == PixelFormat::RGB565 || to == PixelFormat::I8 ||
                   to == PixelFormat::AI88 || to == PixelFormat::RGBA4444 || to == PixelFormat::RGB5A1;
        case PixelFormat::RGBA8888:
            return to == PixelFormat::RGB888 || to == PixelFormat::RGB565 || to == PixelFormat::A8 ||
                   to == PixelFormat::I8 || to == PixelFormat::AI88 || to == PixelFormat::RGBA4444 ||
                   to == PixelFormat::RGB5A1;
        // Other sources, compressed ones among them, are uploaded as they are.
        default: return false;
    }
}

// Whether every one of the pixels of a level holds full alpha; the caller
// has checked that the level is long enough.
bool levelIsOpaque(const unsigned char* data, PixelFormat format, std::int64_t pixels) {
    // Without data GL allocates storage of undefined content, about which nothing can be promised.
    if (data == nullptr) return false;
    auto every = [&](int stride, auto opaque) {
        for (std::int64_t p = 0; p < pixels; ++p) {
            if (!opaque(data + p * stride)) return false;
        }
        return true;
    };
    // GL reads the packed formats as native-order 16-bit words, alpha in
    // the low bits.
    auto lowBits = [](const unsigned char* in, unsigned mask) {
        std::uint16_t v;
        std::memcpy(&v, in, 2);
        // Every alpha bit must be set: for RGBA4444 an alpha of 14 out of 15 already counts as
        // see-through.
        return (v & mask) == mask;
    };
    switch (format) {
        // No alpha is stored, so there are no texels to look at.
        case PixelFormat::RGB888:
        case PixelFormat::RGB565:
        case PixelFormat::I8: return true;
        case PixelFormat::RGBA8888:
        case PixelFormat::BGRA8888: return every(4, [](const unsigned char* in) { return in[3] == 255; });
        case PixelFormat::AI88: return every(2, [](const unsigned char* in) { return in[1] == 255; });
        case PixelFormat::RGBA4444: return every(2, [&](const unsigned char* in) { return lowBits(in, 0xF); });
        case PixelFormat::RGB5A1: return every(2, [&](const unsigned char* in) { return lowBits(in, 0x1); });
        // A8 and the compressed formats are reported as not opaque without a scan.
        default: return false;
    }
}

// Whether every one of the pixels of a level is transparent black (no
// colour, no alpha), which any colour multiplies to nothing; formats
// without alpha are never clear.
bool levelIsClear(const unsigned char* data, PixelFormat format, std::int64_t pixels) {
    if (data == nullptr) return false;
    int bytesPerPixel = 0;
    switch (format) {
        case PixelFormat::RGBA8888:
        case PixelFormat::BGRA8888: bytesPerPixel = 4; break;
        case PixelFormat::AI88:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1: bytesPerPixel = 2; break;
        case PixelFormat::A8: bytesPerPixel = 1; break;
        default: return false;
    }
    // Colour bytes count as well as alpha: a texel of (255, 255, 255, 0) is not clear, since an
    // additive blend could still show it.
    const std::int64_t bytes = pixels * bytesPerPixel;
    for (std::int64_t i = 0; i < bytes; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

}  // namespace

// The table is built on the first call, whichever file makes it, so other static initialisers can
// use it before g_pixelFormatInfoMap is set. C++ guards the first call against other threads.
const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    static const PixelFormatInfoMap map = buildPixelFormatInfoMap();
    return map;
}

// Needs no GL, so it can run away from the main thread. The buffer must hold the full number of
// pixels; its length is not checked here.
bool Texture2D::isLevelOpaque(const unsigned char* data, PixelFormat format, std::int64_t pixels) {
    return levelIsOpaque(data, format, pixels);
}
// The same precondition on the buffer's length holds as for isLevelOpaque.
bool Texture2D::isLevelClear(const unsigned char* data, PixelFormat format, std::int64_t pixels) {
    return levelIsClear(data, format, pixels);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { g_defaultAlphaPixelFormat = format; }
PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }
void Texture2D::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    g_pvrHavePremultipliedAlpha = haveAlphaPremultiplied;
}

// Returns 0 for NONE and for formats missing from the table, so a caller that divides by the
// result must rule those out.
int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    if (format == PixelFormat::NONE) return 0;
    auto it = g_pixelFormatInfoMap.find(format);
    return it == g_pixelFormatInfoMap.end() ? 0 : it->second.bpp;
}

int Texture2D::getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    _glProgram.reset();  // before the texture name, as always
    deleteName();
}

// Zeroing the name makes a second call do nothing and marks the texture as having no GL object,
// which updateWithData and the filter setters test for.
void Texture2D::deleteName() {
    if (_name != 0) {
        deleteTexture(_name);
        _name = 0;
    }
}

std::string Texture2D::getDescription() const {
    return formatString("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
                        static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
                        static_cast<double>(_maxT));
}

// Converts pixels to the scene's units: 200 pixels at a scale factor of 2 are 100 wide.
Size Texture2D::getContentSize() const {
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program) { _glProgram = program; }

bool Texture2D::initWithData(const void* data, ssize_t dataLength, PixelFormat format, int pixelsWide, int pixelsHigh,
                             const Size& /*contentSize*/) {
    MipmapInfo level;
    // The cast only fits the pointer into MipmapInfo; initWithMipmaps reads the texels and doesn't
    // write them.
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    // The level's length is an int, and a longer buffer would wrap to a wrong or negative length.
    if (dataLength < 0 || dataLength > INT32_MAX) return false;
    level.len = static_cast<int>(dataLength);
    return initWithMipmaps(&level, 1, format, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(MipmapInfo* levels, int levelCount, PixelFormat format, int pixelsWide,
                                int pixelsHigh) {
    // The checks come before any GL call, so a refusal here leaves the present texture as it was.
    // From deleteName() on the old one is gone, even if the upload then fails.
    if (levels == nullptr || levelCount < 1 || pixelsWide < 1 || pixelsHigh < 1) return false;
    auto found = g_pixelFormatInfoMap.find(format);
    if (found == g_pixelFormatInfoMap.end()) return false;
    const PixelFormatInfo& info = found->second;

    if (info.compressed) {
        const Configuration* configuration = Configuration::getInstance();
        // Rules out only a device with none of these compression families; whether GL takes the
        // exact format shows in the error check after the upload.
        if (!configuration->supportsPVRTC() && !configuration->supportsETC() && !configuration->supportsS3TC() &&
            !configuration->supportsATITC()) {
            return false;
        }
    } else {
        // GL reads width × height pixels whatever the caller's length says;
        // a short buffer would be read past its end.
        std::int64_t width = pixelsWide;
        std::int64_t height = pixelsHigh;
        for (int i = 0; i < levelCount; ++i) {
            // Worked out in 64 bits, since large sides would overflow an int. A 5 × 3 RGB565 level
            // needs 30 bytes, and the next levels are 2 × 1 and 1 × 1. A null address passes: GL
            // then allocates without reading.
            const std::int64_t needed = width * height * info.bpp / 8;
            if (levels[i].address != nullptr && levels[i].len < needed) return false;
            width = std::max<std::int64_t>(width / 2, 1);
            height = std::max<std::int64_t>(height / 2, 1);
        }
    }

    // GL assumes that each row starts at a multiple of this, while the rows here are tightly
    // packed, so it must divide the row's bytes: 3 RGB888 pixels make 9 bytes and need 1, 10
    // RGB565 pixels make 20 and allow 4. Mipmap levels have differing row lengths, so they use 1.
    GLint alignment = 1;
    if (!info.compressed && levelCount == 1) {
        const std::int64_t bytesPerRow = std::int64_t{pixelsWide} * info.bpp / 8;
        if (bytesPerRow % 8 == 0) {
            alignment = 8;
        } else if (bytesPerRow % 4 == 0) {
            alignment = 4;
        } else if (bytesPerRow % 2 == 0) {
            alignment = 2;
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // Frees the old object first, or initialising a texture twice would leak it.
    deleteName();
    _storedAsOneTexel = false;
    glGenTextures(1, &_name);
    bindTexture2D(_name);

    GLint minFilter;
    // A new GL texture expects mipmaps by default; with a single level it would be incomplete and
    // sample as black, so the filter must be one that doesn't use them.
    if (levelCount == 1) {
        minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    } else {
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2 samples a texture whose sides are not powers of two only when it clamps at the
    // edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Errors left over from earlier calls must not be taken for ours.
    while (glGetError() != GL_NO_ERROR) {}

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < levelCount; ++i) {
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, levels[i].len,
                                   levels[i].address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, levels[i].address);
        }
        // Asked after each level, so a failure stops the loop before further levels are sent.
        if (glGetError() != GL_NO_ERROR) {
            // Half-filled storage must not be sampled: the texture goes back
            // to having no GL object.
            deleteName();
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = format;
    // The picture fills the whole texture, so its far edges lie at coordinate 1.
    _maxS = 1;
    _maxT = 1;
    // Raw pixels don't say whether they are premultiplied. initWithImage and initWithTextPixels
    // know, and set this after the upload, since it would be lost here if set before.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = levelCount > 1;
    // Both flags start out true for plain formats and any level can turn them off. Compressed
    // texels can't be read by the scans, so those textures are neither.
    _opaque = !info.compressed;
    _clear = !info.compressed;
    width = pixelsWide;
    height = pixelsHigh;
    // Each scan stops at the first texel that says otherwise, so a texture
    // that is neither costs little.
    for (int i = 0; i < levelCount && (_opaque || _clear); ++i) {
        const std::int64_t pixels = std::int64_t{width} * height;
        // Every mipmap level must agree, as a shrunken draw samples the smaller ones.
        _opaque = _opaque && levelIsOpaque(levels[i].address, format, pixels);
        _clear = _clear && levelIsClear(levels[i].address, format, pixels);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::initWithOneClearTexel(PixelFormat format, int pixelsWide, int pixelsHigh) {
    // Every texel is transparent black, so one such texel samples the same
    // at any coordinate, with any filter and any wrap: the picture keeps its
    // size for sprites and touches while the driver holds a few bytes
    // instead of a full-window tap area's four bytes a pixel.
    const unsigned char texel[8] = {};
    // Eight zero bytes cover one texel of any uncompressed format in the table, the largest taking
    // four.
    if (!initWithData(texel, sizeof texel, format, 1, 1, Size())) return false;
    // The upload has just recorded a size of 1 × 1 and cleared _storedAsOneTexel, so the picture's
    // real size and the flag must be written after it.
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _storedAsOneTexel = true;
    return true;
}

bool Texture2D::initWithStore(const TextureStore& store) {
    if (store.name == 0) return false;
    deleteName();
    // The texture owns the GL object from here on, and its destructor deletes it.
    _name = store.name;
    _pixelFormat = store.pixelFormat;
    _pixelsWide = store.pixelsWide;
    _pixelsHigh = store.pixelsHigh;
    _contentSize = Size(static_cast<float>(store.pixelsWide), static_cast<float>(store.pixelsHigh));
    _maxS = 1;
    _maxT = 1;
    _hasPremultipliedAlpha = store.premultipliedAlpha;
    _hasMipmaps = false;
    _opaque = store.opaque;
    _clear = store.clear;
    _storedAsOneTexel = store.storedAsOneTexel;
    // The store was made with the filters of a new texture; one already set
    // to alias goes on doing so.
    if (!_antialiasEnabled) {
        // setAliasTexParameters() returns at once when the flag is already off. Turning it on
        // first makes the call reach GL and set the adopted object's filters.
        _antialiasEnabled = true;
        setAliasTexParameters();
    }
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) return false;
    auto found = g_pixelFormatInfoMap.find(_pixelFormat);
    if (found == g_pixelFormatInfoMap.end()) return false;
    bindTexture2D(_name);
    // The GL storage is a single texel while _pixelsWide and _pixelsHigh give the full size, so
    // glTexSubImage2D would reject a larger rectangle. The storage is grown first.
    if (_storedAsOneTexel) {
        // New texels land at their place in a clear texture of the full size.
        const std::vector<unsigned char> zeros(
            static_cast<std::size_t>(std::int64_t{_pixelsWide} * _pixelsHigh * found->second.bpp / 8));
        // The zeros are packed without padding, so no row may be taken to start at a wider
        // boundary.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Redefining level 0 under the same name keeps the filters and wrap modes already set on
        // it.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(found->second.internalFormat), _pixelsWide, _pixelsHigh, 0,
                     found->second.format, found->second.type, zeros.data());
        _storedAsOneTexel = false;
    }
    // The new texels are not looked at: the texture may no longer hide
    // what lies under it.
    _opaque = false;
    _clear = false;
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, found->second.format, found->second.type, data);
    return true;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, g_defaultAlphaPixelFormat); }

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr || image->getData() == nullptr) return false;
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // An unknown limit (no GL information gathered yet) refuses nothing.
    if (maxTextureSize > 0 && (image->getWidth() > maxTextureSize || image->getHeight() > maxTextureSize)) {
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    // AUTO and NONE both mean the image's own format.
    const PixelFormat wanted = (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? renderFormat : format;

    bool uploaded = false;
    // Mipmapped and compressed images go up in their own format; the wanted one applies only to
    // plain images.
    if (image->getNumberOfMipmaps() > 1) {
        uploaded = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, image->getWidth(),
                                   image->getHeight());
    } else if (image->isCompressed()) {
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(image->getDataLen());
        uploaded = initWithMipmaps(&level, 1, renderFormat, image->getWidth(), image->getHeight());
    } else {
        unsigned char* converted = nullptr;
        ssize_t convertedLen = 0;
        // The format that comes back may still be renderFormat, when there is no conversion to the
        // wanted one, so the upload has to use the returned value.
        const PixelFormat uploadFormat =
            convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, wanted, &converted, &convertedLen);
        auto info = g_pixelFormatInfoMap.find(uploadFormat);
        const std::int64_t pixels = std::int64_t{image->getWidth()} * image->getHeight();
        // The length is compared before the scan, which reads every pixel and would otherwise run
        // past a short buffer. A short one goes on to initWithData, which refuses it.
        const bool clear = info != g_pixelFormatInfoMap.end() && !info->second.compressed &&
                           convertedLen >= pixels * info->second.bpp / 8 &&
                           levelIsClear(converted, uploadFormat, pixels);
        uploaded =
            clear ? initWithOneClearTexel(uploadFormat, image->getWidth(), image->getHeight())
                  : initWithData(converted, convertedLen, uploadFormat, image->getWidth(), image->getHeight(), Size());
        // Without a conversion the pointer is still the image's own buffer, which must not be
        // freed here.
        if (converted != image->getData()) std::free(converted);
    }

    // Whatever way the pixels went up, the texture blends as the image's
    // colours were stored: a premultiplied mipmapped or compressed image is
    // no less premultiplied than a plain one.
    if (image->isPremultipliedAlphaKnown()) {
        // Has to follow the upload, which resets the flag to false.
        _hasPremultipliedAlpha = image->isPremultipliedAlpha();
    } else {
        _hasPremultipliedAlpha = image->getFileType() == Image::Format::PVR && g_pvrHavePremultipliedAlpha;
    }
    return uploaded;
}

// Returns the format the output is in. If that is the target, outData is a new buffer that the
// caller releases with std::free; if it is the source format, outData is the input itself. Callers
// tell the two apart by comparing pointers.
PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat from, PixelFormat to,
                                           unsigned char** outData, ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    if (to == from || to == PixelFormat::AUTO || !converts(from, to) || data == nullptr || dataLen <= 0) return from;

    const int inBytes = bytesPerPixel(from);
    const int outBytes = bytesPerPixel(to);
    // Bytes that don't make up a whole pixel are dropped: 10 bytes of RGB888 are 3 pixels.
    const ssize_t pixels = dataLen / inBytes;
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(pixels * outBytes)));
    // Out of memory, the outputs still point at the input, so the texture is uploaded unconverted.
    if (out == nullptr) return from;

    for (ssize_t p = 0; p < pixels; ++p) {
        const unsigned char* in = data + p * inBytes;
        unsigned r, g, b, a, i;
        switch (from) {
            case PixelFormat::I8:
                r = g = b = i = in[0];
                // A source without alpha becomes fully opaque.
                a = 255;
                break;
            case PixelFormat::AI88:
                r = g = b = i = in[0];
                a = in[1];
                break;
            case PixelFormat::RGB888:
                r = in[0];
                g = in[1];
                b = in[2];
                a = 255;
                i = intensity(r, g, b);
                break;
            // Nothing but RGBA8888 gets here, because converts() has turned away the other
            // sources.
            default:  // RGBA8888
                r = in[0];
                g = in[1];
                b = in[2];
                a = in[3];
                i = intensity(r, g, b);
                break;
        }
        writePixel(to, r, g, b, a, i, out + p * outBytes);
    }
    *outData = out;
    *outDataLen = pixels * outBytes;
    return to;
}

// Translates a font definition into what the device's text drawing takes, without touching a
// texture. The vertical part fills the high four bits and the horizontal part the low four: TOP
// with LEFT is 0x11, CENTER with CENTER 0x33. An unknown vertical alignment fails, while a
// horizontal one that is neither LEFT nor CENTER keeps 2.
bool Texture2D::textDrawingFor(const FontDefinition& definition, FontDefinition& inPixels, Device::TextAlign& align) {
    int vertical = 0;
    switch (definition.vAlignment) {
        case TextVAlignment::TOP: vertical = 0x10; break;
        case TextVAlignment::CENTER: vertical = 0x30; break;
        case TextVAlignment::BOTTOM: vertical = 0x20; break;
        default: return false;
    }
    int horizontal = 2;
    if (definition.hAlignment == TextHAlignment::LEFT) horizontal = 1;
    if (definition.hAlignment == TextHAlignment::CENTER) horizontal = 3;
    align = static_cast<Device::TextAlign>(vertical | horizontal);

    // The device draws in pixels.
    const float scale = Director::getInstance()->getContentScaleFactor();
    inPixels = definition;
    // The fraction is cut off, not rounded: size 15 at a scale of 1.5 is 22.5 and becomes 22.
    inPixels.fontSize = static_cast<int>(static_cast<float>(definition.fontSize) * scale);
    inPixels.dimensions.width = definition.dimensions.width * scale;
    inPixels.dimensions.height = definition.dimensions.height * scale;
    inPixels.stroke.size = definition.stroke.size * scale;
    // Switched off in the copy only; the caller's definition keeps its shadow setting.
    inPixels.shadow.enabled = false;
    return true;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& definition) {
    // Empty text has no pixels to make a texture from, so it fails before the device is asked.
    if (text == nullptr || text[0] == '\0') return false;
    FontDefinition inPixels;
    Device::TextAlign align = Device::TextAlign::TOP_LEFT;
    if (!textDrawingFor(definition, inPixels, align)) return false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const Data pixels = Device::getTextureDataForText(text, inPixels, align, width, height, premultiplied);
    return initWithTextPixels(pixels, width, height, premultiplied);
}

// Takes text already drawn, as RGBA8888 pixels with sides in pixels, and gives the texture the
// same sides.
bool Texture2D::initWithTextPixels(const Data& pixels, int width, int height, bool premultiplied) {
    if (pixels.isNull()) return false;
    unsigned char* upload = pixels.getBytes();
    ssize_t uploadLen = pixels.getSize();
    PixelFormat format = PixelFormat::RGBA8888;
    if (g_defaultAlphaPixelFormat != PixelFormat::AUTO && g_defaultAlphaPixelFormat != PixelFormat::RGBA8888) {
        // If the conversion isn't possible, upload stays the drawn buffer and format comes back as
        // RGBA8888, so the two still match.
        format = convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888,
                                     g_defaultAlphaPixelFormat, &upload, &uploadLen);
    }
    MipmapInfo level;
    level.address = upload;
    level.len = static_cast<int>(uploadLen);
    const bool uploaded = initWithMipmaps(&level, 1, format, width, height);
    // The buffer inside pixels belongs to that object; only a converted copy is freed.
    if (upload != pixels.getBytes()) std::free(upload);
    // Set last, as the upload has just reset it.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// The choice is remembered even without a GL object, and initWithMipmaps then picks its filters by
// it. An unchanged setting returns early and costs no GL call.
void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    if (_name == 0) return;
    bindTexture2D(_name);
    // Shrinking needs a mipmap filter only where mipmaps exist; enlarging never uses them, so its
    // filter is the same either way.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Undoes setAliasTexParameters() by the same steps: flag first, then GL if there is an object.
void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    if (_name == 0) return;
    bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace engine

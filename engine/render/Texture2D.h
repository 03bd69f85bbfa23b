#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Device.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Image.h"

namespace engine {

class GLProgram;
struct TextureStore;

// One GL texture object: pixel data uploaded in one of the engine's pixel
// formats (converted from the decoded image's format first), with its size
// in pixels and points, its filtering and whether its colours are
// premultiplied by alpha. Main thread only: every operation may call GL.
class Texture2D : public Ref {
public:
    using PixelFormat = engine::PixelFormat;
    using MipmapInfo = engine::MipmapInfo;

    // How one pixel format goes to GL. Compressed entries use no GL format
    // or type (both are -1 as unsigned).
    struct PixelFormatInfo {
        unsigned internalFormat;
        unsigned format;
        unsigned type;
        int bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // One level. contentSize is not used: the content size becomes the
    // pixel size. Refuses data shorter than the rows of the format need.
    bool initWithData(const void* data, ssize_t dataLength, PixelFormat format, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Uploads every level, halving the size for each. Uncompressed levels
    // must hold at least the bytes their rows need (a null address asks GL
    // for uninitialised storage).
    bool initWithMipmaps(MipmapInfo* levels, int levelCount, PixelFormat format, int pixelsWide, int pixelsHigh);
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // With the default pixel format for images with alpha.
    bool initWithImage(Image* image);
    // Converts the image's pixels to format (AUTO or NONE: keep the image's)
    // and uploads them; answers whether the upload succeeded.
    bool initWithImage(Image* image, PixelFormat format);

    // Takes over a finished texture object (see TextureUpload): no GL
    // store work here.
    // False, with nothing taken, for a store without a name.
    bool initWithStore(const TextureStore& store);

    // Renders text through the platform's text drawing.
    bool initWithString(const char* text, const FontDefinition& definition);
    // What initWithString asks the platform to draw: the definition in
    // pixels (the director's content scale applied, no shadow) and where
    // the text sits in its bitmap. False for an alignment it cannot draw.
    // Any thread once the director exists.
    static bool textDrawingFor(const FontDefinition& definition, FontDefinition& inPixels, Device::TextAlign& align);
    // Uploads what the platform drew (R, G, B, A bytes), as initWithString
    // does after drawing.
    bool initWithTextPixels(const Data& pixels, int width, int height, bool premultiplied);

    // Converts whole pixel buffers between formats. When the pair does not
    // convert, *outData is data itself and the answer is from; otherwise
    // *outData is a new malloc'd buffer the caller frees, and the answer is to.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat from, PixelFormat to,
                                           unsigned char** outData, ssize_t* outDataLen);

    void setAliasTexParameters();
    void setAntiAliasTexParameters();

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static const PixelFormatInfoMap& getPixelFormatInfoMap();
    // What an upload of one uncompressed level makes of it, from any thread:
    // whether every pixel holds full alpha (or the format has none), and
    // whether every pixel is transparent black.
    static bool isLevelOpaque(const unsigned char* data, PixelFormat format, std::int64_t pixels);
    static bool isLevelClear(const unsigned char* data, PixelFormat format, std::int64_t pixels);

    int getBitsPerPixelForFormat() const;
    static int getBitsPerPixelForFormat(PixelFormat format);

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    unsigned getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Every texel was uploaded with full alpha (or the format has none), so
    // whatever part of the texture a quad samples covers what lies beneath.
    // Compressed uploads and later partial updates are never taken as opaque.
    bool isOpaque() const { return _opaque; }
    // Every texel was uploaded as transparent black (an invisible tap area,
    // a spacer), so a quad of it changes no pixel under a blend that keeps
    // the target where the source has no alpha. The same exceptions.
    bool isClear() const { return _clear; }
    // A clear picture uploaded from an image is stored as one texel, which
    // samples the same everywhere (its size, in pixels and points, stays the
    // picture's); an update makes it whole again first.
    bool isStoredAsOneTexel() const { return _storedAsOneTexel; }
    bool hasMipmaps() const { return _hasMipmaps; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The pixel size divided by the director's content scale factor.
    Size getContentSize() const;

    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glProgram.get(); }

private:
    void deleteName();
    bool initWithOneClearTexel(PixelFormat format, int pixelsWide, int pixelsHigh);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    unsigned _name = 0;
    float _maxS = 0;
    float _maxT = 0;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _opaque = false;
    bool _clear = false;
    bool _storedAsOneTexel = false;
    bool _hasMipmaps = false;
    RefPtr<GLProgram> _glProgram;
    bool _antialiasEnabled = true;
};

}  // namespace engine

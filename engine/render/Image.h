#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

struct TgaImage;
namespace image_detail {
struct BlockLevels;
}

// Pixel layouts of image data. The texture uses the same codes.
enum class PixelFormat : int {
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

// One mipmap level inside an image's pixel buffer; never freed on its own.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// The device questions the readers ask before they hand data on in a GPU
// format. The default answers come from the engine configuration and the
// texture's pixel-format table; tests install their own.
class ImageFormatSupport {
public:
    virtual ~ImageFormatSupport() = default;
    // True when data in this format may go to the texture as it is: the
    // texture's table lists the format and, for PVRTC, S3TC, ATC, ETC and
    // BGRA8888, the device takes it. Otherwise compressed data is decoded in
    // software or refused.
    virtual bool canKeepFormat(PixelFormat format) const;
    // True when textures need not have power-of-two sides.
    virtual bool supportsNPOT() const;
};

// The pixels of one image file (or of raw pixels given in memory), decoded
// into one malloc'd buffer, or the compressed blocks of a mipmap chain, with
// the size and pixel format the texture needs.
//
// Decoders treat their input as hostile: sizes are checked in 64-bit
// arithmetic, every read stays within the given bytes, and any fault is a
// false result with nothing logged (getRefusal says why, where it can); the
// file entry points log that one line.
//
// One thread uses an image at a time; the texture loader thread decodes with
// initWithImageFileThreadSafe and hands the image over whole.
class Image : public Ref {
public:
    enum class Format : int {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    static constexpr int MIPMAP_MAX = 16;

    Image();
    ~Image() override;

    // Resolves the path through the file utilities, reads it and decodes it.
    bool initWithImageFile(const std::string& path);
    // Reads the full path as given, without touching the file utilities'
    // path cache: the texture loader thread's entry point.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Unpacks gzip or CCZ, detects the format and decodes. The caller keeps
    // its bytes; nothing is written to them.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Copies width × height ready RGBA8888 pixels. Fails when dataLen is
    // shorter than that; bitsPerComponent is not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool isPremultipliedAlpha() const { return _preMulti; }
    // False when the file cannot tell (legacy PVR headers); the texture then
    // follows its process-wide setting for PVR images.
    bool isPremultipliedAlphaKnown() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    // Why the last decode failed when a decoder could say more than
    // "damaged": what the file is and why it is not read ("TIFF of 32-bit
    // floating-point samples, which this engine does not read"). Empty
    // after a success or when nothing more is known.
    const std::string& getRefusal() const { return _refusal; }

    // The compressed flag of the render format in the texture's table.
    bool isCompressed() const;

    // r, g, b := (c × (a + 1)) >> 8 over an RGBA8888 buffer, in place. Does
    // nothing for any other render format.
    void premultiplyAlpha();

    // Replaces the device answers; null restores the defaults. Set it before
    // any loader thread runs; it is read from every decoding thread.
    static void setFormatSupport(const ImageFormatSupport* support);
    static const ImageFormatSupport& getFormatSupport();

protected:
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpegData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    // length: the canvas's bytes as RGBA.
    bool initWithFirstWebpFrame(const unsigned char* data, ssize_t dataLen, std::int64_t length);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    // Takes the record's pixel buffer on success (the record's pointer is
    // cleared); frees it when the depth does not fit the image type.
    bool initWithTGAData(TgaImage* tgaData);

    // Decodes one level of 4 × 4 blocks into RGBA8888 pixels.
    using BlockDecoder = void (*)(const unsigned char* in, std::uint32_t* out, std::uint32_t width,
                                  std::uint32_t height, int kind);
    // Keeps the payload as it is when the device takes the compressed format,
    // else decodes every listed level into one RGBA8888 buffer.
    bool initWithBlockLevels(const unsigned char* payload, ssize_t payloadLen, const image_detail::BlockLevels& levels,
                             PixelFormat compressedFormat, BlockDecoder decode, int kind);
    // Walks the PVR mipmap chain over the first dataLen bytes of the pixel
    // buffer; every level must be whole.
    bool fillPVRMipmaps(ssize_t dataLen, bool walkWholeData, int levelCount);

    // Frees the pixel buffer and forgets the mipmap table.
    void releaseData();

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    bool _preMulti = false;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
    std::string _refusal;
};

}  // namespace engine

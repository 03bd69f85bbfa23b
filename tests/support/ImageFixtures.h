#pragma once

// Writers of small image files for the decoder tests. The library formats
// are encoded with the libraries' own encoders; the container and texture
// formats are laid out byte by byte here, from their descriptions.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// Little- and big-endian field writers; put* overwrite, append* grow.
void putLE16(Bytes& b, std::size_t offset, std::uint16_t v);
void putLE32(Bytes& b, std::size_t offset, std::uint32_t v);
void putBE16(Bytes& b, std::size_t offset, std::uint16_t v);
void putBE32(Bytes& b, std::size_t offset, std::uint32_t v);
void appendLE32(Bytes& b, std::uint32_t v);
Bytes concat(const Bytes& a, const Bytes& b);
Bytes repeat(const Bytes& unit, std::size_t times);

// PNG through the screenshots' encoder, any colour type. samples hold the rows packed as the colour type and
// depth lay them out (16-bit samples big-endian). palette holds RGB triples,
// trns the transparency chunk's bytes (alpha per palette entry).
struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
    int bitDepth = 8;
    Bytes samples;
    Bytes palette;
    Bytes trns;
    bool interlaced = false;
};
PngSpec pngSpec(int width, int height, int colorType, int bitDepth, Bytes samples, Bytes palette = {}, Bytes trns = {},
                bool interlaced = false);
Bytes encodePng(const PngSpec& spec);
// Rewrites the width and height of a PNG's header chunk and its checksum.
Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height);

// JPEG through libjpeg, baseline or progressive: components 1 (grey), 3
// (RGB) or 4 (CMYK, stored as given, with the library's Adobe marker).
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 100,
                 bool progressive = false);

// RGBA TIFF (unassociated alpha) through libtiff, one strip, in either byte
// order, with a libtiff compression code (1 none, 5 LZW, 8 deflate).
Bytes encodeTiff(int width, int height, const Bytes& rgba, bool bigEndian = false, int compression = 1);
// Any contiguous layout through libtiff: samples hold the rows as the
// layout packs them (16- and 32-bit samples little-endian). One strip, or
// square tiles of tileSide pixels (a multiple of 16) when it is not 0.
struct TiffSpec {
    int width = 1;
    int height = 1;
    int samplesPerPixel = 1;
    int bitsPerSample = 8;
    int photometric = 1;   // PHOTOMETRIC_MINISBLACK
    int extraSample = -1;  // EXTRASAMPLE_*, or none
    int sampleFormat = 1;  // SAMPLEFORMAT_UINT
    Bytes samples;
    int tileSide = 0;
    int compression = 1;  // COMPRESSION_NONE
    int orientation = 1;  // ORIENTATION_TOPLEFT
};
Bytes encodeTiffSamples(const TiffSpec& spec);
// A TIFF laid out by hand: 8-bit grey, one strip of stripBytes bytes after
// the directory, whatever the sizes claim.
Bytes handTiff(std::uint32_t width, std::uint32_t height, std::uint32_t stripBytes);

// WebP through libwebp: lossless, or lossy at the given quality.
Bytes encodeWebp(int width, int height, const Bytes& rgba, bool lossless = true, float quality = 90);

// An animated WebP laid out by hand (extended header, animation chunk,
// one frame chunk each), every frame a lossless picture from libwebp at
// its place on the canvas (x and y even).
struct WebpFrame {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    Bytes rgba;
};
Bytes animatedWebp(int canvasWidth, int canvasHeight, const std::vector<WebpFrame>& frames);

// gzip and zlib streams through zlib.
Bytes gzip(const Bytes& data);
Bytes zlibStream(const Bytes& data);

// CCZ container: signature "CCZ!", compression type, version, the unpacked
// length (data's size unless given) and a zlib stream of data.
Bytes ccz(const Bytes& data, std::uint16_t version = 0, std::uint16_t compression = 0, std::int64_t claimedLength = -1);
// Turns a plain CCZ buffer into a masked one ("CCZp") under the key.
Bytes maskCcz(Bytes plain, const std::uint32_t key[4]);

// Legacy PVR: 52-byte header with the "PVR!" tag, then payload.
Bytes pvr2(std::uint32_t width, std::uint32_t height, std::uint32_t pixelType, std::uint32_t dataLength,
           const Bytes& payload);
// PVR version 3: 52-byte header, metadata, then payload.
Bytes pvr3(std::uint32_t flags, std::uint64_t format, std::uint32_t width, std::uint32_t height,
           std::uint32_t mipmapCount, const Bytes& metadata, const Bytes& payload);
// Version-3 channel layout code ("rgba", 8, 8, 8, 8 and so on).
std::uint64_t pvr3Channels(const std::string& names, const std::vector<int>& widths);

// PKM header and ETC1 blocks.
Bytes pkm(std::uint16_t width, std::uint16_t height, std::uint16_t encodedWidth, std::uint16_t encodedHeight,
          const Bytes& blocks, std::uint16_t format = 0);

// DDS: 128-byte header (size, mipmap count, four-character code), payload.
Bytes dds(std::uint32_t width, std::uint32_t height, std::uint32_t mipmapCount, const std::string& fourCC,
          const Bytes& payload);

// KTX: 64-byte header, key-value data, then each level after its 32-bit
// image-size word.
Bytes ktx(std::uint32_t glFormat, std::uint32_t width, std::uint32_t height, std::uint32_t mipmapCount,
          const Bytes& keyValues, const std::vector<Bytes>& levels);

// TGA: 18-byte header then the pixel bytes as given.
Bytes tga(std::uint8_t type, std::int16_t width, std::int16_t height, std::uint8_t depth, std::uint8_t descriptor,
          const Bytes& pixels);

}  // namespace fixtures

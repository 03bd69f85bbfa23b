/*
 * Builds image and texture files in memory for tests, partly through the format libraries and
 * partly by writing headers field by field. The hand-written formats start from a zeroed header of
 * fixed size, set integers at known offsets and then append the payload. Sizes and counts given by
 * the caller go into those headers without being compared with the payload, so a test can also
 * make files whose header disagrees with their contents. Compression and masking are further steps
 * that take finished bytes and return new ones.
 */
#include "ImageFixtures.h"

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tools/screenshot/PngFile.h"

namespace fixtures {

// Low byte first: 0x1234 is stored as 34 12. The put functions only overwrite; at() throws
// std::out_of_range when the offset lies past the end.
void putLE16(Bytes& b, std::size_t o, std::uint16_t v) {
    b.at(o) = static_cast<unsigned char>(v);
    b.at(o + 1) = static_cast<unsigned char>(v >> 8);
}

void putLE32(Bytes& b, std::size_t o, std::uint32_t v) {
    // Byte i takes bits 8*i and up, so 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) b.at(o + i) = static_cast<unsigned char>(v >> (8 * i));
}

void putBE16(Bytes& b, std::size_t o, std::uint16_t v) {
    b.at(o) = static_cast<unsigned char>(v >> 8);
    b.at(o + 1) = static_cast<unsigned char>(v);
}

void putBE32(Bytes& b, std::size_t o, std::uint32_t v) {
    // The shift falls from 24 to 0, so 0x11223344 is stored as 11 22 33 44.
    for (int i = 0; i < 4; ++i) b.at(o + i) = static_cast<unsigned char>(v >> (24 - 8 * i));
}

void appendLE32(Bytes& b, std::uint32_t v) {
    // Makes room first, because putLE32 does not grow the vector.
    b.resize(b.size() + 4);
    putLE32(b, b.size() - 4, v);
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes repeat(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// ---------------------------------------------------------------------------
// Library formats

PngSpec pngSpec(int width, int height, int colorType, int bitDepth, Bytes samples, Bytes palette, Bytes trns,
                bool interlaced) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.samples = std::move(samples);
    spec.palette = std::move(palette);
    spec.trns = std::move(trns);
    spec.interlaced = interlaced;
    return spec;
}

Bytes encodePng(const PngSpec& spec) {
    screenshot::PngImage image;
    image.width = spec.width;
    image.height = spec.height;
    image.colorType = spec.colorType;
    image.bitDepth = spec.bitDepth;
    image.samples = spec.samples;
    image.palette = spec.palette;
    image.transparency = spec.trns;
    image.interlaced = spec.interlaced;
    Bytes out;
    std::string error;
    // Throwing stops a test at the faulty spec, with the encoder's message, instead of handing it
    // an empty file.
    if (!screenshot::encodePng(image, &out, &error)) throw std::invalid_argument("png: " + error);
    return out;
}

// Changes only the size that the header claims; the compressed pixels stay as they were. Working
// on a copy leaves the caller's file intact.
Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    // Signature (8), then the header chunk: length (4), "IHDR", data (13), CRC.
    putBE32(png, 16, width);
    putBE32(png, 20, height);
    // The checksum covers the chunk's type and data but not its length: 4 + 13 bytes from offset
    // 12, which puts the CRC itself at 16 + 13 = 29. Left stale, it would make a checking reader
    // reject the file before the new size matters.
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 4 + 13);
    putBE32(png, 29, static_cast<std::uint32_t>(crc));
    return png;
}

Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // The standard handler ends the process on a fatal error, so there is no failure result to
    // test below.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and enlarges it as
    // needed; the caller frees it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set before. Quality and
    // progression come after, since the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and finds the row: at
    // width 10 with 3 components, row 2 starts at byte 60. The cast only satisfies the non-const
    // parameter.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + cinfo.next_scanline * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress. Destroying the compressor does
    // not release the buffer, so it is copied and then freed here.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace {

// Stands in for a file on disk: libtiff reaches it through the callbacks below, which receive its
// address as their handle. It must outlive the TIFF object.
struct MemoryFile {
    Bytes bytes;
    toff_t position = 0;
};

tsize_t memRead(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    // The inner minimum keeps the unsigned subtraction from wrapping when the position is past the
    // end. Of 100 bytes, a read of 20 at position 90 gives 10, and at position 120 gives 0.
    const toff_t n =
        std::min<toff_t>(static_cast<toff_t>(size), f->bytes.size() - std::min<toff_t>(f->position, f->bytes.size()));
    std::memcpy(buf, f->bytes.data() + f->position, n);
    f->position += n;
    return static_cast<tsize_t>(n);
}
tsize_t memWrite(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    // Grows the file only when the write passes its end; a gap left by an earlier seek fills with
    // zeros. Writing 4 bytes at position 10 of an 8-byte file makes it 14 long, with bytes 8 and 9
    // zero.
    if (f->position + size > f->bytes.size()) f->bytes.resize(f->position + size);
    std::memcpy(f->bytes.data() + f->position, buf, static_cast<std::size_t>(size));
    f->position += size;
    return size;
}
// Moves the position without growing the file. The offset type is unsigned, so a negative offset
// arrives as a huge value and the addition wraps round to the right place.
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    if (whence == SEEK_SET) f->position = off;
    if (whence == SEEK_CUR) f->position += off;
    if (whence == SEEK_END) f->position = f->bytes.size() + off;
    return f->position;
}
// Nothing to release: the bytes belong to the caller's MemoryFile and are read after the close.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Zero tells libtiff that mapping is not available, so it uses the read callback.
int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace

Bytes encodeTiff(int width, int height, const Bytes& rgba, bool bigEndian, int compression) {
    MemoryFile file;
    // In libtiff's mode string "b" asks for big-endian and "l" for little-endian byte order; "b"
    // does not mean binary here.
    TIFF* tif = TIFFClientOpen("fixture.tif", bigEndian ? "wb" : "wl", &file, memRead, memWrite, memSeek, memClose,
                               memSize, memMap, memUnmap);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    // Declares the fourth sample to be alpha that is not multiplied into the colours; the RGB
    // photometric accounts for only three samples.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // One strip holds the whole picture.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<unsigned char*>(rgba.data()) + y * width * 4, static_cast<std::uint32_t>(y),
                          0);
    // Closing writes out the pending strip data and the directory, so the bytes are complete only
    // after it.
    TIFFClose(tif);
    return file.bytes;
}

Bytes encodeTiffSamples(const TiffSpec& spec) {
    MemoryFile file;
    TIFF* tif =
        TIFFClientOpen("fixture.tif", "wl", &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(spec.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(spec.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, spec.sampleFormat);
    // A negative value leaves the tag out, for pictures without an extra sample or with an
    // undeclared one.
    if (spec.extraSample >= 0) {
        const std::uint16_t extra[] = {static_cast<std::uint16_t>(spec.extraSample)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    // Top-left is what a missing orientation tag means, so that case is left unwritten.
    if (spec.orientation != ORIENTATION_TOPLEFT) TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
    // Counts on pixels that fill whole bytes: 3 samples of 16 bits give 6, while a remainder would
    // be cut off by the division.
    const std::size_t pixelBytes = static_cast<std::size_t>(spec.samplesPerPixel * spec.bitsPerSample) / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(spec.width) * pixelBytes;
    // A tile side of 0 selects a single strip; other values select square tiles.
    if (spec.tileSide == 0) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(spec.height));
        for (int y = 0; y < spec.height; ++y) {
            TIFFWriteScanline(tif, const_cast<unsigned char*>(spec.samples.data()) + y * rowBytes,
                              static_cast<std::uint32_t>(y), 0);
        }
    } else {
        // Tiles cover the picture whole; past its edges they hold zeros.
        const auto side = static_cast<std::uint32_t>(spec.tileSide);
        // TIFF asks for tile sides that are multiples of 16.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
        Bytes tile(side * side * pixelBytes);
        for (int top = 0; top < spec.height; top += spec.tileSide) {
            for (int left = 0; left < spec.width; left += spec.tileSide) {
                // The buffer is reused, so without this an edge tile would keep pixels of the tile
                // before it.
                std::fill(tile.begin(), tile.end(), 0);
                // Columns of this tile that lie inside the picture: at width 20 and side 16, the
                // second tile has 4.
                const int across = std::min(spec.tileSide, spec.width - left);
                for (int y = top; y < std::min(top + spec.tileSide, spec.height); ++y) {
                    // The two sides step differently: a tile row is always the full side long,
                    // while a source row has the picture's width.
                    std::memcpy(&tile[(y - top) * side * pixelBytes], &spec.samples[y * rowBytes + left * pixelBytes],
                                across * pixelBytes);
                }
                TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), 0,
                              0);
            }
        }
    }
    TIFFClose(tif);
    return file.bytes;
}

Bytes handTiff(std::uint32_t width, std::uint32_t height, std::uint32_t stripBytes) {
    // Header, then one directory of 9 entries (12 bytes each), its count and
    // next-directory link, then the strip.
    const std::uint32_t entries = 9;
    // This gives 8 + 2 + 108 + 4 = 122, the first byte after the directory.
    const std::uint32_t stripOffset = 8 + 2 + entries * 12 + 4;
    // The fill value remains only in the strip, as every byte before it is overwritten below.
    // Width and height are not checked against stripBytes, so the directory may promise more
    // pixels than the strip holds.
    Bytes b(stripOffset + stripBytes, 0x80);
    b[0] = 'I';
    b[1] = 'I';
    putLE16(b, 2, 42);
    putLE32(b, 4, 8);
    putLE16(b, 8, entries);
    std::size_t at = 10;
    // Writes one 12-byte directory entry with a count of 1 and moves on to the next. The calls
    // must go in ascending tag order, as TIFF requires, and there must be as many of them as the
    // count written above.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        putLE16(b, at, tag);
        putLE16(b, at + 2, type);
        putLE32(b, at + 4, 1);
        putLE32(b, at + 8, value);  // short values sit in the low bytes
        at += 12;
    };
    const std::uint16_t kShort = 3;
    const std::uint16_t kLong = 4;
    entry(256, kLong, width);
    entry(257, kLong, height);
    entry(258, kShort, 8);
    entry(259, kShort, 1);
    entry(262, kShort, 1);  // min-is-black grey
    entry(273, kLong, stripOffset);
    entry(277, kShort, 1);  // one sample: the strip is read as grey
    entry(278, kLong, height);
    entry(279, kLong, stripBytes);
    // A zero link marks this directory as the last.
    putLE32(b, at, 0);
    return b;
}

Bytes encodeWebp(int width, int height, const Bytes& rgba, bool lossless, float quality) {
    std::uint8_t* out = nullptr;
    // The stride is width * 4, so rows must be packed without gaps. Quality applies only to the
    // lossy call. On failure the library returns 0 and the result is empty.
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                                      : WebPEncodeRGBA(rgba.data(), width, height, width * 4, quality, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

namespace {

void appendChunk(Bytes& out, const char* fourCC, const Bytes& payload) {
    out.insert(out.end(), fourCC, fourCC + 4);
    // The recorded size leaves out the padding byte that keeps chunks at even offsets: a payload
    // of 5 bytes records 5 and takes 4 + 4 + 5 + 1 = 14.
    appendLE32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2 != 0) out.push_back(0);
}

void appendLE24(Bytes& b, std::uint32_t v) {
    // Keeps the low 24 bits, lowest byte first; higher bits are dropped.
    for (int i = 0; i < 3; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

Bytes animatedWebp(int canvasWidth, int canvasHeight, const std::vector<WebpFrame>& frames) {
    Bytes body = {'W', 'E', 'B', 'P'};
    Bytes header;
    header.push_back(0x02 | 0x10);  // animation, alpha
    header.insert(header.end(), {0, 0, 0});
    // Canvas and frame sizes are stored less one, so 100 is written as 99 and a size of 0 cannot
    // be expressed.
    appendLE24(header, static_cast<std::uint32_t>(canvasWidth - 1));
    appendLE24(header, static_cast<std::uint32_t>(canvasHeight - 1));
    appendChunk(body, "VP8X", header);
    appendChunk(body, "ANIM", Bytes{0, 0, 0, 0, 0, 0});  // transparent background, endless loop
    for (const WebpFrame& frame : frames) {
        // A still lossless file is "RIFF", its size, "WEBP", then one VP8L
        // chunk: that chunk is the frame's picture.
        const Bytes still = encodeWebp(frame.width, frame.height, frame.rgba);
        Bytes payload;
        // Offsets are stored in units of two pixels, so an odd one is rounded down: x = 7 is
        // written as 3, which a reader takes as 6.
        appendLE24(payload, static_cast<std::uint32_t>(frame.x / 2));
        appendLE24(payload, static_cast<std::uint32_t>(frame.y / 2));
        appendLE24(payload, static_cast<std::uint32_t>(frame.width - 1));
        appendLE24(payload, static_cast<std::uint32_t>(frame.height - 1));
        appendLE24(payload, 100);  // milliseconds
        payload.push_back(0x02);   // no blending, no disposal
        // Skips the 12 bytes of "RIFF", size and "WEBP", so that only the picture's chunk goes
        // into the frame.
        payload.insert(payload.end(), still.begin() + 12, still.end());
        appendChunk(body, "ANMF", payload);
    }
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows it, from "WEBP" on, and that is exactly the body.
    appendLE32(out, static_cast<std::uint32_t>(body.size()));
    return concat(out, body);
}

namespace {

Bytes deflateWith(const Bytes& data, int windowBits) {
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible output, so a single deflate call with Z_FINISH can
    // complete the stream. The surplus is cut off by total_out afterwards.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

}  // namespace

// Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
Bytes gzip(const Bytes& data) { return deflateWith(data, 15 + 16); }
Bytes zlibStream(const Bytes& data) { return deflateWith(data, 15); }

// Puts a 16-byte big-endian header before a zlib stream. A negative claimedLength records the true
// unpacked size; other values, 0 included, are written as given, so the header can misstate it.
// Version and compression affect only the header, as the data is packed the same way for all of
// them.
Bytes ccz(const Bytes& data, std::uint16_t version, std::uint16_t compression, std::int64_t claimedLength) {
    Bytes b(16, 0);
    std::memcpy(b.data(), "CCZ!", 4);
    putBE16(b, 4, compression);
    putBE16(b, 6, version);
    putBE32(b, 12,
            static_cast<std::uint32_t>(claimedLength < 0 ? static_cast<std::int64_t>(data.size()) : claimedLength));
    return concat(b, zlibStream(data));
}

namespace {

// The block cipher (Corrected Block TEA) encrypting v in place, written out
// from the published algorithm.
void blockEncrypt(std::uint32_t* v, int n, const std::uint32_t key[4]) {
    const std::uint32_t delta = 0x9e3779b9;
    std::uint32_t sum = 0;
    // The array is treated as a ring: z is the word before the current one, which for the first
    // word is the last.
    std::uint32_t z = v[n - 1];
    // Short arrays get more rounds: 52 / n is an integer division, so 2 words take 32 rounds and
    // 1024 words take 6.
    for (int round = 0; round < 6 + 52 / n; ++round) {
        sum += delta;
        const std::uint32_t e = (sum >> 2) & 3;
        for (int p = 0; p < n; ++p) {
            // For the last word this wraps to the first, which has already been changed in this
            // round; decryption has to undo the words in reverse order.
            const std::uint32_t y = v[(p + 1) % n];
            const std::uint32_t mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
                                     ((sum ^ y) + (key[(static_cast<std::uint32_t>(p) & 3) ^ e] ^ z));
            v[p] += mx;
            z = v[p];
        }
    }
}

}  // namespace

// Masks a CCZ file by XOR with a stream derived from the key. Because XOR undoes itself, applying
// the same stream to the same words restores them. The file must hold at least its 16-byte header,
// since the word count comes from an unsigned subtraction.
Bytes maskCcz(Bytes b, const std::uint32_t key[4]) {
    std::vector<std::uint32_t> stream(1024, 0);
    // Encrypting zeros makes the stream depend on the key alone, not on the file.
    blockEncrypt(stream.data(), 1024, key);
    std::memcpy(b.data(), "CCZp", 4);
    // Masking starts at byte 12, so the header's length field is covered too. One to three bytes
    // left over at the end stay as they are.
    const std::size_t words = (b.size() - 12) / 4;
    std::size_t k = 0;
    for (std::size_t i = 0; i < words; ++i) {
        // The first 512 words are all masked, then one in 64: words 512, 576, 640 and so on.
        if (i >= 512 && (i - 512) % 64 != 0) continue;
        std::uint32_t w;
        std::memcpy(&w, b.data() + 12 + i * 4, 4);
        w ^= stream[k];
        // Advances only for masked words, so word 576 uses stream entry 513, not 576. After 1024
        // masked words the stream starts again.
        k = (k + 1) % 1024;
        std::memcpy(b.data() + 12 + i * 4, &w, 4);
    }
    return b;
}

// ---------------------------------------------------------------------------
// Texture formats

Bytes pvr2(std::uint32_t width, std::uint32_t height, std::uint32_t pixelType, std::uint32_t dataLength,
           const Bytes& payload) {
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    // Height comes before width in this header, and again in the one pvr3 writes.
    putLE32(b, 8, width);
    putLE32(b, 16, pixelType);
    putLE32(b, 20, dataLength);
    std::memcpy(b.data() + 44, "PVR!", 4);
    putLE32(b, 48, 1);
    return concat(b, payload);
}

Bytes pvr3(std::uint32_t flags, std::uint64_t format, std::uint32_t width, std::uint32_t height,
           std::uint32_t mipmapCount, const Bytes& metadata, const Bytes& payload) {
    Bytes b(52, 0);
    const unsigned char version[] = {0x50, 0x56, 0x52, 0x03};
    std::memcpy(b.data(), version, 4);
    putLE32(b, 4, flags);
    // The 64-bit format is stored as two 32-bit halves, low half first.
    putLE32(b, 8, static_cast<std::uint32_t>(format));
    putLE32(b, 12, static_cast<std::uint32_t>(format >> 32));
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, mipmapCount);
    // Readers need this size to find the payload, which starts right after the metadata.
    putLE32(b, 48, static_cast<std::uint32_t>(metadata.size()));
    return concat(concat(b, metadata), payload);
}

// Packs channel names into the low four bytes and their bit widths into the high four: "rgba" with
// 8, 8, 8, 8 gives 0x0808080861626772. More than four names would run into the widths.
std::uint64_t pvr3Channels(const std::string& names, const std::vector<int>& widths) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < names.size(); ++i) v |= std::uint64_t(static_cast<unsigned char>(names[i])) << (8 * i);
    // Widened before the shift, since shifting a 32-bit int by 32 or more is undefined.
    for (std::size_t i = 0; i < widths.size(); ++i) v |= std::uint64_t(widths[i]) << (32 + 8 * i);
    return v;
}

Bytes pkm(std::uint16_t width, std::uint16_t height, std::uint16_t encodedWidth, std::uint16_t encodedHeight,
          const Bytes& blocks, std::uint16_t format) {
    Bytes b(16, 0);
    std::memcpy(b.data(), "PKM 10", 6);
    putBE16(b, 6, format);
    // The encoded size is the one padded to whole 4x4 blocks, so a width of 10 goes with an
    // encoded width of 12. The caller supplies both, and they are not compared.
    putBE16(b, 8, encodedWidth);
    putBE16(b, 10, encodedHeight);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    return concat(b, blocks);
}

Bytes dds(std::uint32_t width, std::uint32_t height, std::uint32_t mipmapCount, const std::string& fourCC,
          const Bytes& payload) {
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    // The header's own size, which leaves out the 4 magic bytes: 128 - 4.
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, mipmapCount);
    // Copies at most four characters; a shorter code leaves the remaining bytes zero.
    std::memcpy(b.data() + 84, fourCC.data(), std::min<std::size_t>(4, fourCC.size()));
    return concat(b, payload);
}

Bytes ktx(std::uint32_t glFormat, std::uint32_t width, std::uint32_t height, std::uint32_t mipmapCount,
          const Bytes& keyValues, const std::vector<Bytes>& levels) {
    const unsigned char identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes b(64, 0);
    std::memcpy(b.data(), identifier, 12);
    // Byte-order mark: written low byte first it is stored as 01 02 03 04, from which a reader
    // learns that the other fields are little-endian.
    putLE32(b, 12, 0x04030201);
    putLE32(b, 28, glFormat);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 48, 1);
    putLE32(b, 52, 1);
    putLE32(b, 56, mipmapCount);
    putLE32(b, 60, static_cast<std::uint32_t>(keyValues.size()));
    b = concat(b, keyValues);
    for (const Bytes& level : levels) {
        // Each level is preceded by its own length. No padding is added, so levels should be
        // multiples of four bytes long to keep the next length aligned. The mipmap count in the
        // header is independent of how many levels are given.
        appendLE32(b, static_cast<std::uint32_t>(level.size()));
        b = concat(b, level);
    }
    return b;
}

Bytes tga(std::uint8_t type, std::int16_t width, std::int16_t height, std::uint8_t depth, std::uint8_t descriptor,
          const Bytes& pixels) {
    Bytes b(18, 0);
    b[2] = type;
    // A negative size keeps its bit pattern, so -1 is stored as FF FF.
    putLE16(b, 12, static_cast<std::uint16_t>(width));
    putLE16(b, 14, static_cast<std::uint16_t>(height));
    b[16] = depth;
    b[17] = descriptor;
    return concat(b, pixels);
}

}  // namespace fixtures

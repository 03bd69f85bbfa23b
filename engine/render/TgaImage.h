#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace engine {

// Status codes of a TGA read.
enum TgaStatus : int {
    TGA_OK = 0,
    TGA_SHORT_DATA = 2,            // the pixel data ends early
    TGA_COLOR_MAPPED = 3,          // colour-mapped images are not read
    TGA_BAD_HEADER_OR_MEMORY = 4,  // header too short or unusable, or no memory
    TGA_UNSUPPORTED_TYPE = 5,      // neither true colour, grey nor run-length true colour
};

// A TGA file as read: 18-byte header (identification field length at 0,
// colour map type at 1, image type at 2, colour map length at 5 and entry
// size in bits at 7, signed 16-bit little-endian width at 12 and height at
// 14, pixel depth at 16, descriptor at 17 whose low 4 bits count the alpha
// bits of a pixel, bit 4 marks pixels stored right to left and bit 5 rows
// stored top first), then the identification field, then the colour map,
// then the pixel data. Allocated with malloc; freeTgaImage releases it with
// its pixels.
struct TgaImage {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    std::int16_t width;
    std::int16_t height;
    unsigned char* imageData;  // malloc'd; may pass to an Image
    int flipped;               // rows still to be reversed: stored bottom row first
    int mirrored;              // rows still to be reversed left to right: stored right to left
    unsigned char alphaBits;   // alpha bits of a pixel, from the descriptor
    std::int64_t dataOffset;   // where the pixel data starts
    int attributesType;        // the extension area's attributes type; -1 without one
};

// Reads header and pixels. Null only for null bytes; otherwise a record whose
// status tells whether the pixels are usable.
TgaImage* loadTgaFromBuffer(const unsigned char* buffer, ssize_t len);

// Fills type, depth, size, the alpha bits, the pixel data's offset and the
// flip flags from the header (flipped when the descriptor's bit 5 is clear:
// the rows are stored bottom first; mirrored when its bit 4 is set). False
// when fewer than 18 bytes are given.
bool loadTgaHeader(const unsigned char* buffer, ssize_t len, TgaImage* info);

// The attributes type of a version-2 file's extension area (the footer's
// signature "TRUEVISION-XFILE." and its offset at the file's end, the type
// at byte 494 of the area), or -1 when the file has no whole one.
int readTgaAttributesType(const unsigned char* buffer, ssize_t len);

// Allocates the pixel buffer and reads the pixels for the header's type
// (plain or run-length), turning B, G, R into R, G, B for depths of 24 bits
// and more, and 16-bit A1 R5 G5 B5 words into the native-order R5 G5 B5 A1
// words of the RGB5A1 format: the top bit is alpha when the descriptor
// counts an alpha bit and no extension area says the bits are no alpha
// (attributes type 0, 1 or 2), else the pixel is opaque. False, with the
// status set, when the size is unusable, memory is short or the data ends
// early.
bool loadTgaImageData(const unsigned char* buffer, ssize_t len, TgaImage* info);

// Reverses the row order and clears the flip flag; the status becomes
// TGA_BAD_HEADER_OR_MEMORY when no scratch row can be had.
void flipTgaImage(TgaImage* info);

// Reverses the pixels of every row and clears the mirror flag.
void mirrorTgaImage(TgaImage* info);

// Why bytes that the image loader tried as TGA were refused, for its log
// line: the kind of TGA this engine does not read ("colour-mapped TGA,
// which this engine does not read"), "damaged TGA data" for a kind it reads,
// or empty when the bytes do not start like a TGA header at all.
std::string explainTgaRefusal(const unsigned char* buffer, ssize_t len);

// Frees the record and the pixels it still owns. Null is fine.
void freeTgaImage(TgaImage* info);

}  // namespace engine

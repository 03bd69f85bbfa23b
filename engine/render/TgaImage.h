#pragma once

#include <sys/types.h>

#include <cstdint>

namespace engine {

// Status codes of a TGA read.
enum TgaStatus : int {
    TGA_OK = 0,
    TGA_SHORT_DATA = 2,          // the pixel data ends early
    TGA_COLOR_MAPPED = 3,        // colour-mapped images are not read
    TGA_BAD_HEADER_OR_MEMORY = 4,  // header too short or unusable, or no memory
    TGA_UNSUPPORTED_TYPE = 5,    // neither true colour, grey nor run-length true colour
};

// A TGA file as read: 18-byte header (image type at 2, signed 16-bit
// little-endian width at 12 and height at 14, pixel depth at 16, descriptor
// at 17 whose bit 5 marks rows stored top first), pixel data from byte 18.
// Allocated with malloc; freeTgaImage releases it with its pixels.
struct TgaImage {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    std::int16_t width;
    std::int16_t height;
    unsigned char* imageData;  // malloc'd; may pass to an Image
    int flipped;               // rows still to be reversed: stored bottom row first
};

// Reads header and pixels. Null only for null bytes; otherwise a record whose
// status tells whether the pixels are usable.
TgaImage* loadTgaFromBuffer(const unsigned char* buffer, ssize_t len);

// Fills type, depth, size and the flip flag from the header (set when the
// descriptor's bit 5 is clear: the rows are stored bottom first). False when
// fewer than 18 bytes are given.
bool loadTgaHeader(const unsigned char* buffer, ssize_t len, TgaImage* info);

// Allocates the pixel buffer and reads the pixels for the header's type
// (plain or run-length), turning B, G, R into R, G, B for depths of 24 bits
// and more. False, with the status set, when the size is unusable, memory is
// short or the data ends early.
bool loadTgaImageData(const unsigned char* buffer, ssize_t len, TgaImage* info);

// Reverses the row order and clears the flip flag; the status becomes
// TGA_BAD_HEADER_OR_MEMORY when no scratch row can be had.
void flipTgaImage(TgaImage* info);

// Frees the record and the pixels it still owns. Null is fine.
void freeTgaImage(TgaImage* info);

}  // namespace engine

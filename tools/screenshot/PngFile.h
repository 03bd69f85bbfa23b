#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace screenshot {

// An image as PNG lays it out: rows from the top down, packed as the colour
// type and bit depth say (16-bit samples big-endian). The palette holds RGB
// triples; transparency holds the tRNS chunk's bytes (an alpha per palette
// entry for a palette image).
struct PngImage {
    int width = 0;
    int height = 0;
    int colorType = 6;  // RGB with alpha
    int bitDepth = 8;
    std::span<const std::uint8_t> samples;
    std::span<const std::uint8_t> palette;
    std::span<const std::uint8_t> transparency;
    bool interlaced = false;
};

// The PNG file's bytes for the image. False (with the reason in *error)
// when the samples do not fill the rows exactly or the colour type, depth
// and palette do not go together.
bool encodePng(const PngImage& image, std::vector<std::uint8_t>* out, std::string* error);

// Writes 8-bit RGBA pixels, rows from the top down, as a PNG file. False
// (with the reason in *error) when the size does not match the pixels, when
// something other than a regular file is at the path (a FIFO is refused,
// not waited on) or when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error);

}  // namespace screenshot

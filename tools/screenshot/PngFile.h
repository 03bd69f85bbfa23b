#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screenshot {

// Writes 8-bit RGBA pixels, rows from the top down, as a PNG file. False
// (with the reason in *error) when the size does not match the pixels, when
// something other than a regular file is at the path (a FIFO is refused,
// not waited on) or when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error);

}  // namespace screenshot

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sceneviewer {

// Writes 8-bit RGBA pixels, rows from the top down, as a PNG file. False
// (with the reason in *error) when the size does not match the pixels or the
// file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error);

}  // namespace sceneviewer

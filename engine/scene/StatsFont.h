#pragma once

#include <cstddef>
#include <vector>

// The character map the director's statistics are drawn with: white glyphs
// on a clear ground in cells of 12 x 32 pixels, one row of 83 cells from
// '.' (code 46) on. Only the characters the statistics show have glyphs;
// every other cell, and the bottom pixel row that characters below '.'
// wrap onto, stays clear.
namespace engine::StatsFont {

constexpr int WIDTH = 999;
constexpr int HEIGHT = 54;
constexpr int CELL_WIDTH = 12;
constexpr int CELL_HEIGHT = 32;
constexpr char FIRST_CHAR = '.';

// Bytes of the RGBA image.
std::size_t getImageLength();
// The RGBA pixels, rows from the top, alpha premultiplied.
std::vector<unsigned char> makeImage();

}  // namespace engine::StatsFont

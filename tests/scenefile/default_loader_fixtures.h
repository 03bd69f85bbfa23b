#pragma once

// Images and a bitmap font written by the tests into the reader fixture's
// resource folder, for the default loaders to load.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "reader_fixtures.h"
#include "support/PngWriter.h"

namespace reader_test {

// A solid image of one colour (0xRRGGBBAA).
inline void writeSolidPng(const std::string& path, int width, int height, std::uint32_t rgba) {
    testing_support::Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
        pixels.rgba[i] = static_cast<std::uint8_t>(rgba >> 24);
        pixels.rgba[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
        pixels.rgba[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
        pixels.rgba[i + 3] = static_cast<std::uint8_t>(rgba);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(testing_support::writePng(path, pixels)) << path;
}

// A bitmap font "block.fnt" whose every glyph ("A" to "Z" and a space) is a
// solid white 8 x 12 box with an advance of 10 and a line height of 12.
inline void writeBlockFont(const std::string& dir) {
    writeSolidPng(dir + "Fonts/block.png", 8, 12, 0xFFFFFFFF);
    std::string descriptor =
        "info face=\"Block\" size=12 padding=0,0,0,0 spacing=0,0\n"
        "common lineHeight=12 base=12 scaleW=8 scaleH=12 pages=1 packed=0\n"
        "page id=0 file=\"block.png\"\n"
        "chars count=27\n";
    for (int c = 'A'; c <= 'Z'; ++c) {
        descriptor += "char id=" + std::to_string(c) +
                      " x=0 y=0 width=8 height=12 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    }
    descriptor += "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    std::ofstream out(dir + "Fonts/block.fnt", std::ios::binary);
    out << descriptor;
}

}  // namespace reader_test

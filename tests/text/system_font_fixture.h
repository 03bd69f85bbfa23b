#pragma once

// Pins the fonts that system-font text draws with to the test's own
// fontconfig file, and helpers to look at RGBA bitmaps.

#include <cstdint>
#include <string>

#include "support/ScopedEnv.h"

namespace text_test {

inline std::string pinnedFontsConf() {
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "fonts.conf";
}

// While it lives, fontconfig reads only the test's fonts.
class PinnedFonts {
public:
    PinnedFonts() : _env("FONTCONFIG_FILE", pinnedFontsConf().c_str()) {}

private:
    testing_support::ScopedEnv _env;
};

// The smallest rectangle holding every pixel whose alpha is above a
// threshold; empty (w = h = 0) when there is none.
struct InkBox {
    int x = 0, y = 0, w = 0, h = 0;
    int count = 0;
    bool empty() const { return count == 0; }
};

inline InkBox inkBox(const std::uint8_t* rgba, int width, int height, int threshold = 32) {
    int minX = width, minY = height, maxX = -1, maxY = -1, count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] <= threshold) continue;
            ++count;
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
    }
    InkBox box;
    box.count = count;
    if (count == 0) return box;
    box.x = minX;
    box.y = minY;
    box.w = maxX - minX + 1;
    box.h = maxY - minY + 1;
    return box;
}

}  // namespace text_test

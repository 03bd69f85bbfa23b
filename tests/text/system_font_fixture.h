#pragma once

// Pins the fonts that system-font text draws with to the test's own
// fontconfig file, and helpers to look at RGBA bitmaps.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ScopedEnv.h"

namespace text_test {

// The fonts the text tests draw with, and nothing else: DejaVu for Latin
// text and IPA Gothic for Japanese, as scripts/deps.sh installs them. The
// system's caches make loading quick.
constexpr const char* kFontsConf = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <dir>/usr/share/fonts/opentype/ipafont-gothic</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <alias>
    <family>sans-serif</family>
    <prefer><family>DejaVu Sans</family><family>IPAGothic</family></prefer>
  </alias>
</fontconfig>
)";

// While it lives, fontconfig reads only the test's fonts: their
// configuration is written to a file of its own (fontconfig looks relative
// names up in its own folders, so the test's source folder will not do).
class PinnedFonts {
public:
    PinnedFonts() : _path(writeConf()), _env("FONTCONFIG_FILE", _path.c_str()) {}
    ~PinnedFonts() { std::remove(_path.c_str()); }
    PinnedFonts(const PinnedFonts&) = delete;
    PinnedFonts& operator=(const PinnedFonts&) = delete;

private:
    static std::string writeConf() {
        char path[] = "/tmp/text_test_fonts_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return "";
        const std::size_t length = std::strlen(kFontsConf);
        const bool written = write(fd, kFontsConf, length) == static_cast<ssize_t>(length);
        close(fd);
        return written ? path : "";
    }

    std::string _path;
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

// Draws the sample scene's images and its bitmap font into a folder:
//   sample-images OUT_DIR
// Everything is drawn in code, so the repository holds no binary art.

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/screenshot/PngFile.h"

namespace {

// Paints flat shapes and a dot-matrix font onto in-memory canvases and saves them as PNG files,
// with a .fnt text that tells where each glyph lies on the font page. Canvas holds the pixels and
// does the saving; disc, panel and writeFont draw through it. The positions worked out in
// writeFont go into both the picture and the .fnt text, so the two agree. main makes the folders
// first, then carries on past a failed file and reports the failure in its exit status.
struct Rgba {
    std::uint8_t r, g, b, a;
};

class Canvas {
public:
    // Pixels start as transparent black, so what a shape leaves untouched stays see-through, such
    // as the corners around a disc or the gaps between glyphs.
    Canvas(int width, int height) : _width(width), _height(height), _pixels(static_cast<std::size_t>(width * height)) {}
    // Points outside the canvas are dropped silently. Without the test, x = _width would land on
    // the first pixel of the next row.
    void set(int x, int y, Rgba colour) {
        if (x >= 0 && y >= 0 && x < _width && y < _height) _pixels[static_cast<std::size_t>(y * _width + x)] = colour;
    }
    void fill(int x0, int y0, int width, int height, Rgba colour) {
        for (int y = y0; y < y0 + height; ++y) {
            for (int x = x0; x < x0 + width; ++x) set(x, y, colour);
        }
    }
    // A filled rectangle with a border of another colour.
    void panel(int border, Rgba edge, Rgba inside) {
        // The edge colour covers the whole canvas and the inside is painted over it, so the order
        // matters. An 80 x 80 box with border 6 gets an inside of 68 x 68 from (6, 6).
        fill(0, 0, _width, _height, edge);
        fill(border, border, _width - 2 * border, _height - 2 * border, inside);
    }
    bool save(const std::string& path) const {
        std::vector<std::uint8_t> rgba;
        rgba.reserve(_pixels.size() * 4);
        for (const Rgba& p : _pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        std::string error;
        if (screenshot::writePng(path, _width, _height, rgba, &error)) return true;
        std::fprintf(stderr, "sample-images: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    int _width, _height;
    std::vector<Rgba> _pixels;
};

Canvas disc(int size, Rgba colour, bool soft) {
    Canvas canvas(size, size);
    const float radius = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are measured from pixel centres, hence the half. At size 96 the radius is
            // 48, and columns 47 and 48 lie at -0.5 and +0.5, which keeps the disc symmetrical.
            const float dx = static_cast<float>(x) + 0.5f - radius;
            const float dy = static_cast<float>(y) + 0.5f - radius;
            const float distance = std::sqrt(dx * dx + dy * dy) / radius;
            if (distance >= 1.0f) continue;
            Rgba c = colour;
            // The fade replaces the alpha of the given colour and falls in a straight line towards
            // the rim. At size 16 the four middle pixels have a distance of about 0.088 and get
            // alpha 232.
            if (soft) c.a = static_cast<std::uint8_t>(255.0f * (1.0f - distance));
            canvas.set(x, y, c);
        }
    }
    return canvas;
}

// A 5 x 7 dot font, one string of 35 cells per character, rows from the top.
struct Glyph {
    char c;
    const char* rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....##..#..##..."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##...##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {'!', "..#....#....#....#....#.........#.."}, {' ', "..................................."},
};
// Evaluated at compile time. writeFont reads 35 cells of a glyph without looking for the end of
// the string, so a shorter one would be read past its end; this turns the mistake into a build
// error.
constexpr bool glyphsAreWhole() {
    for (const Glyph& glyph : kGlyphs) {
        int cells = 0;
        while (glyph.rows[cells] != '\0') ++cells;
        if (cells != 35) return false;
    }
    return true;
}
static_assert(glyphsAreWhole(), "every glyph has 7 rows of 5 cells");

constexpr int kDot = 4;                // pixels per dot
constexpr int kCellWidth = 5 * kDot;   // 20
constexpr int kCellHeight = 7 * kDot;  // 28
constexpr int kAdvance = kCellWidth + kDot;
constexpr int kLineHeight = kCellHeight + kDot;
constexpr int kColumns = 10;

bool writeFont(const std::string& dir) {
    const int count = static_cast<int>(std::size(kGlyphs));
    // Rounds up so that a part-filled last row still gets its space: 38 glyphs in 10 columns need
    // (38 + 9) / 10 = 4 rows, a page of 220 x 120 pixels.
    const int rows = (count + kColumns - 1) / kColumns;
    Canvas page(kColumns * (kCellWidth + 2), rows * (kCellHeight + 2));
    std::string fnt = "info face=\"Dots\" size=" + std::to_string(kLineHeight) +
                      " padding=0,0,0,0 spacing=2,2\n"
                      "common lineHeight=" +
                      std::to_string(kLineHeight) + " base=" + std::to_string(kCellHeight) +
                      " scaleW=" + std::to_string(page.width()) + " scaleH=" + std::to_string(page.height()) +
                      " pages=1 packed=0\n"
                      "page id=0 file=\"dots.png\"\n"
                      "chars count=" +
                      std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) {
        // Glyphs start 22 pixels apart across and 30 down, which leaves the 2-pixel gap declared
        // as spacing in the .fnt text. Glyph 12, 'M', starts at (44, 30).
        const int x0 = (i % kColumns) * (kCellWidth + 2);
        const int y0 = (i / kColumns) * (kCellHeight + 2);
        for (int cell = 0; cell < 35; ++cell) {
            if (kGlyphs[i].rows[cell] != '#') continue;
            page.fill(x0 + (cell % 5) * kDot, y0 + (cell / 5) * kDot, kDot, kDot, {255, 255, 255, 255});
        }
        fnt += "char id=" + std::to_string(static_cast<int>(kGlyphs[i].c)) + " x=" + std::to_string(x0) +
               " y=" + std::to_string(y0) + " width=" + std::to_string(kCellWidth) +
               " height=" + std::to_string(kCellHeight) + " xoffset=0 yoffset=" + std::to_string(kDot) +
               " xadvance=" + std::to_string(kAdvance) + " page=0 chnl=15\n";
    }
    if (!page.save(dir + "Fonts/dots.png")) return false;
    std::ofstream out(dir + "Fonts/dots.fnt", std::ios::binary);
    out << fnt;
    // Closing flushes the buffered text, so a write that fails at the last moment, on a full disk
    // for instance, is seen by the test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "sample-images: cannot write %sFonts/dots.fnt\n", dir.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample-images OUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/') dir += '/';
    // The parent comes first, since mkdir creates one level at a time. For a folder that is
    // already there the call fails and changes nothing.
    for (const std::string& folder : {dir, dir + "Images", dir + "Fonts"}) mkdir(folder.c_str(), 0755);

    bool ok = true;
    // save stands to the left of && so that it runs even after an earlier failure; with ok first,
    // one bad file would skip those after it.
    ok = disc(96, {230, 40, 40, 255}, false).save(dir + "Images/ball.png") && ok;
    ok = disc(16, {255, 255, 255, 255}, true).save(dir + "Images/spark.png") && ok;
    Canvas box(80, 80);
    box.panel(6, {20, 100, 45, 255}, {40, 200, 90, 255});
    ok = box.save(dir + "Images/box.png") && ok;
    Canvas button(240, 72);
    button.panel(4, {120, 160, 255, 255}, {40, 90, 220, 255});
    ok = button.save(dir + "Images/button.png") && ok;
    Canvas pressed(240, 72);
    pressed.panel(4, {200, 220, 255, 255}, {90, 140, 255, 255});
    ok = pressed.save(dir + "Images/button_pressed.png") && ok;
    Canvas panel(48, 48);
    panel.panel(8, {90, 90, 110, 255}, {200, 200, 210, 255});
    ok = panel.save(dir + "Images/panel.png") && ok;
    ok = writeFont(dir) && ok;
    return ok ? 0 : 1;
}

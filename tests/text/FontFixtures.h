/*
 * Supplies font tests with input files and a running director. An FntFont describes a bitmap font
 * once, and textDescriptor() or binaryDescriptor() serialises it, so a test can feed the same font
 * to either parser. The digit functions go from shape to pixel test to a whole RGBA image.
 * TextStage creates the scratch folder and the director in SetUp, its write helpers register each
 * file they make, and TearDown uses that list to empty and remove the folder.
 */
#pragma once

// Fixtures for the font tests: a director with a small headless view, a
// scratch folder, bitmap-font descriptors in both forms written from one
// description, and a character-map image of digits drawn here.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GLStateCache.h"
#include "engine/scene/Director.h"
#include "render/render_fixtures.h"
#include "support/FrameStepper.h"
#include "support/ImageFixtures.h"

namespace font_test {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using Bytes = std::vector<unsigned char>;

// One glyph: its cell on the page image, the offsets at which it is drawn, which may be negative,
// and the advance to the next glyph. Page 0 is FntFont::page, and page n is morePages[n - 1].
struct FntChar {
    std::uint32_t id;
    int x, y, width, height, xOffset, yOffset, xAdvance;
    int page = 0;
};

// The pair is ordered: sampleFont() gives 65 then 86 an amount of -2, but 86 then 65 only -1.
struct FntKerning {
    std::uint32_t first, second;
    int amount;
};

struct FntFont {
    int lineHeight = 16;
    // Four different values, so that a reader that mixes up the sides gives a wrong result.
    int paddingTop = 1, paddingRight = 2, paddingBottom = 3, paddingLeft = 4;
    std::string page = "page.png";
    // Pages 1, 2, ... after page 0 (page). The binary form stores every
    // name at one length, so these must be as long as page.
    std::vector<std::string> morePages;
    std::vector<FntChar> chars;
    std::vector<FntKerning> kernings;
};

// 'A', 'V' and a space, with two kerning pairs.
inline FntFont sampleFont() {
    FntFont font;
    // Values follow the field order of FntChar: 'A' (65) has its 10 x 12 cell at (2, 3), offsets
    // -1 and 4, and advance 9. The space has an empty cell and only advances, by 5.
    font.chars = {{65, 2, 3, 10, 12, -1, 4, 9}, {86, 14, 3, 10, 12, 0, 4, 10}, {32, 0, 0, 0, 0, 0, 0, 5}};
    font.kernings = {{65, 86, -2}, {86, 65, -1}};
    return font;
}

// Writes the text form, one tagged line per record. The counts for pages, chars and kernings are
// taken from the vectors, so they agree with the lines that follow.
inline std::string textDescriptor(const FntFont& font) {
    // Reused for each formatted line. Page names are appended through std::string instead, so
    // their length is not bound by this buffer.
    char line[256];
    std::string out;
    std::snprintf(line, sizeof(line),
                  "info face=\"Sample\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                  "padding=%d,%d,%d,%d spacing=1,1\n",
                  font.paddingTop, font.paddingRight, font.paddingBottom, font.paddingLeft);
    out += line;
    std::snprintf(line, sizeof(line), "common lineHeight=%d base=13 scaleW=32 scaleH=32 pages=%zu packed=0\n",
                  font.lineHeight, font.morePages.size() + 1);
    out += line;
    out += "page id=0 file=\"" + font.page + "\"\n";
    for (std::size_t i = 0; i < font.morePages.size(); ++i) {
        out += "page id=" + std::to_string(i + 1) + " file=\"" + font.morePages[i] + "\"\n";
    }
    out += "chars count=" + std::to_string(font.chars.size()) + "\n";
    for (const FntChar& c : font.chars) {
        std::snprintf(line, sizeof(line),
                      "char id=%-4u x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                      "page=%-2d chnl=15\n",
                      c.id, c.x, c.y, c.width, c.height, c.xOffset, c.yOffset, c.xAdvance, c.page);
        out += line;
    }
    out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
    for (const FntKerning& k : font.kernings) {
        std::snprintf(line, sizeof(line), "kerning first=%-3u second=%-3u amount=%d\n", k.first, k.second, k.amount);
        out += line;
    }
    return out;
}

// Low byte first, whatever the host's byte order: 0x0102 becomes 02 01. Bits above the lowest 16
// are dropped.
inline void appendU16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

inline void appendU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
}

// A block is a type byte, a four-byte length and the data. The length counts the data alone, not
// the five bytes before it.
inline void appendBlock(Bytes& b, unsigned char type, const Bytes& data) {
    b.push_back(type);
    appendU32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

// Fourteen fixed bytes, then the face name with its terminating zero: 21 bytes for "Sample". The
// order of the pushes is the format, so none may be moved.
inline Bytes infoBlock(const FntFont& font) {
    Bytes info;
    appendU16(info, 16);   // font size
    info.push_back(0);     // flags
    info.push_back(0);     // character set
    appendU16(info, 100);  // stretch
    info.push_back(1);     // smoothing
    info.push_back(static_cast<unsigned char>(font.paddingTop));
    info.push_back(static_cast<unsigned char>(font.paddingRight));
    info.push_back(static_cast<unsigned char>(font.paddingBottom));
    info.push_back(static_cast<unsigned char>(font.paddingLeft));
    info.push_back(1);  // spacing
    info.push_back(1);
    info.push_back(0);  // outline
    for (char c : std::string("Sample")) info.push_back(static_cast<unsigned char>(c));
    info.push_back(0);
    return info;
}

inline Bytes commonBlock(const FntFont& font) {
    Bytes common;
    appendU16(common, static_cast<unsigned>(font.lineHeight));
    appendU16(common, 13);  // base
    appendU16(common, 32);  // scale
    appendU16(common, 32);
    appendU16(common, static_cast<unsigned>(font.morePages.size() + 1));
    // Five zero bytes complete the 15-byte block, after five 16-bit values.
    common.insert(common.end(), {0, 0, 0, 0, 0});
    return common;
}

// Each record takes 20 bytes: a 4-byte id, seven 16-bit values, then one byte each for page and
// channel. The sample font's three characters make 60.
inline Bytes charsBlock(const std::vector<FntChar>& chars) {
    Bytes block;
    for (const FntChar& c : chars) {
        appendU32(block, c.id);
        appendU16(block, static_cast<unsigned>(c.x));
        appendU16(block, static_cast<unsigned>(c.y));
        appendU16(block, static_cast<unsigned>(c.width));
        appendU16(block, static_cast<unsigned>(c.height));
        // Negative values go out in two's complement: an offset of -1 becomes 0xffff, which a
        // reader must take as signed.
        appendU16(block, static_cast<unsigned>(c.xOffset) & 0xffff);
        appendU16(block, static_cast<unsigned>(c.yOffset) & 0xffff);
        appendU16(block, static_cast<unsigned>(c.xAdvance) & 0xffff);
        block.push_back(static_cast<unsigned char>(c.page));
        block.push_back(15);  // channel
    }
    return block;
}

// Ten bytes per pair: two 32-bit ids and a signed 16-bit amount, so -2 is stored as fe ff.
inline Bytes kerningBlock(const std::vector<FntKerning>& kernings) {
    Bytes block;
    for (const FntKerning& k : kernings) {
        appendU32(block, k.first);
        appendU32(block, k.second);
        appendU16(block, static_cast<unsigned>(k.amount) & 0xffff);
    }
    return block;
}

inline Bytes binaryDescriptor(const FntFont& font) {
    // The three signature letters and the format version, followed by blocks 1 to 5.
    Bytes out = {'B', 'M', 'F', 3};
    appendBlock(out, 1, infoBlock(font));
    appendBlock(out, 2, commonBlock(font));
    // Names are stored back to back, each ended by a zero: "page.png" alone takes 9 bytes.
    Bytes pages(font.page.begin(), font.page.end());
    pages.push_back(0);
    for (const std::string& name : font.morePages) {
        pages.insert(pages.end(), name.begin(), name.end());
        pages.push_back(0);
    }
    appendBlock(out, 3, pages);
    appendBlock(out, 4, charsBlock(font.chars));
    appendBlock(out, 5, kerningBlock(font.kernings));
    return out;
}

// 3 x 5 digit shapes, one string of 15 cells per digit, rows from the top.
inline const char* digitShape(int digit) {
    static const char* shapes[10] = {
        "###"
        "#.#"
        "#.#"
        "#.#"
        "###",
        ".#."
        "##."
        ".#."
        ".#."
        "###",
        "###"
        "..#"
        "###"
        "#.."
        "###",
        "###"
        "..#"
        ".##"
        "..#"
        "###",
        "#.#"
        "#.#"
        "###"
        "..#"
        "..#",
        "###"
        "#.."
        "###"
        "..#"
        "###",
        "###"
        "#.."
        "###"
        "#.#"
        "###",
        "###"
        "..#"
        ".#."
        ".#."
        ".#.",
        "###"
        "#.#"
        "###"
        "#.#"
        "###",
        "###"
        "#.#"
        "###"
        "..#"
        "###",
    };
    // The digit must be 0 to 9; there is no range check.
    return shapes[digit];
}

// A character map of the ten digits: cells of kDigitCellWidth x
// kDigitCellHeight pixels in one row, each digit drawn in opaque white at
// (1, 1) with every shape pixel kDigitScale pixels square; the rest is
// transparent.
constexpr int kDigitScale = 2;
constexpr int kDigitCellWidth = 8;
constexpr int kDigitCellHeight = 12;

// Whether pixel (x, y) of a digit's cell is ink, with y counted from the top. For digit 1, (3, 3)
// falls on shape column 1, row 1, index 4, which is '#'; (5, 3) falls on index 5, which is '.'.
inline bool digitPixel(int digit, int x, int y) {
    const int sx = (x - 1) / kDigitScale;
    const int sy = (y - 1) / kDigitScale;
    // The tests for x and y below 1 are needed because integer division rounds toward zero: x = 0
    // gives (0 - 1) / 2 = 0, which would pass as column 0. On the far side x = 7 gives column 3
    // and y = 11 gives row 5, both margin.
    if (x < 1 || y < 1 || sx >= 3 || sy >= 5) return false;
    return digitShape(digit)[sy * 3 + sx] == '#';
}

inline Bytes digitMapRgba() {
    const int width = kDigitCellWidth * 10;
    Bytes rgba(static_cast<std::size_t>(width * kDigitCellHeight * 4), 0);
    for (int digit = 0; digit < 10; ++digit) {
        for (int y = 0; y < kDigitCellHeight; ++y) {
            for (int x = 0; x < kDigitCellWidth; ++x) {
                if (!digitPixel(digit, x, y)) continue;
                // The row stride is the whole 80-pixel image, not one cell: digit 3 at (1, 1)
                // starts at byte (80 + 24 + 1) * 4 = 420.
                const std::size_t at = (static_cast<std::size_t>(y) * width + digit * kDigitCellWidth + x) * 4;
                rgba[at] = rgba[at + 1] = rgba[at + 2] = rgba[at + 3] = 255;
            }
        }
    }
    return rgba;
}

// The director over a headless view with the 2D projection (points are
// pixels), and a scratch folder removed afterwards.
class TextStage : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char folder[] = "/tmp/font_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        // The view size is read here, after construction, which is why a derived constructor can
        // still change it.
        director = render_test::startFlatDirector(viewWidth, viewHeight);
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        // Undoes the scale a test may have set.
        director->setContentScaleFactor(1);
        director->end();
        stepper.tickWithoutTime();  // the purge
        // Drops the autoreleased objects the test left in the pool.
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        for (const std::string& file : files) std::remove(file.c_str());
        // rmdir only removes an empty folder, so a file put there without writeFile() would keep
        // it alive.
        rmdir(dir.c_str());
    }

    // Returns the path even when the file cannot be opened; the failed expectation then marks the
    // test. Only files that were opened are listed for removal.
    std::string writeFile(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return path;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files.push_back(path);
        return path;
    }
    std::string writeFile(const std::string& name, const std::string& text) {
        return writeFile(name, Bytes(text.begin(), text.end()));
    }
    // Expects four bytes per pixel, so width * height * 4 in all.
    std::string writePng(const std::string& name, int width, int height, const Bytes& rgba) {
        return writeFile(name,
                         fixtures::encodePng(fixtures::pngSpec(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba)));
    }
    // A 32 x 32 opaque page image for the sample bitmap font.
    std::string writePage(const std::string& name = "page.png") {
        return writePng(name, 32, 32, Bytes(32 * 32 * 4, 255));
    }

    // A fixture may choose another view size in its constructor.
    int viewWidth = 128;
    int viewHeight = 64;
    std::string dir;
    std::vector<std::string> files;
    testing_support::FrameStepper stepper;
    engine::Director* director = nullptr;
};

}  // namespace font_test

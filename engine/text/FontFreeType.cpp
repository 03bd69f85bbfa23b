/*
 * Turns font files into rendered glyph bitmaps through FreeType and copies them into atlas pages
 * as plain coverage, outline plus glyph, or a distance field. Creating a font first makes its
 * stroker if it is outlined, then its face over file bytes shared by path and counted per font. An
 * atlas then asks for glyphs with renderGlyph and places them with blitGlyph, which builds the
 * distance map on the way. One FreeType library serves all fonts; shutting it down strips the live
 * ones of their faces and strokers, so the face is checked before use.
 */
#include "engine/text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/PurgeHooks.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/GlyphRows.h"

namespace engine {

namespace {

// The users count is fonts holding the entry, not characters or faces drawn from it. loadFace
// raises it and the font's destructor lowers it, erasing the entry at zero.
struct FontData {
    Data bytes;
    int users = 0;
};

// This handle and the flag below change together in initFreeType and shutdownFreeType. The flag is
// what the code tests, and a start after a shutdown gets a new handle.
FT_Library g_library = nullptr;
bool g_libraryInitialized = false;
// Faces keep pointing into these bytes, so an entry lives while a face made
// from it does.
std::unordered_map<std::string, FontData>& fontDataCache() {
    // An unordered_map keeps its elements in place when it grows, so adding another font file does
    // not move the entries already in use.
    static std::unordered_map<std::string, FontData> cache;
    return cache;
}
// Fonts alive now, so that ending the library can first end their faces.
std::set<FontFreeType*>& liveFonts() {
    static std::set<FontFreeType*> fonts;
    return fonts;
}

// Starts the library on first need and can be called again at no cost. A failed start leaves the
// flag false, so the next font tries once more. The purge hook is added only after success, so
// shutdown is registered when there is something to end.
bool initFreeType() {
    if (g_libraryInitialized) return true;
    if (FT_Init_FreeType(&g_library) != 0) return false;
    g_libraryInitialized = true;
    addPurgeHook(&FontFreeType::shutdownFreeType);
    return true;
}

// Factor from points to pixels. Font size and outline width are both multiplied by it, so the
// glyph metrics here come out in pixels.
float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// A rendered FreeType bitmap as tightly packed rows of one byte per pixel;
// depths other than 8-bit grey and 1-bit go through FreeType's converter.
bool copyBitmap(const FT_Bitmap& bitmap, std::vector<unsigned char>& out) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
            return unpackGlyphRows(bitmap.buffer, width, rows, bitmap.pitch, GlyphPixelMode::GRAY, bitmap.num_grays,
                                   out);
        case FT_PIXEL_MODE_MONO:
            return unpackGlyphRows(bitmap.buffer, width, rows, bitmap.pitch, GlyphPixelMode::MONO, 2, out);
        default: {
            // The converter needs an initialised target and allocates its buffer through the
            // library, so FT_Bitmap_Done runs on success and failure alike. A converted bitmap can
            // have fewer than 256 greys, for example 4 from a 2-bit source, which is why num_grays
            // is handed on with the rows.
            FT_Bitmap converted;
            FT_Bitmap_Init(&converted);
            bool ok = FT_Bitmap_Convert(g_library, &bitmap, &converted, 1) == 0 &&
                      static_cast<int>(converted.width) == width && static_cast<int>(converted.rows) == rows;
            if (ok) {
                ok = unpackGlyphRows(converted.buffer, width, rows, converted.pitch, GlyphPixelMode::GRAY,
                                     converted.num_grays, out);
            }
            FT_Bitmap_Done(g_library, &converted);
            return ok;
        }
    }
}

// ----------------------------------------------- anti-aliased distance transform
// Gustavson and Strand's edtaa3: exact-ish Euclidean distances to an
// anti-aliased edge, using the coverage and its gradient to place the edge
// inside the edge pixels.

constexpr double kSqrt2 = 1.4142136;
// Stands for "no edge known yet". It only has to exceed any real distance in the grid, so that the
// first genuine candidate replaces it.
constexpr double kFar = 1000000.0;

// Gives each partly covered pixel a unit vector pointing towards rising coverage, from its eight
// neighbours with the straight ones weighted by the square root of two. Fully covered, empty and
// border pixels keep a zero gradient; skipping the border also keeps the neighbour reads inside
// the array.
void computeGradient(const std::vector<double>& img, int w, int h, std::vector<double>& gx, std::vector<double>& gy) {
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + kSqrt2 * img[k + 1] +
                        img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + kSqrt2 * img[k + w] +
                        img[k + w + 1];
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// Distance from a pixel's centre to the edge that crosses it, from its
// coverage a and the edge normal (gx, gy).
double edgeDistance(double gx, double gy, double a) {
    // With an axis-aligned normal, or no gradient at all, the edge is taken as straight across the
    // pixel: coverage 0.75 gives -0.25, meaning the centre lies inside the shape by a quarter
    // pixel.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // Symmetry lets one octant stand for all eight: signs are dropped and the larger component
    // goes to gx, which also keeps the division below from being by zero.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // a1 is the coverage at which the edge stops cutting off just a corner triangle. For a normal
    // of (0.8, 0.6) a1 is 0.375, so coverage 0.25 takes the first branch: 0.7 - sqrt(0.24), about
    // 0.21. Between a1 and 1 - a1 the distance is linear in coverage, and above that the uncovered
    // corner is the triangle, with the sign turned round.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Distance from a pixel to the edge pixel that its neighbour c already points at. (xc, yc) is c's
// offset from that edge pixel and (xi, yi) the same offset seen from the pixel being tested.
double distanceAA(const std::vector<double>& img, const std::vector<double>& gxImg, const std::vector<double>& gyImg,
                  int w, int c, int xc, int yc, int xi, int yi) {
    // Steps back from c to its edge pixel. With w = 10, c = 35 and offset (2, 1) this is 35 - 2 -
    // 10 = 23, the pixel two columns left and one row up.
    const int closest = c - xc - yc * w;
    double a = std::clamp(img[closest], 0.0, 1.0);
    // A neighbour that has found no edge still has offset (0, 0) and so points at its own empty
    // pixel. Returning kFar keeps it from passing on a false distance.
    if (a == 0.0) return kFar;
    const double dx = xi;
    const double dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    // At zero offset there is no direction to travel in, so the stored gradient is used; otherwise
    // the direction of travel stands in for the edge normal.
    const double df = di == 0.0 ? edgeDistance(gxImg[closest], gyImg[closest], a) : edgeDistance(dx, dy, a);
    return di + df;
}

// Fills dist with each pixel's distance to the shape in img, by sweeping the grid and letting
// neighbours pass on their nearest edge pixel until nothing improves. distx and disty hold the
// offset from that edge pixel. All three outputs are reset first, so the same vectors can serve
// several runs. Edge pixels more than half covered can get negative values.
void edtaa3(const std::vector<double>& img, const std::vector<double>& gx, const std::vector<double>& gy, int w, int h,
            std::vector<int>& distx, std::vector<int>& disty, std::vector<double>& dist) {
    const int count = w * h;
    for (int i = 0; i < count; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0) {
            dist[i] = kFar;
        } else if (img[i] < 1.0) {
            dist[i] = edgeDistance(gx[i], gy[i], img[i]);
        } else {
            dist[i] = 0.0;
        }
    }

    // An improvement must beat this margin. Without it, rounding differences could keep flagging
    // changes and the outer loop might not settle.
    constexpr double kEpsilon = 1e-3;
    bool changed = false;
    // Offers pixel i the closest edge of neighbour c, moved by (ox, oy).
    auto relax = [&](int i, int c, int ox, int oy, double& olddist) {
        const int cdistx = distx[c];
        const int cdisty = disty[c];
        const int newdistx = cdistx + ox;
        const int newdisty = cdisty + oy;
        const double newdist = distanceAA(img, gx, gy, w, c, cdistx, cdisty, newdistx, newdisty);
        if (newdist < olddist - kEpsilon) {
            distx[i] = newdistx;
            disty[i] = newdisty;
            dist[i] = newdist;
            // olddist is the caller's variable, so the neighbours tried after this one have to
            // beat the new distance rather than the one the pixel started with.
            olddist = newdist;
            changed = true;
        }
    };

    // A round is one sweep down and one up, and each sweep also runs back along every row, so
    // distances travel in all directions. Rounds repeat until one passes without a change.
    do {
        changed = false;
        // Top to bottom: from the row above, then leftwards along the row.
        for (int y = 1; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                double olddist = dist[i];
                // Pixels at zero or below are in the shape or on its edge and cannot get closer,
                // so they act purely as sources.
                if (olddist <= 0.0) continue;
                if (x > 0) relax(i, i - 1, 1, 0, olddist);
                if (x > 0) relax(i, i - w - 1, 1, 1, olddist);
                relax(i, i - w, 0, 1, olddist);
                if (x < w - 1) relax(i, i - w + 1, -1, 1, olddist);
            }
            for (int x = w - 2; x >= 0; --x) {
                const int i = y * w + x;
                double olddist = dist[i];
                if (olddist <= 0.0) continue;
                relax(i, i + 1, -1, 0, olddist);
            }
        }
        // Bottom to top: from the row below, then rightwards along the row.
        for (int y = h - 2; y >= 0; --y) {
            for (int x = w - 1; x >= 0; --x) {
                const int i = y * w + x;
                double olddist = dist[i];
                if (olddist <= 0.0) continue;
                if (x < w - 1) relax(i, i + 1, -1, 0, olddist);
                if (x < w - 1) relax(i, i + w + 1, -1, -1, olddist);
                relax(i, i + w, 0, -1, olddist);
                if (x > 0) relax(i, i + w - 1, 1, -1, olddist);
            }
            for (int x = 1; x < w; ++x) {
                const int i = y * w + x;
                double olddist = dist[i];
                if (olddist <= 0.0) continue;
                relax(i, i - 1, 1, 0, olddist);
            }
        }
    } while (changed);
}

}  // namespace

// -------------------------------------------------------------- creation

FontFreeType* FontFreeType::create(const std::string& fontFile, int fontSize, GlyphSet glyphSet, const char* customText,
                                   bool distanceField, int outline) {
    // The constructor makes the stroker and loadFace the face, so each failure is checked after
    // its own step. Releasing the half-built font lets the destructor undo whatever was acquired.
    // The font is returned holding its creator's reference, which makeAtlas later gives up.
    auto* font = new FontFreeType(distanceField, outline);
    if (outline > 0 && !font->_stroker) {
        font->release();
        return nullptr;
    }
    font->setGlyphSet(glyphSet, customText);
    if (!font->loadFace(fontFile, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceField, int outline)
    // An outlined glyph is two coverage bytes per pixel, which a distance
    // map cannot hold: an outline wins.
    : _distanceField(distanceField && outline <= 0), _outlineWidth(static_cast<float>(outline)) {
    // Registered before anything is acquired, so that shutdownFreeType can reach this font's
    // stroker and face whenever it runs.
    liveFonts().insert(this);
    if (_outlineWidth > 0) {
        // The stroker takes its radius in 1/64 pixel: an outline of 2 at a content scale of 2
        // becomes 4 pixels, passed as 256.
        _outlineWidth *= contentScale();
        FT_Stroker stroker = nullptr;
        if (initFreeType() && FT_Stroker_New(g_library, &stroker) == 0) {
            _stroker = stroker;
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(static_cast<int>(_outlineWidth * 64)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
}

// The face is ended before the user count drops, because erasing the entry frees the bytes the
// face reads from. After a library shutdown both handles are already null and only the font data
// is given back.
FontFreeType::~FontFreeType() {
    liveFonts().erase(this);
    if (_stroker) FT_Stroker_Done(_stroker);
    if (_face) FT_Done_Face(_face);
    if (_holdsFontData) {
        auto& cache = fontDataCache();
        auto it = cache.find(_fontFileName);
        if (it != cache.end() && --it->second.users <= 0) cache.erase(it);
    }
}

// Meant to run once per font: each call adds a user to the cache entry, while the destructor takes
// away one. The name is stored first because the destructor finds the entry by it.
bool FontFreeType::loadFace(const std::string& fontFile, int fontSize) {
    _fontFileName = fontFile;
    auto& cache = fontDataCache();
    auto it = cache.find(fontFile);
    if (it != cache.end()) {
        ++it->second.users;
    } else {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontFile);
        // An unreadable file leaves no entry behind, so that the file can
        // be read again once it exists.
        if (bytes.isNull()) return false;
        it = cache.emplace(fontFile, FontData{std::move(bytes), 1}).first;
    }
    // Set as soon as the user is counted, so that the failures below still give the count back
    // through the destructor.
    _holdsFontData = true;

    if (!initFreeType()) return false;
    FT_Face face = nullptr;
    const Data& bytes = it->second.bytes;
    if (FT_New_Memory_Face(g_library, bytes.getBytes(), bytes.getSize(), 0, &face) != 0) {
        logError("FontFreeType: %s: %lld bytes that are no font face this engine reads, or damaged ones",
                 fontFile.c_str(), static_cast<long long>(bytes.getSize()));
        return false;
    }
    // Owned from here, so that a later failure does not leak it.
    _face = face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return false;
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: size 20 at scale 2
    // gives 2560, or 40 pixels.
    const auto size = static_cast<FT_F26Dot6>(static_cast<float>(fontSize) * 64.0f * contentScale());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) return false;
    return true;
}

// Strokers and faces go before the library that allocated them, and the pointers are cleared so
// that destructors do not end them twice. The fonts stay registered and keep their font data. A
// font created later starts the library again, but the stripped ones are not revived.
void FontFreeType::shutdownFreeType() {
    if (!g_libraryInitialized) return;
    // Ending the library frees every face it made; fonts that outlive it
    // give up theirs first and render nothing from then on.
    for (FontFreeType* font : liveFonts()) {
        if (font->_stroker) FT_Stroker_Done(font->_stroker);
        if (font->_face) FT_Done_Face(font->_face);
        font->_stroker = nullptr;
        font->_face = nullptr;
    }
    FT_Done_FreeType(g_library);
    g_library = nullptr;
    g_libraryInitialized = false;
}

bool FontFreeType::isFreeTypeInitialized() { return g_libraryInitialized; }

int FontFreeType::getFontDataUsers(const std::string& fontFile) {
    auto it = fontDataCache().find(fontFile);
    return it == fontDataCache().end() ? 0 : it->second.users;
}

// In 1/64 pixel, computed as in the constructor; 0 when there is no stroker.
long FontFreeType::getStrokerRadius() const {
    return _stroker ? static_cast<long>(static_cast<int>(_outlineWidth * 64)) : 0;
}

// ---------------------------------------------------------------- queries

FontAtlas* FontFreeType::makeAtlas() {
    // Fixed glyph sets are prepared up front, whereas a DYNAMIC one starts without letters. Call
    // this once per created font, since the release below gives up the creator's reference.
    auto* atlas = new FontAtlas(*this);
    if (_glyphSet != GlyphSet::DYNAMIC) {
        if (const char* text = getGlyphSetText()) {
            std::u16string utf16;
            if (StringUtils::UTF8ToUTF16(text, utf16)) atlas->prepareLetters(utf16);
        }
    }
    // The atlas is now the font's only owner.
    release();
    return atlas;
}

// Entry i is the adjustment between letters i - 1 and i, so entry 0 stays 0, as do all entries for
// a face without kerning. The caller owns the array and frees it with delete[]. On a null return
// outLetterCount is left untouched.
int* FontFreeType::getKerningAmounts(const std::u16string& text, int& outLetterCount) const {
    if (!_face || text.empty()) return nullptr;
    outLetterCount = static_cast<int>(text.size());
    int* amounts = new int[text.size()]();
    if (FT_HAS_KERNING(_face) && text.size() >= 2) {
        for (std::size_t i = 1; i < text.size(); ++i) amounts[i] = getKerningForPair(text[i - 1], text[i]);
    }
    return amounts;
}

int FontFreeType::getKerningForPair(char16_t first, char16_t second) const {
    if (!_face) return 0;
    const FT_UInt firstIndex = FT_Get_Char_Index(_face, first);
    const FT_UInt secondIndex = FT_Get_Char_Index(_face, second);
    // Index 0 is FreeType's missing glyph, so a pair with an unmapped character gets no kerning.
    if (firstIndex == 0 || secondIndex == 0) return 0;
    FT_Vector delta;
    if (FT_Get_Kerning(_face, firstIndex, secondIndex, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    // From 1/64 pixel to whole pixels, rounding down: -96, or -1.5 pixels, becomes -2.
    return static_cast<int>(delta.x >> 6);
}

int FontFreeType::getMaxHeight() const {
    return _face && _face->size ? static_cast<int>(_face->size->metrics.height >> 6) : 0;
}

int FontFreeType::getAscender() const {
    return _face && _face->size ? static_cast<int>(_face->size->metrics.ascender >> 6) : 0;
}

// ---------------------------------------------------------------- glyphs

const unsigned char* FontFreeType::renderGlyph(char16_t character, int& outWidth, int& outHeight, Rect& outRect,
                                               int& outXAdvance) {
    // The outputs are cleared first, so each early return below reports an empty glyph with no
    // advance.
    outWidth = 0;
    outHeight = 0;
    outRect = Rect();
    outXAdvance = 0;
    if (!_face) return nullptr;
    const FT_UInt index = FT_Get_Char_Index(_face, character);
    if (index == 0) return nullptr;
    // Hinting is off for distance fields, which keeps the outline's true shape instead of one
    // fitted to the pixel grid of this size.
    const FT_Int32 flags =
        _distanceField ? (FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT) : FT_LOAD_RENDER;
    if (FT_Load_Glyph(_face, index, flags) != 0) return nullptr;

    const FT_GlyphSlot slot = _face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    const int advance = static_cast<int>(metrics.horiAdvance >> 6);
    if (!copyBitmap(slot->bitmap, _glyphPixels)) return nullptr;
    const int glyphWidth = static_cast<int>(slot->bitmap.width);
    const int glyphHeight = static_cast<int>(slot->bitmap.rows);
    // The cell is sized by the pixels actually rendered, so that a glyph
    // whose bitmap is wider than its metrics never spills into its
    // neighbour.
    outRect = Rect(static_cast<float>(metrics.horiBearingX >> 6), static_cast<float>(-(metrics.horiBearingY >> 6)),
                   static_cast<float>(glyphWidth), static_cast<float>(glyphHeight));
    outXAdvance = advance;

    if (_outlineWidth <= 0 || !_stroker) {
        // A glyph without pixels, such as a space, returns null but keeps its advance, so null
        // alone does not mean that the character is missing.
        if (glyphWidth == 0 || glyphHeight == 0) {
            outRect.size = Size();
            return nullptr;
        }
        outWidth = glyphWidth;
        outHeight = glyphHeight;
        // The pixels belong to the font and are overwritten by the next renderGlyph call, so the
        // caller has to use or copy them before that.
        return _glyphPixels.data();
    }

    // Copied because _glyphPixels is refilled below with the two-channel result. Sizes and advance
    // were also read earlier, since renderOutline loads the glyph again into the same slot.
    const std::vector<unsigned char> glyph = _glyphPixels;
    std::vector<unsigned char> outline;
    long xMin = 0, yMax = 0;
    int outlineWidth = 0, outlineHeight = 0;
    if (!renderOutline(character, outline, xMin, yMax, outlineWidth, outlineHeight)) {
        outRect = Rect();
        outXAdvance = 0;
        return nullptr;
    }
    // The outline adds its width on both sides: a width of 4 turns an advance of 10 into 18.
    outXAdvance = static_cast<int>(_outlineWidth * 2) + advance;
    const int blendWidth = std::max(outlineWidth, glyphWidth);
    const int blendHeight = std::max(outlineHeight, glyphHeight);
    outRect = Rect(static_cast<float>(xMin >> 6), static_cast<float>(-(yMax >> 6)), static_cast<float>(blendWidth),
                   static_cast<float>(blendHeight));
    if (blendWidth == 0 || blendHeight == 0) {
        outRect.size = Size();
        return nullptr;
    }

    // Byte 0 outline coverage, byte 1 glyph coverage, each centred.
    _glyphPixels.assign(static_cast<std::size_t>(blendWidth) * blendHeight * 2, 0);
    // An outline 12 wide around a glyph 8 wide puts the outline at column 0 and the glyph at
    // column 2. An odd difference rounds down, leaving the spare pixel on the right or bottom.
    const int outlineX = (blendWidth - outlineWidth) / 2;
    const int outlineY = (blendHeight - outlineHeight) / 2;
    for (int y = 0; y < outlineHeight; ++y) {
        for (int x = 0; x < outlineWidth; ++x) {
            const std::size_t at = (static_cast<std::size_t>(outlineY + y) * blendWidth + outlineX + x) * 2;
            _glyphPixels[at] = outline[static_cast<std::size_t>(y) * outlineWidth + x];
        }
    }
    const int glyphX = (blendWidth - glyphWidth) / 2;
    const int glyphY = (blendHeight - glyphHeight) / 2;
    for (int y = 0; y < glyphHeight; ++y) {
        for (int x = 0; x < glyphWidth; ++x) {
            const std::size_t at = (static_cast<std::size_t>(glyphY + y) * blendWidth + glyphX + x) * 2 + 1;
            _glyphPixels[at] = glyph[static_cast<std::size_t>(y) * glyphWidth + x];
        }
    }
    outWidth = blendWidth;
    outHeight = blendHeight;
    return _glyphPixels.data();
}

// Strokes the glyph's outer border and renders the filled result as 8-bit coverage. xMin and yMax
// come back in 1/64 pixel. The outputs other than outCoverage are written only on success.
bool FontFreeType::renderOutline(char16_t character, std::vector<unsigned char>& outCoverage, long& xMin, long& yMax,
                                 int& outWidth, int& outHeight) {
    const FT_UInt index = FT_Get_Char_Index(_face, character);
    // Embedded bitmaps are refused because the stroker works on vector outlines; a face that has
    // only bitmaps for this character fails the format check below.
    if (index == 0 || FT_Load_Glyph(_face, index, FT_LOAD_NO_BITMAP) != 0) return false;
    if (_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0) return false;
    // Asks for the outside border and lets the call replace the glyph with the stroked one.
    // Whichever glyph the pointer holds afterwards is still ours to end, on failure too.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }

    FT_BBox box;
    // The box is widened to whole pixels, so its sides are multiples of 64 and the shifts lose
    // nothing: -128 to 640 is 12 pixels wide.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    const int width = static_cast<int>((box.xMax - box.xMin) >> 6);
    const int rows = static_cast<int>((box.yMax - box.yMin) >> 6);
    if (width < 0 || rows < 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    // Zeroed because the rasteriser draws into the buffer without clearing it. The bitmap below
    // only borrows this memory, so it is not passed to FT_Bitmap_Done. Its positive pitch stores
    // the top row first.
    outCoverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
    if (width > 0 && rows > 0) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_Bitmap target;
        FT_Bitmap_Init(&target);
        target.buffer = outCoverage.data();
        target.width = static_cast<unsigned>(width);
        target.rows = static_cast<unsigned>(rows);
        target.pitch = width;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        target.num_grays = 256;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &target;
        params.flags = FT_RASTER_FLAG_AA;
        // Moves the box's lower left corner to the origin, as the bitmap covers only coordinates
        // from zero up; otherwise parts at negative positions would be cut off.
        FT_Outline_Translate(outline, -box.xMin, -box.yMin);
        FT_Outline_Render(g_library, outline, &params);
    }
    FT_Done_Glyph(glyph);
    xMin = box.xMin;
    yMax = box.yMax;
    outWidth = width;
    outHeight = rows;
    return true;
}

// Writes one glyph with its top left cell corner at (x, y). The bitmap must have the layout
// renderGlyph gave it, and the page needs two bytes per pixel for an outlined font and one
// otherwise.
void FontFreeType::blitGlyph(unsigned char* page, int x, int y, const unsigned char* bitmap, int width,
                             int height) const {
    if (!page || !bitmap || width <= 0 || height <= 0) return;
    constexpr int pageWidth = FontAtlas::PAGE_WIDTH;
    constexpr int pageHeight = FontAtlas::PAGE_HEIGHT;

    std::vector<unsigned char> distanceMap;
    const unsigned char* source = bitmap;
    int bytesPerPixel = 1;
    if (_distanceField) {
        distanceMap = buildDistanceMap(bitmap, width, height);
        source = distanceMap.data();
        // From here the size is that of the padded map, so (x, y) must be the corner of the padded
        // cell, not of the bare glyph.
        width += DISTANCE_MAP_SPREAD * 2;
        height += DISTANCE_MAP_SPREAD * 2;
    } else if (_outlineWidth > 0) {
        bytesPerPixel = 2;
    }

    // Only the part that lies on the page is written.
    const int firstColumn = std::max(0, -x);
    const int lastColumn = std::min(width, pageWidth - x);
    if (firstColumn >= lastColumn) return;
    const std::size_t runBytes = static_cast<std::size_t>(lastColumn - firstColumn) * bytesPerPixel;
    for (int row = std::max(0, -y); row < height && y + row < pageHeight; ++row) {
        const std::size_t from = (static_cast<std::size_t>(row) * width + firstColumn) * bytesPerPixel;
        const std::size_t to = (static_cast<std::size_t>(y + row) * pageWidth + x + firstColumn) * bytesPerPixel;
        std::memcpy(page + to, source + from, runBytes);
    }
}

// Runs the distance transform twice, once for the glyph and once for its inverse, and merges both
// into one byte per pixel. The result is wider and taller than the input by twice the spread.
std::vector<unsigned char> FontFreeType::buildDistanceMap(const unsigned char* coverage, int width, int height) {
    if (!coverage || width <= 0 || height <= 0) return {};
    const int spread = DISTANCE_MAP_SPREAD;
    const int w = width + spread * 2;
    const int h = height + spread * 2;
    const auto count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    // The glyph sits in the middle of the grid, a spread away from every
    // border, so that the field reaches out on all four sides and the cell
    // offsets (half the padding on each side) match it.
    std::vector<double> grid(count, 0.0);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            grid[static_cast<std::size_t>(j + spread) * w + i + spread] =
                coverage[static_cast<std::size_t>(j) * width + i] / 255.0;
        }
    }

    std::vector<double> gx(count), gy(count), outside(count), inside(count);
    std::vector<int> distx(count), disty(count);
    computeGradient(grid, w, h, gx, gy);
    edtaa3(grid, gx, gy, w, h, distx, disty, outside);
    // Edge pixels can be negative here when their centre is inside the shape. Clamping leaves that
    // part to the second run, so it is not counted twice.
    for (double& d : outside) d = std::max(d, 0.0);

    // With coverage inverted the background becomes the shape, so the same transform now measures
    // how deep each glyph pixel lies. The offset vectors can be reused because edtaa3 resets them.
    for (double& v : grid) v = 1.0 - v;
    computeGradient(grid, w, h, gx, gy);
    edtaa3(grid, gx, gy, w, h, distx, disty, inside);
    for (double& d : inside) d = std::max(d, 0.0);

    std::vector<unsigned char> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The edge maps to 128 and each pixel of distance is worth 16 steps: 3 pixels outside
        // gives 80 and 2 inside gives 160. From about 8 pixels on either side the value is clamped
        // to 0 or 255.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        out[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return out;
}

}  // namespace engine

#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/text/Font.h"

// FreeType's handles, so that this header does not pull in its headers.
struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace engine {

// A label's request for a TrueType font.
struct TTFConfig {
    std::string fontFile;
    int fontSize = 12;  // points
    GlyphSet glyphSet = GlyphSet::DYNAMIC;
    const char* customText = nullptr;
    bool distanceField = false;
    int outline = 0;  // points

    TTFConfig(const std::string& file = "", int size = 12, GlyphSet glyphs = GlyphSet::DYNAMIC,
              const char* custom = nullptr, bool useDistanceField = false, int outlineSize = 0)
        : fontFile(file),
          fontSize(size),
          glyphSet(glyphs),
          customText(custom),
          distanceField(useDistanceField),
          outline(outlineSize) {}
};

// A TrueType or OpenType font rendered with FreeType. It gives the glyph
// atlas glyph bitmaps and metrics and writes each glyph into the atlas page:
// as plain coverage, as an outline-plus-glyph pair (two bytes per pixel), or
// as a signed distance field. Font file bytes are shared between fonts of
// the same file.
class FontFreeType : public Font {
public:
    // Half the padding of a distance-field cell, in pixels.
    static constexpr int DISTANCE_MAP_SPREAD = 3;

    // A new font with one reference for the caller (not autoreleased), or
    // null when the file cannot be loaded as a face.
    static FontFreeType* create(const std::string& fontFile, int fontSize, GlyphSet glyphSet, const char* customText,
                                bool distanceField = false, int outline = 0);
    // Ends the FreeType library (the director's purge); later fonts start it
    // again.
    static void shutdownFreeType();
    static bool isFreeTypeInitialized();
    // Number of fonts sharing the bytes of this file (0: not loaded).
    static int getFontDataUsers(const std::string& fontFile);

    ~FontFreeType() override;

    FontAtlas* makeAtlas() override;
    int* getKerningAmounts(const std::u16string& text, int& outLetterCount) const override;
    int getMaxHeight() const override;
    virtual int getAscender() const;
    int getKerningForPair(char16_t first, char16_t second) const;

    // Renders one glyph. Returns the pixels (tightly packed rows of
    // outWidth, one byte per pixel, two with an outline) or null for a
    // glyph without pixels; they stay valid until the next render. outRect
    // is in pixels: x from the pen, y from the baseline (negative above).
    const unsigned char* renderGlyph(char16_t character, int& outWidth, int& outHeight, Rect& outRect,
                                     int& outXAdvance);
    // Writes rendered pixels into a page of FontAtlas::PAGE_WIDTH x
    // PAGE_HEIGHT (bytes per pixel as the font's pages) at (x, y), clipped
    // to the page. A distance-field font writes the distance map instead,
    // DISTANCE_MAP_SPREAD * 2 wider and higher.
    void blitGlyph(unsigned char* page, int x, int y, const unsigned char* bitmap, int width, int height) const;

    // (width + 6) x (height + 6) bytes: 128 on the glyph's edge, 16 levels
    // per pixel of distance, larger inside.
    static std::vector<unsigned char> buildDistanceMap(const unsigned char* coverage, int width, int height);

    bool isDistanceFieldEnabled() const { return _distanceField; }
    // In pixels: the requested outline times the content scale factor.
    float getOutlineWidth() const { return _outlineWidth; }
    // The stroker's radius in 26.6 fixed point, 0 without an outline.
    long getStrokerRadius() const;

protected:
    FontFreeType(bool distanceField, int outline);
    bool loadFace(const std::string& fontFile, int fontSize);

private:
    bool renderOutline(char16_t character, std::vector<unsigned char>& outCoverage, long& xMin, long& yMax,
                       int& outWidth, int& outHeight);

    FT_FaceRec_* _face = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    std::string _fontFileName;
    bool _distanceField = false;
    float _outlineWidth = 0;
    bool _holdsFontData = false;
    std::vector<unsigned char> _glyphPixels;  // the last rendered glyph
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class FontAtlas;

// The glyphs a font puts into its atlas up front.
enum class GlyphSet : std::int32_t {
    DYNAMIC = 0,  // none: glyphs are added when a label needs them
    NEHE = 1,     // printable ASCII, then a space
    ASCII = 2,    // printable ASCII and Latin-1, then a space
    CUSTOM = 3,   // the font's own glyph string
};

// The token of a glyph set inside font-atlas cache keys ("_DYNAMIC_", ...).
const char* glyphSetToken(GlyphSet glyphSet);

// A source of glyphs for labels: it makes the glyph atlas that labels draw
// from and answers kerning queries. Bitmap, TrueType and character-map fonts
// are the concrete kinds.
class Font : public Ref {
public:
    ~Font() override;

    // A new atlas (one reference for the caller) or null.
    virtual FontAtlas* makeAtlas() = 0;
    // One kerning amount in pixels per UTF-16 unit of text, allocated with
    // new[] (the caller frees it with delete[]), or null; outLetterCount is
    // the number of elements.
    virtual int* getKerningAmounts(const std::u16string& text, int& outLetterCount) const = 0;
    // UTF-8 text of the glyph set, or null when it has none.
    virtual const char* getGlyphSetText() const;
    virtual int getMaxHeight() const { return 0; }

    // NEHE and ASCII keep no custom text; the other two keep a copy of
    // customText when one is given.
    void setGlyphSet(GlyphSet glyphSet, const char* customText = nullptr);

protected:
    Font() = default;

    GlyphSet _glyphSet = GlyphSet::ASCII;
    char* _customText = nullptr;  // owned, ends in two zero bytes
};

}  // namespace engine

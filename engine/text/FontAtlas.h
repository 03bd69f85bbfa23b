#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class Font;
class FontFreeType;
class Texture2D;

// One glyph of an atlas. Cell position and size are in points; offsets and
// advance in the font's pixels.
struct LetterDefinition {
    char16_t character = 0;  // the UTF-16 unit this glyph shows
    float u = 0;             // left edge of the cell in its page
    float v = 0;             // top edge of the cell (y grows downwards)
    float width = 0;
    float height = 0;
    float offsetX = 0;  // pen position to the cell's left edge
    float offsetY = 0;  // top of the line to the cell's top edge
    int textureIndex = 0;
    bool valid = false;  // false: the font cannot show this character
    int xAdvance = 0;
    int bottomMargin = 0;  // TrueType glyphs only
};

// The letter definitions of one font and the page textures their cells lie
// in. Bitmap and character-map fonts fill it once from their own texture;
// for TrueType fonts glyphs are rendered on demand into 512 x 512 pages.
class FontAtlas : public Ref {
public:
    static constexpr int PAGE_WIDTH = 512;
    static constexpr int PAGE_HEIGHT = 512;
    // Custom event whose user data is an atlas whose pages were dropped;
    // labels holding that atlas lay their letters out again.
    static constexpr const char* EVENT_PURGE_TEXTURES = "__cc_FontAtlasPurgeTextures";

    // Retains the font. A TrueType font gets its first page here.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    void addLetter(const LetterDefinition& definition);
    // False, with outDefinition.valid false, when the character has none.
    bool findLetter(char16_t character, LetterDefinition& outDefinition) const;
    // Renders every character of text that has no definition yet into the
    // pages (TrueType fonts only; false for other fonts).
    bool prepareLetters(const std::u16string& text);

    // Retains the texture. Each index is added once.
    void setPageTexture(Texture2D* texture, int pageIndex);
    Texture2D* getPageTexture(int pageIndex) const;
    int getPageCount() const { return static_cast<int>(_pageTextures.size()); }
    const std::unordered_map<char16_t, LetterDefinition>& getLetterDefinitions() const { return _letterTable; }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float lineHeight) { _lineHeight = lineHeight; }
    Font* getFont() const { return _font.get(); }

    // Filtering of the pages created while packing, and of those that exist.
    void setAliasTexParameters();
    void setAntiAliasTexParameters();

private:
    bool addPage();
    void uploadRows(int startRow, int rowCount);

    std::unordered_map<int, Texture2D*> _pageTextures;  // each retained
    std::unordered_map<char16_t, LetterDefinition> _letterTable;
    float _lineHeight = 0;
    RefPtr<Font> _font;
    FontFreeType* _trueType = nullptr;  // _font when it renders on demand
    int _fillPage = 0;
    unsigned char* _pageBuffer = nullptr;  // owned
    std::size_t _pageBufferSize = 0;
    float _penX = 0;
    float _rowTop = 0;
    float _cellPadding = 0;
    int _ascender = 0;
    int _bytesPerPixel = 1;
    bool _linearFiltering = true;
};

}  // namespace engine

#pragma once

#include <string>

#include "engine/core/Vec2.h"
#include "engine/text/Font.h"

namespace engine {

class FontAtlas;
class Texture2D;
struct TTFConfig;

// The process-wide store of glyph atlases, shared by every label that asks
// for the same font. Each acquire returns an atlas holding one reference for
// the caller, who gives it back through releaseAtlas (never a plain
// release); the last release erases the entry and destroys the atlas.
class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    // file name + glyph-set token + "df" when distance field + size:
    // "fonts/a.ttf_DYNAMIC_df24".
    static std::string makeKey(const std::string& fontFileName, int size, GlyphSet glyphSet, bool useDistanceField);

    // Each key holds everything that changes the atlas: the outline size of
    // a TrueType font, the image offset of a bitmap font
    // ("b.fnt_CUSTOM_0_offset_8_8"), and the cell size and first character
    // of a character map ("digits.png_8_12_48_CUSTOM_0").
    static FontAtlas* acquireTrueType(const TTFConfig& config);
    static FontAtlas* acquireBitmapFont(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* acquireCharMap(const std::string& plistFile);
    static FontAtlas* acquireCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* acquireCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);

    // False for null or for an atlas the cache does not hold.
    static bool releaseAtlas(FontAtlas* atlas);

    // The atlas stored under key, without a new reference, or null.
    static FontAtlas* peek(const std::string& key);
    static std::size_t size();
};

}  // namespace engine

/*
 * Hands out shared glyph atlases by string key. An acquire call builds its key, asks lookUp for an
 * atlas under it and, on a miss, creates a font whose makeAtlas result goes through store. A hit
 * adds a reference and a miss passes on the creation reference, so the caller owes one
 * releaseAtlas either way. The map is one static object used without a lock, so calls must not
 * overlap across threads.
 */
#include "engine/text/FontAtlasCache.h"

#include <cstdio>
#include <unordered_map>

#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontCharMap.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"

namespace engine {

namespace {

// Key to atlas; each entry's atlas holds one reference per client and none
// for the cache itself. Never purged: atlases live as long as labels hold
// them.
std::unordered_map<std::string, FontAtlas*>& atlases() {
    static std::unordered_map<std::string, FontAtlas*> map = [] {
        std::unordered_map<std::string, FontAtlas*> m;
        m.max_load_factor(1.0f);
        return m;
    }();
    return map;
}

FontAtlas* lookUp(const std::string& key) {
    auto it = atlases().find(key);
    if (it == atlases().end()) return nullptr;
    it->second->retain();
    return it->second;
}

// Stores an atlas made on a miss; its creation reference is the caller's.
FontAtlas* store(const std::string& key, FontAtlas* atlas) {
    // makeAtlas may return null. Keeping that out of the map means peek and releaseAtlas meet real
    // atlases alone, and the next request tries to build the font again.
    if (atlas) atlases()[key] = atlas;
    return atlas;
}

// A character map's grid depends on its cell size and first character as
// much as on its image: each goes into the key.
std::string charMapKey(const std::string& source, int itemWidth, int itemHeight, int startCharMap) {
    // Three 32-bit ints of up to 11 characters each, with their underscores, need 36 bytes and a
    // terminator, so nothing is cut.
    char grid[48];
    std::snprintf(grid, sizeof(grid), "_%d_%d_%d", itemWidth, itemHeight, startCharMap);
    return FontAtlasCache::makeKey(source + grid, 0, GlyphSet::CUSTOM, false);
}

}  // namespace

std::string FontAtlasCache::makeKey(const std::string& fontFileName, int size, GlyphSet glyphSet,
                                    bool useDistanceField) {
    std::string key = fontFileName + glyphSetToken(glyphSet);
    if (useDistanceField) key += "df";
    return key + std::to_string(size);
}

FontAtlas* FontAtlasCache::acquireTrueType(const TTFConfig& config) {
    // An outline of 1 or more turns the distance field off, and the font is then rendered at its
    // own size.
    const bool useDistanceField = config.distanceField && config.outline < 1;
    int fontSize = config.fontSize;
    // The fixed size replaces the requested one in the key too: at a content scale factor of 2 it
    // is 25, and labels asking for 12 and 40 share one atlas.
    if (useDistanceField) {
        // Distance fields are rendered once at a fixed size and scaled.
        fontSize = static_cast<int>(50.0f / Director::getInstance()->getContentScaleFactor());
    }
    const std::string key = makeKey(config.fontFile, fontSize, GlyphSet::DYNAMIC, useDistanceField) + "_outline_" +
                            std::to_string(config.outline);
    if (FontAtlas* atlas = lookUp(key)) return atlas;

    FontFreeType* font = FontFreeType::create(config.fontFile, fontSize, config.glyphSet, config.customText,
                                              useDistanceField, config.outline);
    if (!font) return nullptr;
    return store(key, font->makeAtlas());
}

FontAtlas* FontAtlasCache::acquireBitmapFont(const std::string& fntFilePath, const Vec2& imageOffset) {
    // The image offset moves every glyph's cell: atlases of one descriptor
    // at two offsets differ.
    char offset[64];
    std::snprintf(offset, sizeof(offset), "_offset_%g_%g", static_cast<double>(imageOffset.x),
                  static_cast<double>(imageOffset.y));
    const std::string key = makeKey(fntFilePath, 0, GlyphSet::CUSTOM, false) + offset;
    if (FontAtlas* atlas = lookUp(key)) return atlas;
    FontFNT* font = FontFNT::create(fntFilePath, imageOffset);
    return font ? store(key, font->makeAtlas()) : nullptr;
}

FontAtlas* FontAtlasCache::acquireCharMap(const std::string& plistFile) {
    const std::string key = makeKey(plistFile, 0, GlyphSet::CUSTOM, false);
    if (FontAtlas* atlas = lookUp(key)) return atlas;
    FontCharMap* font = FontCharMap::create(plistFile);
    return font ? store(key, font->makeAtlas()) : nullptr;
}

FontAtlas* FontAtlasCache::acquireCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) return nullptr;
    // There is no path here, so the texture's name takes its place: name 7 with 8x12 cells from 48
    // gives "name:7_8_12_48_CUSTOM_0".
    const std::string textureName = "name:" + std::to_string(texture->getName());
    const std::string key = charMapKey(textureName, itemWidth, itemHeight, startCharMap);
    if (FontAtlas* atlas = lookUp(key)) return atlas;
    FontCharMap* font = FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    return font ? store(key, font->makeAtlas()) : nullptr;
}

FontAtlas* FontAtlasCache::acquireCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap) {
    const std::string key = charMapKey(charMapFile, itemWidth, itemHeight, startCharMap);
    if (FontAtlas* atlas = lookUp(key)) return atlas;
    FontCharMap* font = FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    return font ? store(key, font->makeAtlas()) : nullptr;
}

bool FontAtlasCache::releaseAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    auto& map = atlases();
    // The map is keyed by string and the caller has just the pointer, so this is a linear scan.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second != atlas) continue;
        // With one reference left, the release below destroys the atlas, so the entry goes first;
        // otherwise the map would keep a dangling pointer for the next lookUp. The iterator is
        // dead after erase, and the return keeps the loop from advancing it.
        if (atlas->getReferenceCount() == 1) map.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

FontAtlas* FontAtlasCache::peek(const std::string& key) {
    auto it = atlases().find(key);
    return it == atlases().end() ? nullptr : it->second;
}

std::size_t FontAtlasCache::size() { return atlases().size(); }

}  // namespace engine

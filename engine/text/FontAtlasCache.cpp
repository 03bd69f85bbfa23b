#include "engine/text/FontAtlasCache.h"

#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"

namespace engine {

std::string FontAtlasCache::makeKey(const std::string& fontFileName, int size, GlyphSet glyphSet,
                                    bool useDistanceField) {
    std::string key = fontFileName + glyphSetToken(glyphSet);
    if (useDistanceField) key += "df";
    return key + std::to_string(size);
}

FontAtlas* FontAtlasCache::acquireTrueType(const TTFConfig&) { return nullptr; }
FontAtlas* FontAtlasCache::acquireBitmapFont(const std::string&, const Vec2&) { return nullptr; }
FontAtlas* FontAtlasCache::acquireCharMap(const std::string&) { return nullptr; }
FontAtlas* FontAtlasCache::acquireCharMap(Texture2D*, int, int, int) { return nullptr; }
FontAtlas* FontAtlasCache::acquireCharMap(const std::string&, int, int, int) { return nullptr; }
bool FontAtlasCache::releaseAtlas(FontAtlas*) { return false; }
FontAtlas* FontAtlasCache::peek(const std::string&) { return nullptr; }
std::size_t FontAtlasCache::size() { return 0; }

}  // namespace engine

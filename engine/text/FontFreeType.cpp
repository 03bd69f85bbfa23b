#include "engine/text/FontFreeType.h"

#include "engine/text/FontAtlas.h"

namespace engine {

FontFreeType* FontFreeType::create(const std::string&, int, GlyphSet, const char*, bool, int) { return nullptr; }
void FontFreeType::shutdownFreeType() {}
bool FontFreeType::isFreeTypeInitialized() { return false; }
int FontFreeType::getFontDataUsers(const std::string&) { return 0; }
FontFreeType::FontFreeType(bool distanceField, int outline)
    : _distanceField(distanceField), _outlineWidth(static_cast<float>(outline)) {}
FontFreeType::~FontFreeType() = default;
FontAtlas* FontFreeType::makeAtlas() { return nullptr; }
int* FontFreeType::getKerningAmounts(const std::u16string&, int& outLetterCount) const {
    outLetterCount = 0;
    return nullptr;
}
int FontFreeType::getMaxHeight() const { return 0; }
int FontFreeType::getAscender() const { return 0; }
int FontFreeType::getKerningForPair(char16_t, char16_t) const { return 0; }
const unsigned char* FontFreeType::renderGlyph(char16_t, int& outWidth, int& outHeight, Rect& outRect,
                                               int& outXAdvance) {
    outWidth = outHeight = outXAdvance = 0;
    outRect = Rect();
    return nullptr;
}
void FontFreeType::blitGlyph(unsigned char*, int, int, const unsigned char*, int, int) const {}
std::vector<unsigned char> FontFreeType::buildDistanceMap(const unsigned char*, int, int) { return {}; }
long FontFreeType::getStrokerRadius() const { return 0; }
bool FontFreeType::loadFace(const std::string&, int) { return false; }
bool FontFreeType::renderOutline(char16_t, std::vector<unsigned char>&, long&, long&, int&, int&) { return false; }

}  // namespace engine

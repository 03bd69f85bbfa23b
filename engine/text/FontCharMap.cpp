#include "engine/text/FontCharMap.h"

#include "engine/text/FontAtlas.h"

namespace engine {

FontCharMap* FontCharMap::create(const std::string&) { return nullptr; }
FontCharMap* FontCharMap::create(const std::string&, int, int, int) { return nullptr; }
FontCharMap* FontCharMap::create(Texture2D*, int, int, int) { return nullptr; }
FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}
FontCharMap::~FontCharMap() = default;
FontAtlas* FontCharMap::makeAtlas() { return nullptr; }
int* FontCharMap::getKerningAmounts(const std::u16string&, int& outLetterCount) const {
    outLetterCount = 0;
    return nullptr;
}

}  // namespace engine

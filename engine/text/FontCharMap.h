#pragma once

#include <string>

#include "engine/text/Font.h"

namespace engine {

class Texture2D;

// A font over a character map: one texture cut into a grid of equal cells,
// row by row from the top left, the first cell holding startCharMap.
class FontCharMap : public Font {
public:
    // A property list with "textureFilename", "itemWidth", "itemHeight" and
    // "firstChar".
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    ~FontCharMap() override;

    FontAtlas* makeAtlas() override;
    int* getKerningAmounts(const std::u16string& text, int& outLetterCount) const override;

    Texture2D* getTexture() const { return _texture; }
    int getStartChar() const { return _mapStartChar; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

private:
    Texture2D* _texture = nullptr;  // not retained: the atlas holds it
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

}  // namespace engine

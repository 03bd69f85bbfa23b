/*
 * Cuts one texture into equal cells and describes them as letters. The three create overloads meet
 * in the one taking a texture: the property-list form works out path, cell size and first
 * character, the file form loads its image, and both pass the texture on. makeAtlas later turns
 * the grid into letter definitions and attaches the texture as page 0. The font keeps a bare
 * pointer, so the texture must stay alive until makeAtlas has run.
 */
#include "engine/text/FontCharMap.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"

namespace engine {

namespace {

// Character codes are 16 bits wide: a grid with more cells than that would
// only overwrite its own first letters.
constexpr long kMaxCells = 0x10000;

bool validCellSize(int itemWidth, int itemHeight) {
    if (itemWidth > 0 && itemHeight > 0) return true;
    log("FontCharMap: cell size %dx%d is not usable", itemWidth, itemHeight);
    return false;
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    // The image is named relative to the property list: "fonts/digits.plist" gives "fonts/", slash
    // included, and a bare file name gives an empty directory.
    const std::size_t slash = fullPath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    const ValueMap dict = files->getValueMapFromFile(fullPath);

    // A missing key yields a default Value instead of a failed lookup, so a list without a cell
    // size reaches the check below.
    auto valueOf = [&dict](const char* key) {
        auto it = dict.find(key);
        return it == dict.end() ? Value() : it->second;
    };
    const float scale = Director::getInstance()->getContentScaleFactor();
    const std::string textureFile = directory + valueOf("textureFilename").asString();
    // Through unsigned, as the cell size is stored; a negative size then
    // shows up as far too large rather than slipping through.
    const auto itemWidth = static_cast<unsigned>(static_cast<float>(valueOf("itemWidth").asInt()) / scale);
    const auto itemHeight = static_cast<unsigned>(static_cast<float>(valueOf("itemHeight").asInt()) / scale);
    const int startChar = valueOf("firstChar").asInt();
    // A cell that shrinks below one unit ends up 0, such as width 1 at a scale factor of 2, and
    // would later be a divisor in makeAtlas. The upper bound keeps the casts to int in range.
    if (itemWidth == 0 || itemHeight == 0 || itemWidth > 0x7fffffffu || itemHeight > 0x7fffffffu) {
        log("FontCharMap: %s: cell size %u x %u is not usable", plistFile.c_str(), itemWidth, itemHeight);
        return nullptr;
    }

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFile);
    if (!texture) return nullptr;
    return create(texture, static_cast<int>(itemWidth), static_cast<int>(itemHeight), startChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    if (!validCellSize(itemWidth, itemHeight)) return nullptr;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture) return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture || !validCellSize(itemWidth, itemHeight)) return nullptr;
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

FontCharMap::~FontCharMap() = default;

FontAtlas* FontCharMap::makeAtlas() {
    auto* atlas = new FontAtlas(*this);
    // The cast drops a partial cell at the right or bottom edge: 165 pixels over a width of 16
    // give 10 columns.
    const long columns =
        static_cast<long>(static_cast<float>(_texture->getPixelsWide()) / static_cast<float>(_itemWidth));
    const long rows =
        static_cast<long>(static_cast<float>(_texture->getPixelsHigh()) / static_cast<float>(_itemHeight));
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    LetterDefinition definition;
    definition.offsetX = 0;
    definition.offsetY = 0;
    definition.textureIndex = 0;
    definition.valid = true;
    definition.width = static_cast<float>(_itemWidth);
    definition.height = static_cast<float>(_itemHeight);
    // The advance is multiplied by the content scale factor while width and height are not: a cell
    // 8 wide at factor 2 advances 16.
    definition.xAdvance = static_cast<int>(static_cast<float>(_itemWidth) * scale);
    long cell = 0;
    for (long row = 0; row < rows && cell < kMaxCells; ++row) {
        for (long column = 0; column < columns && cell < kMaxCells; ++column, ++cell) {
            // Codes run on from row to row: with 10 columns and first character 48, row 1 column 2
            // is 48 + 10 + 2 = 60.
            definition.character = static_cast<char16_t>(_mapStartChar + row * columns + column);
            definition.u = static_cast<float>(column * _itemWidth);
            definition.v = static_cast<float>(row * _itemHeight);
            atlas->addLetter(definition);
        }
    }
    atlas->setPageTexture(_texture, 0);
    return atlas;
}

int* FontCharMap::getKerningAmounts(const std::u16string& text, int& outLetterCount) const {
    outLetterCount = static_cast<int>(text.size());
    if (text.empty()) return nullptr;
    // The trailing parentheses zero the array, so no pair is kerned; it comes from new[] and has
    // to be freed with delete[].
    return new int[text.size()]();
}

}  // namespace engine

#include "engine/text/FontAtlas.h"

#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/text/FontFreeType.h"

namespace engine {

FontAtlas::FontAtlas(Font& font) : _font(&font) { _font->retain(); }

FontAtlas::~FontAtlas() {
    for (auto& page : _pageTextures) page.second->release();
    if (_font) _font->release();
    delete[] _pageBuffer;
}

void FontAtlas::addLetter(const LetterDefinition& definition) { _letterTable[definition.character] = definition; }

bool FontAtlas::findLetter(char16_t character, LetterDefinition& outDefinition) const {
    auto it = _letterTable.find(character);
    if (it == _letterTable.end()) {
        outDefinition.valid = false;
        return false;
    }
    outDefinition = it->second;
    return true;
}

bool FontAtlas::prepareLetters(const std::u16string& /*text*/) { return false; }

void FontAtlas::setPageTexture(Texture2D* texture, int pageIndex) {
    if (!texture || _pageTextures.count(pageIndex)) return;
    texture->retain();
    _pageTextures[pageIndex] = texture;
}

Texture2D* FontAtlas::getPageTexture(int pageIndex) const {
    auto it = _pageTextures.find(pageIndex);
    return it == _pageTextures.end() ? nullptr : it->second;
}

void FontAtlas::setAliasTexParameters() { _linearFiltering = false; }
void FontAtlas::setAntiAliasTexParameters() { _linearFiltering = true; }
bool FontAtlas::addPage() { return false; }
void FontAtlas::uploadRows(int, int) {}

}  // namespace engine

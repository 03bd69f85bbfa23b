#include "engine/text/FontFNT.h"

#include "engine/text/FontAtlas.h"

namespace engine {

struct BMFontConfiguration::CharacterEntry {};
struct BMFontConfiguration::KerningEntry {};

BMFontConfiguration* BMFontConfiguration::getCached(const std::string&) { return nullptr; }
BMFontConfiguration* BMFontConfiguration::create(const std::string&) { return nullptr; }
BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char*, std::size_t, const std::string&) {
    return nullptr;
}
BMFontConfiguration::~BMFontConfiguration() = default;
std::string BMFontConfiguration::getDescription() const { return "<BMFontConfiguration>"; }
std::size_t BMFontConfiguration::getCharacterCount() const { return 0; }
const BMFontCharacter* BMFontConfiguration::findCharacter(std::uint32_t) const { return nullptr; }
std::vector<BMFontCharacter> BMFontConfiguration::getCharacters() const { return {}; }
std::size_t BMFontConfiguration::getKerningCount() const { return 0; }
int BMFontConfiguration::getKerningAmount(std::uint32_t) const { return 0; }
std::vector<std::pair<std::uint32_t, int>> BMFontConfiguration::getKerningPairs() const { return {}; }
void BMFontConfiguration::clearCharacters() {}
void BMFontConfiguration::clearKerning() {}

FontFNT* FontFNT::create(const std::string&, const Vec2&) { return nullptr; }
void FontFNT::purgeCachedData() {}
FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset) {}
FontFNT::~FontFNT() = default;
FontAtlas* FontFNT::makeAtlas() { return nullptr; }
int* FontFNT::getKerningAmounts(const std::u16string&, int& outLetterCount) const {
    outLetterCount = 0;
    return nullptr;
}
int FontFNT::getKerningForPair(char16_t, char16_t) const { return 0; }

}  // namespace engine

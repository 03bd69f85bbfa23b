// Bitmap-font descriptor fuzz target (text and binary forms). Any input must
// parse or be refused without reading past it; whatever parses has one id
// per character entry, tables that answer for every entry they list, and
// its pages by id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/text/FontFNT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::BMFontConfiguration* config = engine::BMFontConfiguration::createWithData(data, size, "fonts/fuzz.fnt");
    if (config) {
        const auto* ids = config->getCharacterIds();
        if (!ids || ids->size() != config->getCharacterCount()) std::abort();
        for (const engine::BMFontCharacter& character : config->getCharacters()) {
            const engine::BMFontCharacter* found = config->findCharacter(character.id);
            if (!found || found->id != character.id || !ids->count(character.id)) std::abort();
        }
        for (const auto& pair : config->getKerningPairs()) {
            if (config->getKerningAmount(pair.first) != pair.second) std::abort();
        }
        // Pages are kept by id, none negative; the image file is page 0's.
        const auto& pages = config->getPageFiles();
        if (!pages.empty() && pages.begin()->first < 0) std::abort();
        if (config->getImageFile() != (pages.count(0) ? pages.at(0) : std::string())) std::abort();
    }
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
